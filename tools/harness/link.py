"""The TCP link to the viewer's control port, with exact receive framing.

Messages are four ASCII bytes; the replies to status queries are three
digits. TCP may cut or join them anywhere, so a reply is read as exactly
three bytes, never more: whatever follows stays in the kernel for the next
read.
"""

import socket
import time

from .network import PORT

REPLY_LENGTH = 3


def connect_client(timeout=20, port=PORT, alive=None):
    """A TCP client connected to 127.0.0.1:`port`, retrying until `timeout`.

    `alive`, when given, is asked between tries; once it says False (the
    viewer has ended) the wait stops at once.
    """
    deadline = time.monotonic() + timeout
    while True:
        client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            client.connect(("127.0.0.1", port))
            return client
        except OSError:
            client.close()
            if time.monotonic() > deadline or (alive is not None and not alive()):
                raise
            time.sleep(0.05)


def receive_exactly(client, count, timeout, after_read=None):
    """`count` bytes, or None when they do not all come within `timeout` (or
    the peer closes first). `after_read(client)` runs after every read."""
    data = b""
    deadline = time.monotonic() + timeout
    try:
        while len(data) < count:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            client.settimeout(left)
            chunk = client.recv(count - len(data))
            if after_read:
                after_read(client)
            if not chunk:
                return None
            data += chunk
    except socket.timeout:
        return None
    finally:
        client.settimeout(None)
    return data


def acknowledge_at_once(client):
    """Asks the kernel to acknowledge what came in without delay.

    Linux drops quick-ack mode on its own; asking again after every read keeps
    each reply acknowledged at once, so the viewer's Nagle timer never holds
    the next reply back.
    """
    client.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)


class LinkError(RuntimeError):
    """The viewer closed the link, stayed silent, or sent a malformed reply."""


class TimedLink:
    """A client that notes when each reply arrives (for the benchmark).

    Every reply is read on its own, as exactly three bytes, and acknowledged
    at once; its arrival is the moment its last byte was read.
    """

    def __init__(self, client):
        self.client = client
        acknowledge_at_once(client)

    def send(self, data):
        try:
            self.client.sendall(data)
        except OSError as error:
            raise LinkError("the viewer closed the connection (%s)" % error)

    def replies(self, count, timeout):
        """[(reply, arrival)] for the next `count` replies, arrival by
        time.perf_counter(); raises LinkError when one is missing or not
        three digits."""
        deadline = time.monotonic() + timeout
        taken = []
        while len(taken) < count:
            reply = receive_exactly(self.client, REPLY_LENGTH,
                                    max(deadline - time.monotonic(), 0.001),
                                    acknowledge_at_once)
            arrival = time.perf_counter()
            if reply is None:
                raise LinkError("no reply from the viewer within %.0f s (%d of %d)"
                                % (timeout, len(taken), count))
            if not reply.isdigit():
                raise LinkError("the viewer sent a reply that is not three digits: %r" % reply)
            taken.append((reply, arrival))
        return taken

    def close(self, last=b"Q000"):
        """Sends `last` (the quit message by default) and closes."""
        try:
            if last:
                self.client.sendall(last)
            self.client.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        self.client.close()
