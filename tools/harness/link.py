"""The TCP link to the viewer's control port, with exact receive framing.

Messages are four ASCII bytes; the replies to status queries are three
digits. TCP may cut or join them anywhere, so a reply is read as exactly
three bytes, never more: whatever follows stays in the kernel for the next
read. What the bytes mean comes from the Python library (tools/python,
``plasticarium``), the one Python implementation of the protocol; what stays
here is the harness's own: exact framing for the tests of the viewer's
edges, arrival times and quick acknowledgements for the benchmark.
"""

import contextlib
import errno
import os
import socket
import struct
import sys
import time

# The network module puts this source tree's library first on the path.
from .network import PORT
from plasticarium import codes  # noqa: E402
from plasticarium._stream import open_stream  # noqa: E402

REPLY_LENGTH = codes.REPLY_LENGTH


def connect_client(timeout=20, port=PORT, alive=None, host="127.0.0.1"):
    """A TCP client connected to `host`:`port`, retrying until `timeout`.

    `alive`, when given, is asked between tries; once it says False (the
    viewer has ended) the wait stops at once.
    """
    deadline = time.monotonic() + timeout
    while True:
        try:
            # Before the viewer listens, a connect can meet itself; the
            # library's opening refuses that as no viewer.
            client = open_stream(host, port, max(deadline - time.monotonic(), 0.05))
        except OSError:
            if time.monotonic() > deadline or (alive is not None and not alive()):
                raise
            time.sleep(0.05)
            continue
        client.settimeout(None)
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return client


@contextlib.contextmanager
def holding_port(address="0.0.0.0", port=PORT):
    """A live listener on `address`:`port` for the length of the block.

    Address reuse is set because earlier tests may leave the port in
    TIME_WAIT; what must keep the viewer out is the live listener.
    """
    holder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        holder.bind((address, port))
        holder.listen(1)
        yield holder
    finally:
        holder.close()


def end_of_stream(client, timeout=10, skip_unread=False):
    """True when the viewer ends its side of the link within `timeout`.

    By default nothing may come before the end. With `skip_unread`, what the
    viewer still sends first is read and dropped, and a reset (the viewer
    closed with bytes of ours unread) counts as an end too.
    """
    client.settimeout(timeout)
    try:
        while True:
            chunk = client.recv(4096 if skip_unread else 16)
            if not chunk:
                return True
            if not skip_unread:
                return False
    except socket.timeout:
        return False
    except ConnectionResetError:
        if skip_unread:
            return True
        raise
    finally:
        client.settimeout(None)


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


def receive_replies(client, count, timeout=60):
    """The next `count` replies of three bytes; AssertionError naming how far
    it got when one does not come within `timeout`."""
    taken = []
    for _ in range(count):
        reply = receive_exactly(client, REPLY_LENGTH, timeout)
        if reply is None:
            raise AssertionError("reply %d of %d did not come (got %r)"
                                 % (len(taken) + 1, count, taken))
        taken.append(reply)
    return taken


class Flooder:
    """A client of 127.0.0.1:`port` that writes `message` for ever and reads
    nothing, a process of its own (so that it takes no time from the
    caller's reading); a hub's push back blocks its writes. Its link closes
    with a reset when it is ended, so that what the far end's system still
    holds of the flood is dropped rather than taken after it."""

    PROGRAM = ("import socket, struct, sys\n"
               "link = socket.create_connection(('127.0.0.1', int(sys.argv[1])))\n"
               "link.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))\n"
               "chunk = sys.argv[2].encode('latin-1') * 1024\n"
               "while True:\n"
               "    link.sendall(chunk)\n")

    def __init__(self, port, message):
        from .program import Program
        self.program = Program([sys.executable, "-c", self.PROGRAM, str(port),
                                message.decode("latin-1")])

    def alive(self):
        return self.program.alive()

    def close(self):
        self.program.stop(kill=True)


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
        self.sent = 0  # bytes sent so far
        acknowledge_at_once(client)

    def send(self, data):
        try:
            self.client.sendall(data)
        except OSError as error:
            raise LinkError("the viewer closed the connection (%s)" % error)
        self.sent += len(data)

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
            try:
                codes.decode_reply(reply)
            except ValueError:
                raise LinkError("the viewer sent a reply that is not three digits: %r" % reply)
            taken.append((reply, arrival))
        return taken

    def close(self, last=codes.QUIT_MESSAGE):
        """Sends `last` (the quit message by default) and closes."""
        try:
            if last:
                self.client.sendall(last)
            self.client.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        self.client.close()


# The viewer's end of a connection, from the kernel (sock_diag) -------------
# It tells what the viewer has read, which nothing on the client's side can.

