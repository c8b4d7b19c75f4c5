#!/usr/bin/env python3
"""Exports machine documents that people really have (hand-edited, received
from others) with rigsmith.exe under Wine: a comment that once corrupted the
definition text, geometry paths that leave the machine, a merge chained deeper
than the reader allows (once a stack overflow), a document whose text would be
huge, and a member name the text cannot carry."""

import json
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_console  # noqa: E402
from check_console import open_signed, rigsmith, windows_path  # noqa: E402

NO_MODELS = '{ "UserConfiguration": { "Models": [] } }'


class HostileMachines(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="rigsmith-hostile-")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def write_machine(self, document, configuration=NO_MODELS):
        os.makedirs(os.path.join(self.work, "machines", "Mill"))
        path = os.path.join(self.work, "machines", "Mill.mcfg")
        with open(path, "wb") as f:
            f.write(document.encode("utf-8"))
        with open(os.path.join(self.work, "machines", "Mill", "config.json"), "wb") as f:
            f.write(configuration.encode("utf-8"))
        return path

    def export(self, document):
        bundle = os.path.join(self.work, "Mill.TorlaSimBundle")
        code, out, err = rigsmith("export", windows_path(document), "--bundle", windows_path(bundle))
        return code, err, bundle

    def machine_entries(self, bundle):
        with open(bundle, "rb") as f:
            outer = open_signed(f.read(), self.work)
        return open_signed(outer["Mill.TorlaSim"], self.work)

    def assert_refused(self, code, err, reason):
        self.assertEqual(code, 1, err)
        # The check before the export may warn of the same thing first; the
        # refusal itself is one line, the last.
        lines = [line for line in err.strip().splitlines() if not line.startswith("rigsmith: warning: ")]
        self.assertEqual(len(lines), 1, err)
        self.assertIn(reason, lines[0])
        self.assertTrue(lines[0].startswith("rigsmith: cannot export "), err)

    def test_comment_ending_in_a_blank_gives_a_text_that_reads_back(self):
        document = self.write_machine('{ "MachineDefinition": { "Header": { "GUID": "G" }, // header note \n'
                                      '"Z": 1 } }')
        code, err, bundle = self.export(document)
        self.assertEqual(code, 0, err)
        text = self.machine_entries(bundle)["config.json"].decode("utf-8")
        self.assertIn("}, // header note\n", text)
        parsed = json.loads(re.sub(r"//[^\n]*", "", text))
        self.assertEqual(parsed["MachineDefinition"]["Z"], 1)

    def test_geometry_from_outside_the_machine_is_not_read(self):
        with open(os.path.join(self.work, "secret.txt"), "wb") as f:
            f.write(b"the user's secret")
        secret = windows_path(os.path.join(self.work, "secret.txt"))
        paths = ["inside.stl", "..\\..\\secret.txt", "..\\secret.txt", secret, "Z:" + secret[2:].lstrip("\\"),
                 "\\\\localhost\\C$\\windows\\win.ini", "inside.stl:stream", "NUL", "COM1.stl", "./inside.stl"]
        document = self.write_machine(json.dumps(
            {"MachineDefinition": {"Base": {"Geometry": [{"Path": p} for p in paths]}}}))
        with open(os.path.join(self.work, "machines", "Mill", "inside.stl"), "wb") as f:
            f.write(b"solid inside")
        code, err, bundle = self.export(document)
        self.assertEqual(code, 0, err)
        entries = self.machine_entries(bundle)
        self.assertEqual(sorted(entries), ["config.json", "inside.stl"])
        self.assertEqual(entries["inside.stl"], b"solid inside")

    def test_merge_chained_deeper_than_the_reader_fails_cleanly(self):
        def nested(inside):
            return "[" * 980 + inside + "]" * 980
        models = ",".join('{ "GUID": "G%d", "Geometry": %s }' % (i, nested('{ "GUID": "G%d" }' % (i + 1)))
                          for i in range(5))
        document = self.write_machine('{ "MachineDefinition": { "C": { "GUID": "G0" } } }',
                                      '{ "UserConfiguration": { "Models": [ %s ] } }' % models)
        code, err, bundle = self.export(document)
        self.assert_refused(code, err, "deeper than 1000 levels")
        self.assertFalse(os.path.exists(bundle))

    def test_document_whose_text_would_be_huge_is_refused(self):
        document = self.write_machine('{ "MachineDefinition": { "a": %s } }'
                                      % ("[" * 990 + ",".join(["0"] * 25000) + "]" * 990))
        code, err, bundle = self.export(document)
        self.assert_refused(code, err, "64 MiB")

    def test_member_name_the_text_cannot_carry_is_refused(self):
        document = self.write_machine('{ "MachineDefinition": { "a": { "GUID": "x", "GUID\\u0000y": "z" } } }')
        code, err, bundle = self.export(document)
        self.assert_refused(code, err, "zero character")


if __name__ == "__main__":
    check_console.run_tests("--public-key")
