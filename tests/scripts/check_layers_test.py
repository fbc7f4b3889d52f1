#!/usr/bin/env python3
"""The layer check on small trees: what it lets through and what it names, by file and line."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check-layers.py")

TABLE = """\
foundation:
odbc:        foundation
platform/*:  odbc
reader:      platform/*
writers:     platform/*
engine:      reader writers
tests:       *
"""

# (name, files of the tree, the lines the check prints; none means it passes)
CASES = [
    (
        "downward, own folder, system and generated headers pass",
        {
            "engine/Run.cpp": '#include "reader/Read.h"\n#include "foundation/Types.h"\n'
            '#include "engine/Run.h"\n#include <QString>\n#include "Version.h"\n',
            "reader/Read.h": '#pragma once\n#include "platform/db/Db.h"\n',
            "platform/db/Db.h": '#include "odbc/Odbc.h"\n#include "Local.h"\n',
            "platform/db/Local.h": "",
            "tests/engine/RunTest.cpp": '#include "engine/Run.h"\n#include "TestEnv.h"\n',
        },
        [],
    ),
    (
        "an upward include names the file and line",
        {"odbc/Odbc.cpp": '#include "odbc/Odbc.h"\n\n#include "engine/Run.h"\n'},
        ['odbc/Odbc.cpp:3: includes "engine/Run.h" of engine, which odbc may not include'],
    ),
    (
        "sideways on one level",
        {"writers/Write.cpp": '#  include <reader/Read.h>\n'},
        ['writers/Write.cpp:1: includes "reader/Read.h" of reader, which writers may not include'],
    ),
    (
        "one stand-in does not include another",
        {"platform/db/Db.cpp": '#include "platform/xml/Xml.h"\n#include "platform/db/Db.h"\n'},
        ['platform/db/Db.cpp:1: includes "platform/xml/Xml.h" of platform/xml, which platform/db may not include'],
    ),
    (
        "a relative path is followed to the folder it reaches",
        {"foundation/Types.cpp": '#include "../reader/Read.h"\n', "reader/Read.h": ""},
        ['foundation/Types.cpp:1: includes "../reader/Read.h" of reader, which foundation may not include'],
    ),
    (
        "a folder without a line",
        {"shell/Main.cpp": '#include "engine/Run.h"\n', "shell/Main.h": ""},
        ["shell/Main.cpp: folder shell holds C++ files but has no line in the layer table"],
    ),
]


def run_check(files, table=TABLE):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as stream:
                stream.write(text)
        table_path = os.path.join(root, "layers.txt")
        with open(table_path, "w", encoding="utf-8") as stream:
            stream.write(table)
        # A build tree inside the source root is not looked at.
        os.makedirs(os.path.join(root, "build", "foundation"))
        open(os.path.join(root, "build", "CMakeCache.txt"), "w").close()
        with open(os.path.join(root, "build", "foundation", "Bad.h"), "w") as stream:
            stream.write('#include "engine/Run.h"\n')
        return subprocess.run(
            [sys.executable, CHECKER, root, "--table", table_path], capture_output=True, text=True
        )


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name):
                result = run_check(files)
                printed = [line for line in result.stdout.splitlines() if not line.startswith("check-layers:")]
                self.assertEqual(printed, expected, result.stderr)
                self.assertEqual(result.returncode, 1 if expected else 0)

    def test_a_subfolder_line_before_the_stand_in(self):
        # platform/db may include platform/xml by its own line, and is still one of the subfolders
        # that "platform/*" lets the readers include; platform/xml may not include platform/db.
        table = TABLE.replace("platform/*:", "platform/db:  platform/xml\nplatform/xml: odbc\nplatform/*:")
        files = {
            "platform/db/Db.cpp": '#include "platform/xml/Xml.h"\n',
            "platform/xml/Xml.h": "",
            "reader/Read.cpp": '#include "platform/db/Db.h"\n#include "platform/xml/Xml.h"\n',
            "platform/xml/Xml.cpp": '#include "platform/db/Db.h"\n',
        }
        result = run_check(files, table)
        printed = [line for line in result.stdout.splitlines() if not line.startswith("check-layers:")]
        self.assertEqual(
            printed,
            ['platform/xml/Xml.cpp:1: includes "platform/db/Db.h" of platform/db, which platform/xml may not include'],
        )

    def test_table_errors_are_named(self):
        for table, message in [
            ("foundation:\nodbc: fundation\n", "odbc names fundation, which has no line of its own"),
            ("foundation:\nfoundation:\n", "layers.txt:2: folder foundation has a second line"),
            ("foundation odbc\n", "layers.txt:1: expected 'folder: folders below it'"),
        ]:
            with self.subTest(table):
                result = run_check({"foundation/Types.h": ""}, table)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    unittest.main()
