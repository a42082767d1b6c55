#!/usr/bin/env python3
"""tools/check_includes.py on small trees of its own: each kind of breach is caught, and what
the layers allow passes."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import check_includes  # noqa: E402

# (case, {path: text}, the breaches expected, each as the start of the text after "path:line: ")
CASES = [
    ("a layer below includes one above",
     {"core/Correction.cpp": '#include "ui/Main.h"\n', "ui/Main.h": ""},
     ['core/ may not include "ui/Main.h"']),
    ("a portable layer includes the toolkit",
     {"settings/Settings.cpp": '#include "toolkit/Form.h"\n'},
     ['settings/ may not include "toolkit/Form.h"']),
    ("a portable layer includes an OS header",
     {"tray/TrayIcon.cpp": "#include <windows.h>\n#include <string>\n"},
     ["tray/ is portable and may not include <windows.h>"]),
    ("a portable layer includes Qt",
     {"ui/Main.cpp": "#include <QWidget>\n"},
     ["ui/ is portable and may not include <QWidget>"]),
    ("a portable layer tests the platform",
     {"ui/Main.cpp": "#ifdef _WIN32\n#endif\n", "core/A.h": "#if defined(__linux__)\n#endif\n"},
     ["core/ is portable and may not test the platform",
      "ui/ is portable and may not test the platform"]),
    ("the ports include nothing of the layers",
     {"ports/ClockPort.h": '#include "core/DateTime.h"\n'},
     ['ports/ may not include "core/DateTime.h"']),
    ("a file outside every layer",
     {"misc/Thing.cpp": ""},
     ["belongs to no layer"]),
    ("what the layers allow",
     {"ui/Main.cpp": '#include "ui/Layout.h"\n#include "tray/TrayIcon.h"\n#include "ports/LocalePort.h"\n'
                     "#include <vector>\n",
      "toolkit/qt/QtPeer.cpp": '#include "toolkit/Form.h"\n#include <QWidget>\n#ifdef Q_OS_LINUX\n#endif\n',
      "platform/linux/LinuxClock.cpp": "#include <time.h>\n",
      "tests/unit/ToolkitFixture.h": "",
      "tests/unit/Test.cpp": '#include "ToolkitFixture.h"\n#include "ui/Main.h"\n#include <gtest/gtest.h>\n'},
     []),
]


class CheckIncludesTest(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                for path, text in files.items():
                    os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(root, path), "w") as out:
                        out.write(text)
                found = []
                for path in check_includes.sourceFiles(root):
                    breaches, _ = check_includes.breachesOf(root, path)
                    found += [b.split(": ", 1)[1] for b in breaches]
                self.assertEqual(len(found), len(expected), found)
                for breach, start in zip(sorted(found), sorted(expected)):
                    self.assertTrue(breach.startswith(start) or start in breach, (breach, start))

    def test_the_project_keeps_to_its_layers(self):
        root = os.path.join(os.path.dirname(__file__), "..", "..")
        self.assertEqual(check_includes.main(["check_includes", root]), 0)


if __name__ == "__main__":
    unittest.main()
