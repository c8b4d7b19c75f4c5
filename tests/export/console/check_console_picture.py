#!/usr/bin/env python3
"""Checks rigsmith picture and the geometry findings of rigsmith check from
outside, under Wine: the PNG files are decoded here (zlib and the PNG filters,
no code shared with the tool) and looked at pixel by pixel."""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

ARGS = None
NON_ASCII = "Bilder J\u00f8rn \u65e5\u672c"
BACKGROUND = (0xF3, 0xF4, 0xF6)


def windows_path(path):
    """Wine shows the build machine's files on drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def rigsmith(*args):
    done = subprocess.run([ARGS.wine_run, ARGS.prefix, ARGS.rigsmith, *args], capture_output=True,
                          env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=240)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def decode_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB PNG file."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    offset, idat, header = 8, b"", None
    while offset < len(data):
        length, kind = struct.unpack_from(">I4s", data, offset)
        body = data[offset + 8:offset + 8 + length]
        assert zlib.crc32(kind + body) == struct.unpack_from(">I", data, offset + 8 + length)[0], "chunk CRC"
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        offset += 12 + length
    width, height, depth, colour_type = header[:4]
    assert (depth, colour_type) == (8, 2), "not 8-bit RGB"
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 3] if i >= 3 else 0
            up = previous[i]
            upper_left = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else upper_left)) & 0xFF
        rows.append([tuple(line[3 * x:3 * x + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def facet(a, b, c):
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    length = sum(x * x for x in n) ** 0.5 or 1
    return [x / length for x in n], [a, b, c]


def box(low, high):
    """The twelve facets of a box, facing outwards."""
    p = lambda x, y, z: (high[0] if x else low[0], high[1] if y else low[1], high[2] if z else low[2])
    quads = [[(0, 0, 0), (0, 1, 0), (1, 1, 0), (1, 0, 0)], [(0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)],
             [(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)], [(0, 1, 0), (0, 1, 1), (1, 1, 1), (1, 1, 0)],
             [(0, 0, 0), (0, 0, 1), (0, 1, 1), (0, 1, 0)], [(1, 0, 0), (1, 1, 0), (1, 1, 1), (1, 0, 1)]]
    facets = []
    for q in quads:
        a, b, c, d = (p(*v) for v in q)
        facets += [facet(a, b, c), facet(a, c, d)]
    return facets


def binary_stl(facets):
    data = struct.pack("<80sI", b"test part", len(facets))
    for normal, corners in facets:
        data += struct.pack("<12fH", *normal, *corners[0], *corners[1], *corners[2], 0)
    return data


def write_machine(folder, parts):
    """folder/Mill.mcfg with a component per (path, colour, facets); returns the document."""
    os.makedirs(os.path.join(folder, "Mill", "parts"), exist_ok=True)
    components = []
    for n, (path, colour, facets) in enumerate(parts):
        geometry = '{ "Path": "%s"%s }' % (path.replace("\\", "\\\\"), ', "Colour": "%s"' % colour if colour else "")
        components.append('{ "GUID": "G%d", "Geometry": [ %s ] }' % (n, geometry))
        with open(os.path.join(folder, "Mill", *path.split("\\")), "wb") as f:
            f.write(binary_stl(facets))
    with open(os.path.join(folder, "Mill.mcfg"), "w", encoding="utf-8") as f:
        f.write('{ "MachineDefinition": { "Header": { "GUID": "", "Units": "Millimetre" }, "Components": [ %s ] } }'
                % ", ".join(components))
    with open(os.path.join(folder, "Mill", "config.json"), "w", encoding="utf-8") as f:
        f.write('{ "UserConfiguration": { "Models": [] } }')
    return os.path.join(folder, "Mill.mcfg")


RED_BEFORE_BLUE = [("red.stl", "0xff0000", box((-5, -5, -5), (5, 5, 5))),
                   ("parts\\blue.stl", "0x0000ff", box((-15, 20, -5), (15, 30, 5)))]


def is_red(p):
    return p[0] > 150 and p[1] < 40 and p[2] < 40


def is_blue(p):
    return p[2] > 150 and p[0] < 40 and p[1] < 40


class Picture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="rigsmith-picture-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def folder(self, name):
        path = os.path.join(self.work, NON_ASCII, name)
        os.makedirs(path, exist_ok=True)
        return path

    def draw(self, source, png, *options):
        code, out, err = rigsmith("picture", windows_path(source), "--output", windows_path(png), *options)
        self.assertEqual(code, 0, out + err)
        return out, err

    def assert_red_before_blue(self, png):
        width, height, rows = decode_png(png)
        self.assertEqual((width, height), (320, 240))
        self.assertTrue(is_red(rows[120][160]), rows[120][160])
        self.assertTrue(is_blue(rows[120][240]), rows[120][240])
        self.assertTrue(is_blue(rows[120][80]), rows[120][80])
        for x, y in ((0, 0), (319, 0), (0, 239), (319, 239)):
            self.assertEqual(rows[y][x], BACKGROUND, (x, y))
        return rows

    def test_a_document_and_its_bundle_give_the_same_picture(self):
        folder = self.folder("document")
        document = write_machine(folder, RED_BEFORE_BLUE)
        out, _ = self.draw(document, os.path.join(folder, "mill.png"), "--size", "320x240", "--view", "front")
        self.assertIn("320 x 240, 2 parts, 24 facets", out)
        from_document = self.assert_red_before_blue(os.path.join(folder, "mill.png"))

        bundle = os.path.join(folder, "out", "Mill.TorlaSimBundle")
        code, out, err = rigsmith("export", windows_path(document), "--bundle", windows_path(bundle))
        self.assertEqual(code, 0, out + err)
        self.draw(bundle, os.path.join(folder, "bundle.png"), "--size", "320x240", "--view", "front")
        self.assertEqual(self.assert_red_before_blue(os.path.join(folder, "bundle.png")), from_document)

        # One changed byte: the bundle's signature no longer verifies, and nothing is drawn.
        with open(bundle, "rb") as f:
            data = bytearray(f.read())
        data[len(data) // 2] ^= 1
        tampered = os.path.join(folder, "out", "Tampered.TorlaSimBundle")
        with open(tampered, "wb") as f:
            f.write(data)
        code, out, err = rigsmith("picture", windows_path(tampered), "--output",
                                  windows_path(os.path.join(folder, "tampered.png")))
        self.assertEqual(code, 1, out + err)
        self.assertIn("not a signed machine file that this build can verify", err)
        self.assertFalse(os.path.exists(os.path.join(folder, "tampered.png")))

    def test_findings_mark_the_part_and_check_warns_without_failing(self):
        folder = self.folder("findings")
        open_box = box((-5, -5, -5), (5, 5, 5))[1:]
        document = write_machine(folder, [("parts\\open.stl", "0x0000ff", open_box)])
        out, err = self.draw(document, os.path.join(folder, "open.png"), "--size", "200x200", "--view", "front",
                             "--findings")
        self.assertIn('rigsmith: warning: "parts\\open.stl": 3 open edges; the part is not closed', err)
        self.assertIn("1 marked", out)
        _, _, rows = decode_png(os.path.join(folder, "open.png"))
        self.assertGreater(rows[100][100][0], rows[100][100][2], "the part is drawn in the signal colour")

        code, out, err = rigsmith("check", windows_path(document))
        self.assertEqual((code, out), (0, ""), err)
        self.assertIn('rigsmith: warning: "parts\\open.stl": 3 open edges', err)
        self.assertIn("no problems found", err)

        code, out, err = rigsmith("check", windows_path(document), "--details")
        self.assertEqual(code, 0, err)
        table = out.strip().splitlines()
        self.assertEqual(table[0].split()[:4], ["File", "Facets", "Bytes", "Findings"])
        self.assertEqual(table[1].split()[:4], ['"parts\\open.stl"', "11", "634", "1"])
        self.assertIn("(-5, -5, -5) to (5, 5, 5)", table[1])

    def test_a_machine_without_geometry_gives_a_picture_that_says_so(self):
        folder = self.folder("empty")
        document = write_machine(folder, [])
        out, _ = self.draw(document, os.path.join(folder, "empty.png"), "--size", "640x480")
        self.assertIn("nothing drawn: the machine names no geometry files", out)
        width, height, rows = decode_png(os.path.join(folder, "empty.png"))
        self.assertEqual((width, height), (640, 480))
        self.assertEqual(rows[0][0], BACKGROUND)
        self.assertTrue(any(p != BACKGROUND for row in rows[200:280] for p in row), "the message is in the picture")

    def test_wrong_command_lines_are_refused(self):
        document = write_machine(self.folder("usage"), RED_BEFORE_BLUE)
        png = windows_path(os.path.join(self.work, "usage.png"))
        for args in (["picture", windows_path(document)],
                     ["picture", windows_path(document), "--output", png, "--size", "20000x10"],
                     ["picture", windows_path(document), "--output", png, "--size", "big"],
                     ["picture", windows_path(document), "--output", png, "--view", "back"],
                     ["picture", windows_path(document), "--output", png, "--strict"]):
            code, out, err = rigsmith(*args)
            self.assertEqual(code, 2, " ".join(args) + ": " + err)
            self.assertTrue(err.startswith("rigsmith: "), err)
        code, out, err = rigsmith("picture", windows_path(os.path.join(self.work, "missing.mcfg")), "--output", png)
        self.assertEqual(code, 1, err)
        self.assertIn("cannot draw", err)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--rigsmith", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
