"""plasticarium-remote's prompt at a real terminal, used as a person would.

The client runs in a tmux pane (the harness's Terminal), against the real
viewer under Xvfb (the harness's Session). Tab completes command names and
their arguments, a typo is told with the commands and the nearest one, Up
recalls a line, Left and Backspace edit it, and the history is kept in
$XDG_STATE_HOME/plasticarium/ for the next run. Piped input keeps none.
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness

REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")


def history_lines(path):
    """The lines of a libedit history file, its octal escapes undone."""
    with open(path, encoding="utf-8") as saved:
        lines = saved.read().splitlines()
    return [re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), line)
            for line in lines if not line.startswith("_HiStOrY_")]


@unittest.skipUnless(REMOTE and shutil.which("tmux"), "plasticarium-remote or tmux missing")
class PromptAtATerminal(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.folder = scratch.name
        self.state = os.path.join(self.folder, "state")
        self.history = os.path.join(self.state, "plasticarium", "remote_history")

    def terminal(self):
        env = {"XDG_STATE_HOME": self.state, "HOME": self.folder, "EDITRC": os.devnull}
        terminal = harness.Terminal([REMOTE, "--connect-timeout", "20"], env)
        self.addCleanup(terminal.close)
        return terminal

    def test_completion_recall_editing_and_a_history_for_the_next_run(self):
        with harness.Session() as viewer:
            viewer.wait_for_text(harness.WAITING, timeout=30)
            term = self.terminal()
            term.wait_for_line("remote [taper, amount]>")

            term.type("mo")
            term.keys("Tab")
            term.wait_for_line("remote [taper, amount]> mode")
            term.type("surface")
            term.keys("Enter")
            term.wait_for_line("remote [surface]>")

            term.type("sel")
            term.keys("Tab")
            term.type("5 z")
            term.keys("Enter")
            term.wait_for(lambda s: "remote [surface]> select 5 z\n499\n" in s,
                          "no 499 for select 5 z")

            # Up brings the line back; two Lefts put the cursor after the 5,
            # Backspace takes it out.
            term.keys("Up")
            term.wait_for_line("remote [surface]> select 5 z")
            term.keys("Left", "Left", "BSpace")
            term.type("6")
            term.keys("Enter")
            term.wait_for(lambda s: "remote [surface]> select 6 z\n499\n" in s,
                          "no 499 for the edited select 6 z")

            # Tab on a start that fits several names lists them.
            term.type("s")
            term.keys("Tab")
            term.wait_for(lambda s: "solid  select  sweep" in s, "no list of the names on s")
            term.keys("BSpace")
            term.type("quit")
            term.keys("Enter")
            self.assertEqual(viewer.wait_exit(timeout=30), 0)
            self.assertNotIn("^[", term.screen())

        self.assertEqual(history_lines(self.history)[-4:],
                         ["mode surface", "select 5 z", "select 6 z", "quit"])

        # The next run finds them again, newest first.
        term.close()
        with harness.Session() as viewer:
            viewer.wait_for_text(harness.WAITING, timeout=30)
            term = self.terminal()
            term.wait_for_line("remote [taper, amount]>")
            term.keys("Up")
            term.wait_for_line("remote [taper, amount]> quit")
            term.keys("Up")
            term.wait_for_line("remote [taper, amount]> select 6 z")
            term.keys("Down", "Down")
            term.wait_for_line("remote [taper, amount]>")
            term.type("quit")
            term.keys("Enter")
            self.assertEqual(viewer.wait_exit(timeout=30), 0)

    def test_tab_completes_arguments_and_a_typo_is_told_with_the_commands(self):
        with harness.Session() as viewer:
            viewer.wait_for_text(harness.WAITING, timeout=30)
            term = self.terminal()
            term.wait_for_line("remote [taper, amount]>")
            # Each start of an argument, Tab, and the line it makes.
            for typed, line in (("mode su", "mode surface"), ("solid of", "solid off"),
                                ("object c", "object cube"), ("controls of", "controls off")):
                term.type(typed)
                term.keys("Tab")
                term.wait_for_line("remote [%s]> %s" % ("taper, amount" if typed == "mode su"
                                                         else "surface", line))
                term.keys("Enter")
                term.wait_for_line("remote [surface]>")
            # Where several fit, Tab lists them: the coordinates of a point.
            term.type("select 5 ")
            term.keys("Tab")
            term.wait_for(lambda s: "x  y  z" in s, "no list of the coordinates")
            term.type("z")
            term.keys("Enter")
            term.wait_for(lambda s: "> select 5 z\n499\n" in s, "no 499 for select 5 z")
            term.wait_for_line("remote [surface]>")

            term.type("selcet 5 z")
            term.keys("Enter")
            term.wait_for_line("remote [surface]>")
            term.type("clear")
            term.keys("Enter")
            term.wait_for_line("remote [surface]>")
            screen = term.screen()
            self.assertIn('unknown command "selcet" (did you mean "select"?); commands: mode, '
                          "solid, object, controls, elevation, azimuth, value, query, select, "
                          "sweep, wait, raw, mark, quit, picture, film, shape, help\n", screen)
            self.assertIn('unknown command "clear"; commands: mode, solid', screen)
            # At a prompt a line has no number.
            self.assertNotIn("line ", screen)
            self.assertNotIn("--help", screen)
            term.type("quit")
            term.keys("Enter")
            self.assertEqual(viewer.wait_exit(timeout=30), 0)

    def test_piped_commands_run_as_before_and_keep_no_history(self):
        with harness.Session() as viewer:
            viewer.wait_for_text(harness.WAITING, timeout=30)
            env = dict(os.environ, XDG_STATE_HOME=self.state, HOME=self.folder)
            done = subprocess.run([REMOTE, "--connect-timeout", "20"], env=env,
                                  input="mode surface\nselect 5 z\nquit\n",
                                  capture_output=True, text=True, timeout=60)
            self.assertEqual((done.returncode, done.stdout), (0, "499\n"), done.stderr)
            self.assertEqual(viewer.wait_exit(timeout=30), 0)
        self.assertFalse(os.path.exists(self.state))


if __name__ == "__main__":
    unittest.main()
