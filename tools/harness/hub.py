"""plasticarium-hub in front of a viewer: started, waited for, and its
watch port read line by line.

``Hub(args)`` starts PLASTICARIUM_HUB (by default against the viewer on
55555) and returns once it prints its ready line; ``client()`` connects a
client to its client port, ``watcher()`` a ``Watcher`` to its watch port.
A ``Watcher`` reads the port's text lines as they come: ``line()``,
``until(predicate)``, ``lines_until_ready()``.
"""

import os
import socket
import subprocess
import time

from .link import codes, connect_client
from .program import Program

HUB = os.environ.get("PLASTICARIUM_HUB", "")
READY = "plasticarium-hub ready"
CLIENT_PORT = codes.HUB_PORT
WATCH_PORT = codes.SESSION_WATCH_PORT


class Watcher:
    """A connection to the hub's watch port, read as lines."""

    def __init__(self, port=WATCH_PORT, timeout=20, host="127.0.0.1"):
        self.socket = connect_client(timeout, port=port, host=host)
        self.pending = b""
        self.seen = []

    def line(self, timeout=10):
        """The next line without its line feed; None at the end of the
        stream; AssertionError when none comes within `timeout`."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no line from the hub's watch port; it said:\n"
                                     + "\n".join(self.seen))
            self.socket.settimeout(left)
            try:
                chunk = self.socket.recv(65536)
            except socket.timeout:
                continue
            finally:
                self.socket.settimeout(None)
            if not chunk:
                return None
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        text = line.decode("ascii")
        self.seen.append(text)
        return text

    def until(self, predicate, timeout=10):
        """The lines up to and including the first that `predicate` accepts."""
        taken = []
        while True:
            line = self.line(timeout)
            if line is None:
                raise AssertionError("the watch port ended before the line looked for; "
                                     "it said:\n" + "\n".join(self.seen))
            taken.append(line)
            if predicate(line):
                return taken

    def lines_until_ready(self, timeout=10):
        """The greeting, the state and the clients: the lines up to ``ready``."""
        return self.until(lambda line: line == "ready", timeout)

    def close(self):
        self.socket.close()


class Hub:
    """plasticarium-hub started with `args`, ready once this returns; its
    clients and watchers connect to `host` (the address its --bind names).
    `env`: its environment (default ours); the pictures it takes are of the
    display its DISPLAY names, so give it the viewer's (``display.env``)."""

    def __init__(self, args=(), program=None, timeout=20, listen=CLIENT_PORT,
                 watch=WATCH_PORT, host="127.0.0.1", env=None):
        program = program or HUB
        if not program:
            raise RuntimeError("PLASTICARIUM_HUB is not set")
        self.listen = listen
        self.watch = watch
        self.host = host
        self.program = Program([program] + list(args), env=env)
        self.program.wait_for_text(READY, timeout)

    def text(self):
        return self.program.text()

    def client(self, timeout=20):
        """A client connected to the hub's client port."""
        return connect_client(timeout, port=self.listen, host=self.host)

    def watcher(self, timeout=20):
        return Watcher(self.watch, timeout, self.host)

    def wait_exit(self, timeout=20):
        """The exit status; fails when the hub still runs after `timeout`."""
        try:
            return self.program.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the hub did not exit; console: %r" % self.text())

    def close(self):
        self.program.stop()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def viewer_hub_and_watcher(cleanup, args=()):
    """A viewer on a display of its own, a hub in front of it started with
    `args`, and a watcher that has read the hub's state up to ``ready``;
    `cleanup` (a test's addCleanup, an ExitStack's callback) is handed what
    ends each. Returns (session, hub, watcher)."""
    from .session import Session, WAITING
    session = Session()
    cleanup(session.close)
    session.wait_for_text(WAITING)
    hub = Hub(args, env=session.display.env)
    cleanup(hub.close)
    watcher = hub.watcher()
    cleanup(watcher.close)
    watcher.lines_until_ready()
    return session, hub, watcher
