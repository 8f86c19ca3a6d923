"""Files the programs write, where the write fails: a folder on a tmpfs that
is full, one that is read-only (to root too), and a folder that is gone.

The panel's Save script and Save picture, driven with its keys beside the
real viewer, plasticarium-remote's history, typed into its prompt at a
terminal, and the harness's own pictures (scripts/run's tour): each says what failed, the old file is there whole, byte for
byte, and no scratch file is left in the folder. Once there is room again,
the next write is whole. The tmpfs mounts live in this program's own mount
namespace (the harness's SmallFolder).
"""

import contextlib
import os
import shutil
import tempfile
import unittest

import harness

harness.reexec_with_private_mounts()

from test_prompt import history_lines  # noqa: E402

PANEL = os.environ.get("PLASTICARIUM_PANEL", "")
REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")

OLD_SCRIPT = b"# the script that was there before\nmode bend\nvalue 700\n"
OLD_HISTORY = b"_HiStOrY_V2_\nmode\\040ffd\nquery\n"

# (how the write fails, what the program says the system said)
FAILURES = [
    ("full", "No space left on device"),
    ("read-only", "Read-only file system"),
    ("gone", "No such file or directory"),
]


def read(path):
    with open(path, "rb") as file:
        return file.read()


class Folder:
    """A folder on a tmpfs of its own holding one old file, made to fail
    writes by `break_it(how)`; `names()` is what it holds (none once gone)."""

    def __init__(self, stack, name, old):
        self.small = stack.enter_context(harness.SmallFolder())
        self.path = self.small.path
        self.file = os.path.join(self.path, name)
        os.makedirs(os.path.dirname(self.file), exist_ok=True)
        with open(self.file, "wb") as out:
            out.write(old)
        self.gone = False

    def break_it(self, how):
        if how == "full":
            self.small.fill()
        elif how == "read-only":
            self.small.make_read_only()
        else:
            # The folder goes, with the file in it, while the program runs.
            shutil.rmtree(os.path.dirname(self.file))
            self.gone = True

    def names(self):
        """Every name under the folder, with its subfolders'."""
        found = []
        for top, folders, files in os.walk(self.path):
            found += [os.path.relpath(os.path.join(top, name), self.path)
                      for name in folders + files]
        return sorted(found)

    def mend(self):
        """Room again: the filler goes."""
        os.remove(os.path.join(self.path, self.small.filler))


