#!/usr/bin/env python3
"""Writes the picker benchmark's stand-in drawings, levels-COUNT.json in FOLDER
for each COUNT: COUNT levels with PER_LEVEL entities each (solids, meshes,
surfaces and imported solids in turn, small boxes in sixteen colours).

    make_level_drawings.py FOLDER PER_LEVEL COUNT...
"""

import json
import sys

KINDS = ["solid", "mesh", "surface", "imported solid"]


def drawing(count, per_level):
    levels = [{"number": n, "name": "Level %d %s" % (n, ("Frame", "Quill", "Table", "Vise")[n % 4])}
              for n in range(1, count + 1)]
    entities = []
    for n in range(1, count + 1):
        for k in range(per_level):
            number = (n - 1) * per_level + k + 1
            entities.append({"number": number, "type": KINDS[k % len(KINDS)], "level": n, "colour": number % 16,
                             "shape": {"box": {"corner": [k * 10, n % 100, 0], "size": [5, 5, 5]}}})
    return {"units": "mm", "colourTable": {str(i): "#%02X%02X%02X" % (i * 16, 255 - i * 16, 128) for i in range(16)},
            "levels": levels, "entities": entities}


def main(work, per_level, counts):
    for count in counts:
        with open("%s/levels-%d.json" % (work, count), "w") as f:
            json.dump(drawing(count, per_level), f, separators=(",", ":"))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), [int(c) for c in sys.argv[3:]])
