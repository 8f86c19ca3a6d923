"""A launched session, as plasticarium-panel --launch makes it: the hub on
the viewer's well-known port 55555, the viewer behind it on
127.0.0.1:55554, the watch on 55557, and the panel on the hub as the
session's owner.

``LaunchedSession(display)`` starts the panel with --launch and returns once
it follows the session; ``client()`` is a plain socket on 55555 and
``watcher()`` a ``Watcher`` on 55557; ``text()`` is the console that the
panel, the hub and the viewer share; ``wait_ended()`` waits until nothing
listens on the session's ports any more; ``close()`` stops the panel and
ends, by their ids, the programs that still listen there (a launch starts
them detached, so nothing else would).
"""

import os
import signal

from .hub import Watcher
from .link import codes, connect_client
from .network import listening_pids, port_taken
from .panel import Panel
from .waiting import wait_until

SESSION_PORTS = (codes.PORT, codes.SESSION_VIEWER_PORT, codes.SESSION_WATCH_PORT)


class LaunchedSession:
    """The panel with --launch on `display`; `env` goes over its environment
    (give two sessions' panels the same XDG_RUNTIME_DIR to make them one
    user's), `args` on its command line."""

    def __init__(self, display, env=None, args=(), timeout=60):
        self.panel = Panel(display, args=["--launch"] + list(args), env=env)
        try:
            self.panel.wait_ready(timeout)
            self.panel.wait_ready_link(timeout)
        except BaseException:
            self.close()
            raise

    def text(self):
        return self.panel.program.text()

    def client(self, timeout=20):
        """A plain TCP client of the session, on the port every client knows."""
        return connect_client(timeout, port=codes.PORT)

    def watcher(self, timeout=20):
        return Watcher(codes.SESSION_WATCH_PORT, timeout)

    def running(self):
        return any(port_taken(port) for port in SESSION_PORTS)

    def wait_ended(self, timeout=30):
        wait_until(lambda: not self.running(), timeout,
                   "the session's hub or viewer still listens; console:\n" + self.text())

    def close(self):
        self.panel.stop()
        for port in SESSION_PORTS:
            for pid in listening_pids(port):
                try:
                    os.kill(pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        wait_until(lambda: not self.running(), 30, "the session's programs did not end")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
