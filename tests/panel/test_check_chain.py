"""The panel's sources form a chain, and check_chain.py sees each way of
breaking one: each case edits a scratch copy of the real folder."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PANEL = os.path.join(os.environ.get("PLASTICARIUM_SOURCE", os.path.join(HERE, "..", "..")),
                     "tools", "panel")
CHECK = os.path.join(HERE, "check_chain.py")


def run_check(folder):
    done = subprocess.run([sys.executable, CHECK, folder], capture_output=True, text=True,
                          timeout=60)
    return done.returncode, done.stdout + done.stderr


def append(name, text):
    def edit(folder):
        with open(os.path.join(folder, name), "a", encoding="utf-8") as source:
            source.write(text)
    return edit


def remove(name):
    return lambda folder: os.remove(os.path.join(folder, name))


# (what breaks the chain, the edit, what the check must say)
BROKEN = [
    ("two parts include each other",
     append("panel_model.cpp", '\n#include "tools/panel/panel_ui.h"\n'),
     "use each other in a ring: "),
    ("a header implemented by another file",
     append("panel_outbox.cpp", "\nbool isNetMode(int mode)\n{\n    return mode > 2;\n}\n"),
     "panel_outbox.cpp: defines isNetMode, which panel_model.h declares"),
    ("a declaration its own file does not define",
     append("panel_places.h", "\nvoid forgetPlaces(PanelState* state);\n"),
     "panel_places.h: declares forgetPlaces, which panel_places.cpp does not define"),
    ("a file without its header",
     remove("panel_places.h"),
     "panel_places.cpp: has no header panel_places.h"),
    ("UI state kept in a function-local static",
     append("panel_ui.cpp", "\nint shownLayerOf(int wanted)\n{\n    static int shownLayer = 0;\n"
                            "    if (wanted >= 0)\n        shownLayer = wanted;\n"
                            "    return shownLayer;\n}\n"),
     "panel_ui.cpp: shownLayerOf keeps a function-local static (static int shownLayer)"),
    ("a file global beside the record",
     append("panel_main.cpp", "\nint framesDrawn = 0;\n"),
     "panel_main.cpp: a file global beside the panel's record (int framesDrawn = 0)"),
]


class PanelChain(unittest.TestCase):
    def test_the_panel_forms_a_chain(self):
        status, output = run_check(PANEL)
        self.assertEqual(status, 0, output)
        self.assertIn("form a chain: ", output)

    def test_each_break_is_named(self):
        for what, edit, said in BROKEN:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                folder = os.path.join(scratch, "panel")
                shutil.copytree(PANEL, folder)
                edit(folder)
                status, output = run_check(folder)
                self.assertEqual(status, 1, output)
                self.assertIn(said, output)


if __name__ == "__main__":
    unittest.main()