NETLINK_SOCK_DIAG = 4
SOCK_DIAG_BY_FAMILY = 20
NLM_F_REQUEST = 1
NLMSG_ERROR = 2
INET_DIAG_INFO = 2
TCPI_BYTES_RECEIVED = 128     # offsets in struct tcp_info
TCPI_NOTSENT_BYTES = 144
TCPI_BYTES_SENT = 200
TCPI_BYTES_RETRANS = 208
DIAG_MSG_SIZE = 72            # struct inet_diag_msg
DIAG_RQUEUE = 56
TCP_LISTEN = 10               # idiag_state, the byte after idiag_family


class ViewerEnd:
    """The TCP counters of the viewer's end of one client connection: that
    of the socket `client`, or of the client whose end has `client_port`
    (a client in another process: see `client_port_of`), connected to the
    viewer's `port`."""

    def __init__(self, client=None, client_port=None, port=PORT):
        if client_port is None:
            client_port = client.getsockname()[1]
        self.netlink = socket.socket(socket.AF_NETLINK, socket.SOCK_DGRAM, NETLINK_SOCK_DIAG)
        loopback = socket.inet_aton("127.0.0.1") + bytes(12)
        no_cookie = struct.pack("=III", 0, 0xFFFFFFFF, 0xFFFFFFFF)
        sockid = (struct.pack("!HH", port, client_port)
                  + loopback + loopback + no_cookie)
        body = struct.pack("=BBBxI", socket.AF_INET, socket.IPPROTO_TCP,
                           1 << (INET_DIAG_INFO - 1), 0xFFFFFFFF) + sockid
        self.request = struct.pack("=IHHII", 16 + len(body), SOCK_DIAG_BY_FAMILY,
                                   NLM_F_REQUEST, 1, 0) + body

    def counts(self):
        """(bytes arrived, bytes arrived but not yet read, bytes written).

        Bytes written are those the viewer has handed to its socket, sent
        or not: a reply the kernel still holds back (a full congestion
        window, an acknowledgement not yet processed) is written all the
        same, and will come."""
        self.netlink.send(self.request)
        data = self.netlink.recv(65536)
        length, kind = struct.unpack_from("=IH", data, 0)
        if kind == NLMSG_ERROR:
            raise OSError(-struct.unpack_from("=i", data, 16)[0], "no such connection")
        # With the connection gone, the kernel's lookup of its address pair
        # falls back to the listener on the port: that is no answer of its.
        if data[16 + 1] == TCP_LISTEN:
            raise FileNotFoundError(errno.ENOENT, "no such connection (the listener answered)")
        unread = struct.unpack_from("=I", data, 16 + DIAG_RQUEUE)[0]
        at = 16 + DIAG_MSG_SIZE
        while at + 4 <= length:
            size, attribute = struct.unpack_from("=HH", data, at)
            if attribute == INET_DIAG_INFO:
                if size - 4 < TCPI_BYTES_RETRANS + 8:
                    raise RuntimeError("the kernel's tcp_info lacks the byte counters")
                info = at + 4
                arrived = struct.unpack_from("=Q", data, info + TCPI_BYTES_RECEIVED)[0]
                # Read under one lock of the socket, so they agree: what went
                # out once, and what waits in the queue to go.
                sent = (struct.unpack_from("=Q", data, info + TCPI_BYTES_SENT)[0]
                        - struct.unpack_from("=Q", data, info + TCPI_BYTES_RETRANS)[0])
                queued = struct.unpack_from("=I", data, info + TCPI_NOTSENT_BYTES)[0]
                return arrived, unread, sent + queued
            at += (size + 3) & ~3
        raise RuntimeError("sock_diag gave no tcp_info")

    def close(self):
        self.netlink.close()

    def wait_read(self, sent, timeout, alive=None):
        """Waits until all `sent` bytes have arrived and the viewer has read
        them; raises AssertionError after `timeout` or once `alive()` is False."""
        deadline = time.monotonic() + timeout
        spins = 0
        while True:
            arrived, unread, _ = self.counts()
            if arrived == sent and unread == 0:
                return
            spins += 1
            if spins % 256 == 0:
                if alive is not None and not alive():
                    raise AssertionError("the viewer ended")
                if time.monotonic() > deadline:
                    raise AssertionError("the viewer stopped reading")
            if spins > 8:
                time.sleep(0.0005)


def client_port_of(pid, port=PORT):
    """The local port of the connection that process `pid` holds to
    127.0.0.1:`port`, or None while it holds none (read from /proc: the
    process's socket inodes, matched in this network namespace's TCP table)."""
    fds = "/proc/%d/fd" % pid
    inodes = set()
    try:
        for fd in os.listdir(fds):
            try:
                target = os.readlink(os.path.join(fds, fd))
            except OSError:
                continue
            if target.startswith("socket:["):
                inodes.add(target[len("socket:["):-1])
    except OSError:
        return None
    with open("/proc/net/tcp") as table:
        next(table)
        for line in table:
            fields = line.split()
            remote_address, remote_port = fields[2].split(":")
            if (fields[9] in inodes and int(remote_port, 16) == port
                    and remote_address == "0100007F" and fields[3] == "01"):
                return int(fields[1].split(":")[1], 16)
    return None
