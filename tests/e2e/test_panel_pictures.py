"""Save picture (F12) of the real panel beside the real viewer: the folder
the picture goes to without --pictures (the one the desktop names for
pictures, else ~/Pictures/plasticarium), and the mode in its name, for
every mode. Judged by the files that appear and by the panel's log."""

import contextlib
import os
import re
import shutil
import unittest

import harness

PANEL = os.environ.get("PLASTICARIUM_PANEL", "")

# (the mode's key, the name of the mode in the picture's name)
MODES = [("1", "taper"), ("2", "twist"), ("3", "bend"), ("4", "surface"), ("5", "ffd")]


def pictures_in(folder):
    return sorted(name for name in os.listdir(folder) if name.endswith(".png")) \
        if os.path.isdir(folder) else []


@unittest.skipUnless(PANEL, "plasticarium-panel is not built")
class SavePicture(unittest.TestCase):

    def start(self, stack, args=(), env=None):
        """The viewer and the panel beside it, closed with `stack`."""
        display = stack.enter_context(harness.Display(window_manager=True))
        session = stack.enter_context(harness.Session(display=display))
        session.wait_for_text(harness.WAITING)
        panel = harness.Panel(display, args=args, env=env)
        stack.callback(panel.stop)
        panel.wait_ready()
        session.wait_for_window()
        panel.wait_ready_link()
        return panel

    def save(self, panel, folder):
        """Presses F12; the name of the one picture it adds to `folder`,
        which the panel's log names."""
        before = pictures_in(folder)
        panel.key("F12")
        added = harness.wait_until(
            lambda: sorted(set(pictures_in(folder)) - set(before)), 20,
            "F12 saved no picture in %s: %s" % (folder, panel.text_of("error")))
        self.assertEqual(len(added), 1, added)
        path = os.path.join(folder, added[0])
        panel.wait_for(lambda p: "saved picture " + path in p.texts("log"),
                       "the log does not name " + path)
        return added[0]

    def test_without_pictures_the_desktops_folder_else_home_pictures(self):
        # (what, the desktop's user-dirs.dirs or None, the folder expected
        # below the home folder)
        cases = [("the desktop names one", 'XDG_PICTURES_DIR="$HOME/Slides"\n', "Slides"),
                 ("the desktop names none", None, os.path.join("Pictures", "plasticarium")),
                 ("the desktop names the home folder", 'XDG_PICTURES_DIR="$HOME/"\n',
                  os.path.join("Pictures", "plasticarium"))]
        for what, user_dirs, below in cases:
            with self.subTest(what), contextlib.ExitStack() as stack:
                home = harness.scratch_dir()
                self.addCleanup(shutil.rmtree, home)
                config = os.path.join(home, "config")
                os.makedirs(config)
                if user_dirs is not None:
                    with open(os.path.join(config, "user-dirs.dirs"), "w") as out:
                        out.write(user_dirs)
                panel = self.start(stack, env={"HOME": home, "XDG_CONFIG_HOME": config})
                name = self.save(panel, os.path.join(home, below))
                self.assertRegex(name, r"^plasticarium-\d{4}-\d\d-\d\d-\d{6}-taper\.png$")

    def test_every_mode_names_its_picture(self):
        folder = os.path.join(harness.scratch_dir(), "slides")
        self.addCleanup(shutil.rmtree, os.path.dirname(folder))
        stack = contextlib.ExitStack()
        self.addCleanup(stack.close)
        panel = self.start(stack, args=["--pictures", folder])
        for key, mode in MODES:
            with self.subTest(mode):
                panel.key(key)
                panel.wait_idle()
                self.assertEqual(panel.text_of("mode-" + mode), "on")
                name = self.save(panel, folder)
                self.assertRegex(name, r"^plasticarium-\d{4}-\d\d-\d\d-\d{6}-%s(-\d+)?\.png$"
                                 % re.escape(mode))


if __name__ == "__main__":
    unittest.main()
