#!/usr/bin/env python3
"""Writes the export benchmark's machine into a folder: the machine document
Bench.mcfg and its machine folder Bench/ with a user configuration that assigns
eight binary STL parts of together about MEGABYTES megabytes.

    make_bench_machine.py FOLDER MEGABYTES
"""

import math
import os
import struct
import sys

PARTS = 8


def terrain(path, seed, triangles):
    """A tessellated surface as CAD programs write it: every inner vertex is
    shared by six triangles, each triangle has its own normal."""
    nx = 1000
    ny = max(1, triangles // (2 * nx))
    record = struct.Struct("<12fH")
    heights = [[10 * math.sin(i * 0.0065 + seed) * math.cos(j * 0.0105) + 3 * math.sin((i + j) * 0.035 + seed)
                for i in range(nx + 1)] for j in range(ny + 1)]
    data = bytearray(84 + nx * ny * 2 * 50)
    data[:80] = (b"binary STL part %d" % seed).ljust(80, b" ")
    struct.pack_into("<I", data, 80, nx * ny * 2)
    offset = 84
    for j in range(ny):
        y0, y1 = j * 0.5 + seed * 1000, (j + 1) * 0.5 + seed * 1000
        r0, r1 = heights[j], heights[j + 1]
        for i in range(nx):
            x0, x1 = i * 0.5, (i + 1) * 0.5
            a, b, c, d = r0[i], r0[i + 1], r1[i], r1[i + 1]
            for (nxv, nyv), verts in ((((a - b) * 0.5, (b - d) * 0.5), (x0, y0, a, x1, y0, b, x1, y1, d)),
                                      (((c - d) * 0.5, (a - c) * 0.5), (x0, y0, a, x1, y1, d, x0, y1, c))):
                length = math.sqrt(nxv * nxv + nyv * nyv + 0.0625)
                record.pack_into(data, offset, nxv / length, nyv / length, 0.25 / length, *verts, 0)
                offset += 50
    with open(path, "wb") as f:
        f.write(data)


def main(work, megabytes):
    triangles_per_part = megabytes * 1_000_000 // 50 // PARTS
    machine = os.path.join(work, "Bench")
    os.makedirs(os.path.join(machine, "parts"))

    components = []
    for n in range(PARTS):
        terrain(os.path.join(machine, "parts", "part%d.stl" % n), n + 1, triangles_per_part)
        components.append('"Axis%d": { "GUID": "C%d", "Geometry": null }' % (n, n))
    with open(os.path.join(work, "Bench.mcfg"), "w") as f:
        f.write('{ "MachineDefinition": { "Header": { "GUID": "", "Orientation": "Vertical" }, %s } }\n'
                % ", ".join(components))
    models = ", ".join('{ "GUID": "C%d", "Geometry": { "Path": "parts\\\\part%d.stl" } }' % (n, n)
                       for n in range(PARTS))
    with open(os.path.join(machine, "config.json"), "w") as f:
        f.write('{ "UserConfiguration": { "Models": [ %s ] } }\n' % models)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
