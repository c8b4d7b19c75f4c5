#!/usr/bin/env python3
"""Writes the demo's scanned vise: a binary STL file of 2.4 million triangles
(about 60 MB), a wavy surface such as a scanner gives, large enough that an
export of it takes long enough to be seen under way.

    make_scanned_vise.py OUTPUT.stl
"""

import math
import struct
import sys


def main(path):
    rows, columns = 1200, 1000
    row = struct.Struct('<' + '12fH' * columns)
    with open(path, 'wb') as out:
        out.write(b'scanned vise'.ljust(80) + struct.pack('<I', rows * columns))
        for r in range(rows):
            values = []
            for c in range(columns):
                z = 5.0 * math.sin(c * 0.05) * math.cos(r * 0.05)
                values += (0.0, 0.0, 1.0, c, r, z, c + 1.0, r, z, c, r + 1.0, z, 0)
            out.write(row.pack(*values))


if __name__ == '__main__':
    main(sys.argv[1])
