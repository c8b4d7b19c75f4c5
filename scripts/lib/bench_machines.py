"""Machines for the export benchmarks, written as a user's machine folder
would hold them: a document, its machine folder with "config.json" and eight
binary STL parts.

    bench_machines.py surface|noise FOLDER MEGABYTES

surface: tessellated surfaces as CAD programs write them (every inner vertex
    shared by six triangles, each triangle with its own normal): geometry that
    deflate shrinks to about a third.
noise: triangles with random coordinates, as scanned or densely meshed parts
    look to a compressor: deflate saves only some 10 %.
The machine is FOLDER/Bench.mcfg with FOLDER/Bench/parts/part0.stl to part7.stl.
"""
import math
import os
import struct
import sys

PARTS = 8
RECORD = 50  # bytes of one binary STL triangle


def stl_header(seed, triangles):
    return (b"binary STL part %d" % seed).ljust(80, b" ") + struct.pack("<I", triangles)


def surface_part(seed, triangles):
    nx = 1000
    ny = max(1, triangles // (2 * nx))
    record = struct.Struct("<12fH")
    heights = [[10 * math.sin(i * 0.0065 + seed) * math.cos(j * 0.0105) + 3 * math.sin((i + j) * 0.035 + seed)
                for i in range(nx + 1)] for j in range(ny + 1)]
    data = bytearray(84 + nx * ny * 2 * RECORD)
    data[:84] = stl_header(seed, nx * ny * 2)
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
                offset += RECORD
    return data


def noise_part(seed, triangles):
    # Twelve floats a triangle with random mantissas and signs, magnitudes
    # between 32 and 512 (the high byte of a little-endian float holds the
    # sign and the exponent's top bits); the attribute word stays 0.
    floats = bytearray(os.urandom(48 * triangles))
    exponent = bytes((b & 0x80) | (0x42 + (b & 1)) for b in range(256))
    floats[3::4] = floats[3::4].translate(exponent)
    data = bytearray(84 + triangles * RECORD)
    data[:84] = stl_header(seed, triangles)
    body = memoryview(data)[84:]
    for k in range(48):
        body[k::RECORD] = floats[k::48]
    return data


def main():
    kind, folder, megabytes = sys.argv[1], sys.argv[2], int(sys.argv[3])
    make = {"surface": surface_part, "noise": noise_part}[kind]
    triangles = megabytes * 1_000_000 // RECORD // PARTS
    machine = os.path.join(folder, "Bench")
    os.makedirs(os.path.join(machine, "parts"), exist_ok=True)
    components = []
    for n in range(PARTS):
        with open(os.path.join(machine, "parts", "part%d.stl" % n), "wb") as f:
            f.write(make(n + 1, triangles))
        components.append('"Axis%d": { "GUID": "C%d", "Geometry": null }' % (n, n))
    with open(os.path.join(folder, "Bench.mcfg"), "w") as f:
        f.write('{ "MachineDefinition": { "Header": { "GUID": "", "Orientation": "Vertical" }, %s } }\n'
                % ", ".join(components))
    models = ", ".join('{ "GUID": "C%d", "Geometry": { "Path": "parts\\\\part%d.stl" } }' % (n, n)
                       for n in range(PARTS))
    with open(os.path.join(machine, "config.json"), "w") as f:
        f.write('{ "UserConfiguration": { "Models": [ %s ] } }\n' % models)


if __name__ == "__main__":
    main()
