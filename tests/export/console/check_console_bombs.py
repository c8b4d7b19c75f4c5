#!/usr/bin/env python3
"""Checks that rigsmith.exe inspect and unpack, under Wine, refuse files that
decompress far beyond their size (payloads nested in payloads as well) or hold
millions of entries, with their memory bounded, and that unpack leaves the
folder as it was when a file turns out bad after its first entries. The files are made here with Python's
zlib; their signatures are not real (inspect reports that, unpack is run with
--unverified)."""

import os
import re
import shutil
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_console  # noqa: E402
from check_console import rigsmith, windows_path  # noqa: E402

# Far below what the files would decompress to (100 MB and more), far above
# what Wine and the program need to start.
PEAK_MEMORY_BOUND = 400 * 1024 * 1024


def peak_working_set(err):
    found = re.search(r"peak working set (\d+) bytes", err)
    assert found, "no statistics in: " + err
    return int(found.group(1))


def record(name, data):
    return struct.pack("<II", 9 + len(name) + len(data), len(name)) + name + b"\0" + data


def gzip_of(content):
    compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
    return compressor.compress(content) + compressor.flush()


def gzip_of_zeros(name, count):
    """One record of `count` zero bytes, deflated a thousand to one, never held whole."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
    parts = [compressor.compress(struct.pack("<II", 9 + len(name) + count, len(name)) + name + b"\0")]
    piece = bytes(1 << 20)
    for _ in range(count >> 20):
        parts.append(compressor.compress(piece))
    parts.append(compressor.flush())
    return b"".join(parts)


def empty_entries(count):
    """Records of `count` empty entries with names in ascending order."""
    return b"".join(record(b"%07d" % i, b"") for i in range(count))


def container(data):
    signature = b"\x01" * 768
    return struct.pack("<III", 0, len(signature), len(data)) + signature + data


class DecompressionBombs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="rigsmith-bombs-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def write(self, name, data):
        path = os.path.join(self.work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_inspect_refuses_payloads_nested_into_a_bomb(self):
        inner = container(gzip_of_zeros(b"bomb.stl", 256 << 20))
        middle = container(gzip_of(record(b"b.TorlaSim", inner)))
        nested = container(gzip_of(record(b"a.TorlaSim", middle)))
        self.assertLess(len(nested), 4000)
        path = self.write("nested.TorlaSimBundle", nested)
        code, out, err = rigsmith("inspect", windows_path(path), "--stats")
        self.assertEqual(code, 1, out + err)
        self.assertIn("archive refused: it decompresses to more than 67108864 bytes", out)
        self.assertIn("decompression bomb", out)
        self.assertLess(peak_working_set(err), PEAK_MEMORY_BOUND, err)

    def test_unpack_refuses_a_bomb_and_writes_nothing(self):
        bomb = container(gzip_of_zeros(b"bomb.stl", 1024 << 20))
        self.assertLess(len(bomb), 2 << 20)
        path = self.write("bomb.TorlaSim", bomb)
        target = os.path.join(self.work, "bomb-target")
        os.makedirs(target)
        code, out, err = rigsmith("unpack", windows_path(path), windows_path(target), "--unverified", "--stats")
        self.assertEqual(code, 1, out + err)
        self.assertIn("decompression bomb", err)
        self.assertEqual(os.listdir(target), [])
        self.assertLess(peak_working_set(err), PEAK_MEMORY_BOUND, err)

    def test_inspect_and_unpack_refuse_millions_of_empty_entries(self):
        bomb = container(gzip_of(empty_entries(2000000)))
        self.assertLess(len(bomb), 6 << 20)
        path = self.write("entries.TorlaSimBundle", bomb)
        code, out, err = rigsmith("inspect", windows_path(path), "--stats")
        self.assertEqual(code, 1, err)
        self.assertIn("archive refused: record 100001 at offset 1600000: the file holds more than 100000 entries", out)
        self.assertLess(peak_working_set(err), PEAK_MEMORY_BOUND, err)

        target = os.path.join(self.work, "entries-target")
        os.makedirs(target)
        code, out, err = rigsmith("unpack", windows_path(path), windows_path(target), "--unverified", "--stats")
        self.assertEqual(code, 1, out + err)
        self.assertIn("was refused: record 100001 at offset 1600000: the file holds more than 100000 entries", err)
        self.assertIn("likely archive bomb; nothing unpacked", err)
        self.assertEqual(os.listdir(target), [])
        self.assertLess(peak_working_set(err), PEAK_MEMORY_BOUND, err)

        fresh = os.path.join(self.work, "entries-fresh")
        code, out, err = rigsmith("unpack", windows_path(path), windows_path(fresh), "--unverified")
        self.assertEqual(code, 1, out + err)
        self.assertFalse(os.path.exists(fresh))

    def test_unpack_leaves_the_folder_as_it_was_when_the_end_is_bad(self):
        archive = bytearray(gzip_of(record(b"a.txt", b"new a") + record(b"keep.txt", b"new keep") +
                                    record(b"z.txt", b"new z")))
        archive[-8] ^= 0x01  # the checksum, read only after every entry
        path = self.write("late-fault.TorlaSim", container(bytes(archive)))
        target = os.path.join(self.work, "late-target")
        os.makedirs(target)
        with open(os.path.join(target, "keep.txt"), "wb") as f:
            f.write(b"old keep")
        code, out, err = rigsmith("unpack", windows_path(path), windows_path(target), "--unverified")
        self.assertEqual(code, 1, out + err)
        self.assertIn("nothing unpacked", err)
        self.assertEqual(os.listdir(target), ["keep.txt"])
        with open(os.path.join(target, "keep.txt"), "rb") as f:
            self.assertEqual(f.read(), b"old keep")

        fresh = os.path.join(self.work, "late-fresh", "inner")
        code, out, err = rigsmith("unpack", windows_path(path), windows_path(fresh), "--unverified")
        self.assertEqual(code, 1, out + err)
        self.assertFalse(os.path.exists(fresh))

    def test_unpack_refuses_a_file_where_another_entry_needs_a_folder(self):
        path = self.write("file-and-folder.TorlaSim",
                          container(gzip_of(record(b"a", b"file") + record(b"a\\b", b"inside"))))
        target = os.path.join(self.work, "folder-target")
        os.makedirs(target)
        code, out, err = rigsmith("unpack", windows_path(path), windows_path(target), "--unverified")
        self.assertEqual(code, 1, out + err)
        self.assertIn("refusing", err)
        self.assertEqual(os.listdir(target), [])


if __name__ == "__main__":
    check_console.run_tests()