@unittest.skipUnless(harness.in_private_mounts(), "no private mount namespace here")
class FailedWrites(unittest.TestCase):

    @unittest.skipUnless(PANEL, "plasticarium-panel is not built")
    def test_the_panels_save_and_picture_leave_the_old_file_whole_and_no_scratch(self):
        for how, reason in FAILURES:
            with self.subTest(how=how), contextlib.ExitStack() as stack:
                folder = Folder(stack, os.path.join("scripts", "s.txt"), OLD_SCRIPT)
                pictures = os.path.join(folder.path, "pictures")
                os.mkdir(pictures)
                display = stack.enter_context(harness.Display())
                viewer = stack.enter_context(harness.Session(display=display))
                viewer.wait_for_text(harness.WAITING)
                panel = stack.enter_context(harness.Panel(
                    display, args=["--script", folder.file, "--pictures", pictures]))
                panel.wait_ready()
                viewer.wait_for_window()
                panel.wait_ready_link()
                panel.key("4")
                panel.wait_idle()
                before = folder.names()
                folder.break_it(how)
                broken = folder.names()

                panel.key("s")
                if not folder.gone:
                    panel.wait_for(lambda p: p.text_of("overwrite-question"),
                                   "Save did not ask before writing over the old script")
                    panel.key("y")
                panel.wait_for(lambda p: reason in (p.text_of("error") or ""),
                               "Save did not say %r" % reason)
                error = panel.text_of("error")
                self.assertIn(folder.file, error)
                self.assertNotIn("saved", " ".join(panel.texts("notice")))
                if not folder.gone:
                    self.assertEqual(read(folder.file), OLD_SCRIPT)
                self.assertEqual(folder.names(), broken)

                if how != "gone":
                    # A gone pictures folder is made again: that write works.
                    panel.key("F12")
                    panel.wait_for(lambda p: "cannot save a picture" in (p.text_of("error")
                                                                        or ""),
                                   "Save picture did not fail")
                    self.assertIn(reason, panel.text_of("error"))
                    self.assertEqual(folder.names(), broken)

                if how == "full":
                    folder.mend()
                    panel.key("s")
                    panel.wait_for(lambda p: p.text_of("overwrite-question"),
                                   "Save did not ask again")
                    panel.key("y")
                    panel.wait_for(lambda p: any("saved" in n for n in p.texts("notice")),
                                   "Save did not save once there was room")
                    self.assertIn(b"mode surface\n", read(folder.file))
                    self.assertEqual(folder.names(), before)

    @unittest.skipUnless(PANEL, "plasticarium-panel is not built")
    def test_the_panels_save_writes_through_a_link_and_follows_none_planted_beside(self):
        with contextlib.ExitStack() as stack:
            scratch = stack.enter_context(tempfile.TemporaryDirectory())
            kept = os.path.join(scratch, "kept")
            os.mkdir(kept)
            real = os.path.join(kept, "real.txt")
            with open(real, "wb") as out:
                out.write(OLD_SCRIPT)
            script = os.path.join(scratch, "s.txt")
            os.symlink(os.path.join("kept", "real.txt"), script)
            # Where a fixed scratch name would have been: a link to a victim.
            victim = os.path.join(scratch, "victim")
            with open(victim, "wb") as out:
                out.write(b"victim\n")
            for folder, planted in ((scratch, "s.txt.new"), (scratch, ".s.txt.new"),
                                    (kept, "real.txt.new"), (kept, ".real.txt.new")):
                os.symlink(victim, os.path.join(folder, planted))
            before = {folder: sorted(os.listdir(folder)) for folder in (scratch, kept)}
            display = stack.enter_context(harness.Display())
            viewer = stack.enter_context(harness.Session(display=display))
            viewer.wait_for_text(harness.WAITING)
            panel = stack.enter_context(harness.Panel(display, args=["--script", script]))
            panel.wait_ready()
            viewer.wait_for_window()
            panel.wait_ready_link()
            panel.key("4")
            panel.key("s")
            panel.wait_for(lambda p: p.text_of("overwrite-question"), "Save did not ask")
            panel.key("y")
            panel.wait_for(lambda p: any("saved" in n for n in p.texts("notice")),
                           "Save saved nothing")
            self.assertTrue(os.path.islink(script), "the link to the script was replaced")
            self.assertIn(b"mode surface\n", read(real))
            self.assertEqual(read(victim), b"victim\n")
            # Nothing left beside the link or the file, and the links planted
            # are still links to the victim.
            self.assertEqual({folder: sorted(os.listdir(folder)) for folder in (scratch, kept)},
                             before)
            self.assertEqual(os.readlink(os.path.join(scratch, "s.txt.new")), victim)

    def test_the_harness_writes_the_tours_pictures_whole_too(self):
        for how, reason in FAILURES:
            with self.subTest(how=how), contextlib.ExitStack() as stack:
                folder = Folder(stack, os.path.join("tour", "01-taper-torus.png"), OLD_SCRIPT)
                folder.break_it(how)
                broken = folder.names()
                with self.assertRaises(OSError) as raised:
                    harness.write_whole(folder.file, b"\x89PNG" + b"\0" * 600000)
                self.assertIn(reason, str(raised.exception))
                if not folder.gone:
                    self.assertEqual(read(folder.file), OLD_SCRIPT)
                self.assertEqual(folder.names(), broken)
        # A link to the picture is honoured.
        with tempfile.TemporaryDirectory() as scratch:
            real = os.path.join(scratch, "kept", "real.png")
            os.mkdir(os.path.dirname(real))
            with open(real, "wb") as out:
                out.write(b"old")
            os.symlink(os.path.join("kept", "real.png"), os.path.join(scratch, "picture.png"))
            harness.write_whole(os.path.join(scratch, "picture.png"), b"new")
            self.assertEqual(read(real), b"new")
            self.assertTrue(os.path.islink(os.path.join(scratch, "picture.png")))
            self.assertEqual(sorted(os.listdir(os.path.dirname(real))), ["real.png"])

    @unittest.skipUnless(REMOTE and shutil.which("tmux"), "plasticarium-remote or tmux missing")
    def test_the_remotes_history_is_said_once_and_left_whole(self):
        for how, reason in FAILURES:
            with self.subTest(how=how), contextlib.ExitStack() as stack:
                folder = Folder(stack, os.path.join("state", "plasticarium", "remote_history"),
                                OLD_HISTORY)
                home = stack.enter_context(tempfile.TemporaryDirectory())
                with harness.Session() as viewer:
                    viewer.wait_for_text(harness.WAITING, timeout=30)
                    env = {"XDG_STATE_HOME": os.path.join(folder.path, "state"), "HOME": home,
                           "EDITRC": os.devnull}
                    term = harness.Terminal([REMOTE, "--connect-timeout", "20"], env)
                    stack.callback(term.close)
                    term.wait_for_line("remote [taper, amount]>")
                    folder.break_it(how)
                    broken = folder.names()
                    said = "plasticarium-remote: the history is not saved: "
                    for line, prompt in (("mode surface", "remote [surface]>"),
                                         ("select 5 z", "remote [surface]>")):
                        term.type(line)
                        term.keys("Enter")
                        term.wait_for_line(prompt)
                    screen = term.screen()
                    self.assertEqual(screen.count(said), 1, screen)
                    told = screen[screen.index(said):].splitlines()[0]
                    self.assertIn(reason, told)
                    if not folder.gone:
                        self.assertEqual(read(folder.file), OLD_HISTORY)
                    self.assertEqual(folder.names(), broken)
                    if how == "full":
                        # Room again: the next line writes the history whole.
                        folder.mend()
                        term.type("select 6 z")
                        term.keys("Enter")
                        term.wait_for_line("remote [surface]>")
                        self.assertEqual(history_lines(folder.file),
                                         ["mode ffd", "query", "mode surface", "select 5 z",
                                          "select 6 z"])
                        self.assertEqual(term.screen().count(said), 1)
                    term.type("quit")
                    term.keys("Enter")
                    self.assertEqual(viewer.wait_exit(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
