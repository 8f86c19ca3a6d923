"""plasticarium-remote's prompt at a real terminal, used as a person would.

The client runs in a tmux pane of a private tmux server, against the real
viewer under Xvfb (the harness's Session); keys go in with send-keys and the
screen is read back with capture-pane. Tab completes command names, Up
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
SESSION = "remote"


def history_lines(path):
    """The lines of a libedit history file, its octal escapes undone."""
    with open(path, encoding="utf-8") as saved:
        lines = saved.read().splitlines()
    return [re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), line)
            for line in lines if not line.startswith("_HiStOrY_")]


class Terminal:
    """plasticarium-remote in a tmux pane of a server of its own."""

    def __init__(self, folder, state):
        self.tmux = ["tmux", "-L", "plasticarium-prompt-%d" % os.getpid(), "-f", os.devnull]
        env = ["env", "XDG_STATE_HOME=" + state, "HOME=" + folder, "EDITRC=" + os.devnull]
        self.run("new-session", "-d", "-s", SESSION, "-x", "100", "-y", "30", "--",
                 *env, REMOTE, "--connect-timeout", "20")
        # The pane stays after the client ends, so that its last words can be read.
        self.run("set-option", "-t", SESSION, "remain-on-exit", "on")

    def run(self, *args):
        return subprocess.run(self.tmux + list(args), check=True, capture_output=True,
                              text=True, timeout=30).stdout

    def screen(self):
        return self.run("capture-pane", "-p", "-t", SESSION)

    def last_line(self):
        lines = [line for line in self.screen().splitlines() if line.strip()]
        return lines[-1].rstrip() if lines else ""

    def keys(self, *keys):
        self.run("send-keys", "-t", SESSION, *keys)

    def type(self, text):
        self.run("send-keys", "-t", SESSION, "-l", text)

    def wait_for(self, predicate, what, timeout=20):
        try:
            harness.wait_until(lambda: predicate(self.screen()), timeout, what)
        except AssertionError:
            raise AssertionError("%s; the screen shows:\n%s" % (what, self.screen())) from None

    def wait_for_line(self, line, timeout=20):
        self.wait_for(lambda _: self.last_line() == line,
                      "no last line %r (it is %r)" % (line, self.last_line()), timeout)

    def close(self):
        subprocess.run(self.tmux + ["kill-server"], capture_output=True, timeout=30)


@unittest.skipUnless(REMOTE and shutil.which("tmux"), "plasticarium-remote or tmux missing")
class PromptAtATerminal(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.folder = scratch.name
        self.state = os.path.join(self.folder, "state")
        self.history = os.path.join(self.state, "plasticarium", "remote_history")

    def terminal(self):
        terminal = Terminal(self.folder, self.state)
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
