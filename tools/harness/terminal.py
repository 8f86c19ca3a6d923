"""A program at a real terminal, used as a person would: it runs in a pane
of a private tmux server, keys go in with send-keys and the screen is read
back with capture-pane.

    term = harness.Terminal([remote, "--connect-timeout", "20"], env={...})
    term.wait_for_line("remote [taper, amount]>")
    term.type("mo")
    term.keys("Tab")
    term.wait_for_line("remote [taper, amount]> mode")
    term.close()
"""

import os
import subprocess

from .waiting import wait_until

SESSION = "terminal"


class Terminal:
    """`argv` in a tmux pane of `width` x `height`, with `env` added to its
    environment; the pane stays after the program ends, so that its last
    words can be read."""

    _count = 0

    def __init__(self, argv, env=None, width=100, height=30):
        Terminal._count += 1
        self.tmux = ["tmux", "-L", "plasticarium-%d-%d" % (os.getpid(), Terminal._count),
                     "-f", os.devnull]
        words = ["%s=%s" % item for item in (env or {}).items()]
        self.run("new-session", "-d", "-s", SESSION, "-x", str(width), "-y", str(height), "--",
                 "env", *words, *argv)
        self.run("set-option", "-t", SESSION, "remain-on-exit", "on")

    def run(self, *args):
        return subprocess.run(self.tmux + list(args), check=True, capture_output=True,
                              text=True, timeout=30).stdout

    def screen(self):
        """What the pane shows, the history above it included, a line the
        pane wrapped joined again."""
        return self.run("capture-pane", "-p", "-J", "-S", "-", "-t", SESSION)

    def last_line(self):
        lines = [line for line in self.screen().splitlines() if line.strip()]
        return lines[-1].rstrip() if lines else ""

    def keys(self, *keys):
        """Keys by tmux's names: "Tab", "Enter", "Up", "BSpace"."""
        self.run("send-keys", "-t", SESSION, *keys)

    def type(self, text):
        """`text` typed as it stands."""
        self.run("send-keys", "-t", SESSION, "-l", text)

    def wait_for(self, predicate, what, timeout=20):
        """Waits until `predicate(screen)` is true; fails with the screen."""
        try:
            wait_until(lambda: predicate(self.screen()), timeout, what)
        except AssertionError:
            raise AssertionError("%s; the screen shows:\n%s" % (what, self.screen())) from None

    def wait_for_line(self, line, timeout=20):
        """Waits until the last line that is not blank is `line`."""
        self.wait_for(lambda _: self.last_line() == line,
                      "no last line %r (it is %r)" % (line, self.last_line()), timeout)

    def close(self):
        subprocess.run(self.tmux + ["kill-server"], capture_output=True, timeout=30)
