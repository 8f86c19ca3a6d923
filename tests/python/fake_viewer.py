"""The far end of a socket pair in place of the viewer, for the library's
unit tests: it records every byte that arrives and answers each status
query (an "S" at a message boundary) from a script."""

import socket
import threading

SILENT = None      # an answer that never comes
CLOSE = "close"    # the far end closes the link instead of answering


class FakeViewer:
    """`answers`: one entry per query, in order (bytes, SILENT or CLOSE);
    queries beyond the list get no answer. `close_on_quit`: a "Q" at a
    message boundary closes the link, as the viewer does."""

    def __init__(self, answers=(), close_on_quit=True):
        self.near, self.far = socket.socketpair()
        self.answers = list(answers)
        self.close_on_quit = close_on_quit
        self.received = bytearray()
        self.changed = threading.Condition()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                data = self.far.recv(4096)
            except OSError:
                return
            if not data:
                return
            with self.changed:
                start = len(self.received)
                self.received += data
                first = start + (-start % 4)
                for offset in range(first, len(self.received), 4):
                    kind = self.received[offset:offset + 1]
                    if kind == b"S":
                        answer = self.answers.pop(0) if self.answers else SILENT
                        if answer == CLOSE:
                            self._close()
                            return
                        if answer is not SILENT:
                            self.far.sendall(answer)
                    elif kind == b"Q" and self.close_on_quit:
                        self._close()
                        return
                self.changed.notify_all()

    def _close(self):
        self.far.shutdown(socket.SHUT_RDWR)
        self.far.close()
        self.changed.notify_all()

    def send(self, data):
        """Bytes from the viewer's side, out of turn (a late reply)."""
        self.far.sendall(data)

    def close(self):
        """The viewer's side ends the link."""
        self.far.shutdown(socket.SHUT_RDWR)
        self.thread.join(10)
        self.far.close()

    def wait_for(self, count, timeout=10):
        """The bytes received once there are at least `count` of them."""
        with self.changed:
            if not self.changed.wait_for(lambda: len(self.received) >= count, timeout):
                raise AssertionError("only %r arrived, %d bytes awaited"
                                     % (bytes(self.received), count))
            return bytes(self.received)

    def wait_closed(self, timeout=10):
        """Waits until the library's side has closed (the far end reads end of stream)."""
        self.thread.join(timeout)
        if self.thread.is_alive():
            raise AssertionError("the library kept the link open")
