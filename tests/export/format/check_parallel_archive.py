#!/usr/bin/env python3
"""Reads the archives that parallel_archive_samples writes with tools that share
no code with the compressor: Python's gzip module and `gzip -t`. Each must read
back as exactly the bytes written beside it (for file sets, the records as the
format describes them, which the single-threaded writer produced), as one
gzip member, and the same input must give the same bytes on one worker and on
several."""

import argparse
import glob
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "lib"))
from wine_paths import windows_path  # noqa: E402

ARGS = None


def to_program_path(path):
    """The path as the sample writer sees it: its Windows form under Wine."""
    if ARGS.runner:
        return windows_path(path)
    return path


class ParallelArchive(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="rigsmith-parallel-")
        command = list(ARGS.runner) + [ARGS.samples, to_program_path(cls.folder)]
        done = subprocess.run(command, capture_output=True, timeout=600)
        assert done.returncode == 0, done.stderr.decode("utf-8", "replace")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def cases(self):
        names = sorted(os.path.basename(p)[:-4] for p in glob.glob(os.path.join(self.folder, "*.bin")))
        self.assertEqual(len(names), 9, names)
        return names

    def test_every_archive_reads_back_as_its_bytes(self):
        for case in self.cases():
            with open(os.path.join(self.folder, case + ".bin"), "rb") as f:
                expected = f.read()
            archives = []
            for workers in (1, 3):
                path = os.path.join(self.folder, "%s-%d.gz" % (case, workers))
                with open(path, "rb") as f:
                    archive = f.read()
                archives.append(archive)
                with self.subTest(case=case, workers=workers):
                    self.assertEqual(archive[:10], bytes([0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0]))
                    self.assertEqual(gzip.decompress(archive), expected)
                    # One member: a decompressor stops at its end with nothing left over.
                    member = zlib.decompressobj(16 + 15)
                    self.assertEqual(member.decompress(archive), expected)
                    self.assertTrue(member.eof)
                    self.assertEqual(member.unused_data, b"")
                    tested = subprocess.run(["gzip", "-t", path], capture_output=True)
                    self.assertEqual(tested.returncode, 0, tested.stderr)
            self.assertEqual(archives[0], archives[1], case + ": bytes depend on the number of workers")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--samples", required=True)
    parser.add_argument("--runner", nargs="*", default=[])
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
