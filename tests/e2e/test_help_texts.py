"""Each program's --help as its own system's user reads it: the Linux
build's name the X toolkit's options, the manual pages and Linux's folders
and shell; the Windows build's (the zip's exes, under wine) name none of
these, but Windows' folders, with one separator, and its prompt's quoting.

Environment: PLASTICARIUM_VIEWER, PLASTICARIUM_PANEL, PLASTICARIUM_REMOTE and
PLASTICARIUM_HUB (the Linux build's programs), or PLASTICARIUM_WINDOWS_ZIP
and PLASTICARIUM_WINEPREFIX (the Windows build's).
"""

import os
import subprocess
import unittest

import harness

VIEWER = harness.viewer_under_test()
LINUX_PROGRAMS = {"plasticarium": "PLASTICARIUM_VIEWER", "plasticarium-panel": "PLASTICARIUM_PANEL",
                  "plasticarium-remote": "PLASTICARIUM_REMOTE",
                  "plasticarium-hub": "PLASTICARIUM_HUB",
                  "plasticarium-export": "PLASTICARIUM_EXPORT"}

# What only one system has, so what only its help texts may name.
LINUX_WORDS = ["-display", "X programs", "(1)", "xdg-user-dir", "$XDG_DATA_HOME", "~/", "docs/",
               "examples/", "nc 127.0.0.1", "printf", "'mode", " &\n", "scripts/run",
               "desktop entry", "X Damage"]
WINDOWS_WORDS = ["%APPDATA%", "docs\\", "examples\\", "start plasticarium", '"mode']

# What each program's help says of its system: (on Linux, on Windows).
SAYS = {
    "plasticarium": (["See plasticarium(1).", "-display NAME"],
                     ["See docs\\README.html", "-iconic (start minimized)"]),
    "plasticarium-panel": (["($XDG_DATA_HOME/plasticarium/plasticarium-session.txt,",
                            "`xdg-user-dir PICTURES`", "See docs/panel.md", "-display NAME"],
                           ["(%APPDATA%\\plasticarium\\plasticarium-session.txt)",
                            "user's Pictures folder", "See docs\\panel.html",
                            "-iconic (start minimized)"]),
    "plasticarium-remote": (["plasticarium-remote -f examples/tour.txt", "'mode surface'"],
                            ["plasticarium-remote -f examples\\tour.txt", '"mode surface"',
                             "type examples\\presets\\"]),
    "plasticarium-hub": (["nc 127.0.0.1 55557", "docs/protocol.md"],
                         ["docs\\protocol.html", "start plasticarium-hub\n", '"mode surface"']),
    "plasticarium-export": (["See plasticarium-export(1).", "(the\n                 X Damage"],
                            ["2 bad usage.\n"]),
}


def setUpModule():
    VIEWER.prepare()


def tearDownModule():
    VIEWER.clean()


class HelpTextsTest(unittest.TestCase):
    def help_of(self, program):
        if VIEWER.windows:
            done = subprocess.run(["wine", VIEWER.exe(program + ".exe"), "--help"],
                                  capture_output=True, text=True, timeout=120,
                                  env=dict(self.display.env, **VIEWER.env))
        else:
            path = os.environ.get(LINUX_PROGRAMS[program], "")
            if not path:
                self.skipTest("%s is not built" % program)
            done = subprocess.run([path, "--help"], capture_output=True, text=True, timeout=60)
        self.assertEqual((done.returncode, done.stderr), (0, ""), program)
        return done.stdout.replace("\r\n", "\n")

    def test_each_help_names_only_what_its_system_has(self):
        self.display = harness.Display()
        self.addCleanup(self.display.close)
        running = VIEWER.ready_on(self.display)
        running.__enter__()
        self.addCleanup(running.__exit__, None, None, None)
        others = LINUX_WORDS if VIEWER.windows else WINDOWS_WORDS
        for program, said in sorted(SAYS.items()):
            with self.subTest(program):
                text = self.help_of(program)
                self.assertTrue(text.startswith("usage: " + program + " "), text)
                for words in said[1 if VIEWER.windows else 0]:
                    self.assertIn(words, text)
                for words in others:
                    self.assertNotIn(words, text)


if __name__ == "__main__":
    unittest.main()
