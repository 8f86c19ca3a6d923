"""Following a session through the hub's watch port: what every client of
plasticarium-hub sends and gets back, and the viewer's state after it.

The watch port (55557 for a launched session's hub on 55555 and for a hub
started by hand on 55556; ``codes.watch_port_for`` gives it for any client
port) is a text stream, one event per line. A watcher first gets the hub's
greeting, the state, the clients connected, the session's owner, then
``ready``; then, live, ``join``, ``send``, ``reply``, ``refuse``, ``leave``,
``owner`` and ``end`` (docs/protocol.md has the lines). ``watch()`` reads it up to ``ready`` and
hands out the rest as ``Event`` records, following the state with each
message sent, from whichever client.
"""

import dataclasses
import socket
import time
from typing import Dict, Iterator, NamedTuple, Optional

from . import codes
from ._stream import open_stream
from .errors import ConnectionLost
from .state import State, follow

__all__ = ["WATCH_PORT", "Event", "Watch", "open_watch", "parse_state_line", "unescape", "watch"]

WATCH_PORT = codes.SESSION_WATCH_PORT
"""The port a session's hub tells watchers on by default."""

_GREETING = "plasticarium-hub"
_STATE_FIELDS = ("mode", "solid", "torus", "controls", "elevation", "azimuth", "amount",
                 "centre", "centre-selected", "point", "coord")


class Event(NamedTuple):
    """One thing the hub tells.

    - ``kind``: "join" (a client connected), "send" (the hub forwarded one
      of its messages to the viewer), "reply" (it handed the client the
      viewer's reply), "refuse" (the hub did not forward one of its
      messages: a guest may not send it), "leave" (the client closed;
      ``data`` holds what it left unsent mid-message, if anything), "owner"
      (the session's owner changed: ``client`` is the new one, None for
      none), "end" (the viewer has ended).
    - ``client``: the client's number, None for "end".
    - ``address``: for "join", the client's address as "HOST:PORT".
    - ``data``: the four bytes sent, the three digits of a reply, or the
      partial message of a leave.
    """
    kind: str
    client: Optional[int] = None
    address: str = ""
    data: bytes = b""


def unescape(text: str) -> bytes:
    """The bytes of a watch line's message field: \\xNN for a byte, any other
    character as it is. ValueError for a bad escape."""
    data = bytearray()
    at = 0
    while at < len(text):
        if text[at] != "\\":
            data += text[at].encode("latin-1")
            at += 1
            continue
        digits = text[at + 2:at + 4]
        if text[at + 1:at + 2] == "\\":
            data.append(0x5C)
            at += 2
            continue
        if text[at + 1:at + 2] != "x" or len(digits) != 2 \
                or any(c not in "0123456789abcdefABCDEF" for c in digits):
            raise ValueError("bad escape in %r" % text)
        data.append(int(digits, 16))
        at += 4
    return bytes(data)


def parse_state_line(line: str, state: State) -> State:
    """The state after one of the hub's state lines ("state ...", "surface
    ...", "lattice ..."); ValueError for any other line or a malformed one."""
    words = line.split()
    name, rest = (words[0], words[1:]) if words else ("", [])
    sizes = {"surface": 3 * codes.SURFACE_POINTS, "lattice": 3 * codes.LATTICE_POINTS}
    if name == "state":
        if tuple(rest[0::2]) != _STATE_FIELDS or len(rest) != 2 * len(_STATE_FIELDS):
            raise ValueError("a state line with other fields: %r" % line)
        value = dict(zip(_STATE_FIELDS, _numbers(rest[1::2], line)))
        return dataclasses.replace(
            state, mode=value["mode"], solid=bool(value["solid"]), cube=not value["torus"],
            controls=bool(value["controls"]), elevation=value["elevation"],
            azimuth=value["azimuth"], amount=value["amount"], centre=value["centre"],
            editing="centre" if value["centre-selected"] else "amount",
            point=value["point"], coord=value["coord"], ended=False)
    if name not in sizes or len(rest) != sizes[name]:
        raise ValueError("not a state line: %r" % line)
    return dataclasses.replace(state, **{name: tuple(_numbers(rest, line))})


def _numbers(words, line):
    try:
        return [int(word) for word in words]
    except ValueError:
        raise ValueError("a state line with a word that is no number: %r" % line) from None


class Watch:
    """The hub's watch stream, read up to ``ready`` (``plasticarium.watch()``
    makes one). Iterate over it for the events as they come; it is a
    context manager, and leaving the block closes the stream (the session
    goes on)."""

    def __init__(self, sock: socket.socket, timeout: float = 10.0) -> None:
        self._sock: Optional[socket.socket] = sock
        self.address = sock.getpeername()[:2]
        """The hub's watch port as (host, port): where a picture is asked."""
        self._buffer = b""
        self._ended = False
        self.version = 0
        """The watch protocol's version, from the hub's greeting."""
        self.viewer = ""
        """The viewer the hub holds, as "HOST:PORT"."""
        self.clients: Dict[int, str] = {}
        """The clients connected now: number -> "HOST:PORT"."""
        self.owner: Optional[int] = None
        """The session's owner, the one client whose quit ends it (None:
        none, or a hub that has no owner)."""
        self.state = State()
        """The viewer's state after every event read so far."""
        self._start(time.monotonic() + timeout)

    def _start(self, deadline: float) -> None:
        greeting = self._line(deadline)
        words = greeting.split() if greeting is not None else []
        if len(words) < 4 or words[0] != _GREETING or words[2] != "viewer" \
                or not words[1].isdigit():
            self.close()
            raise ConnectionError("not the watch port of a plasticarium-hub (it said %r)"
                                  % greeting)
        self.version, self.viewer = int(words[1]), words[3]
        while True:
            line = self._line(deadline)
            if line is None:
                raise ConnectionLost("the hub closed its watch before it was ready")
            words = line.split()
            if words[:1] == ["ready"]:
                return
            if words[:1] in (["state"], ["surface"], ["lattice"]):
                self.state = parse_state_line(line, self.state)
            elif words[:1] == ["client"] and len(words) == 3 and _is_number(words[1]):
                self.clients[int(words[1])] = words[2]
            elif words[:1] == ["owner"] and len(words) == 2:
                self.owner = _owner(words[1])
            # Lines of a later hub that this library does not know: skipped.

    def next(self, timeout: Optional[float] = None) -> Optional[Event]:
        """The next event, waited for up to `timeout` seconds (None: as long
        as it takes); None when the time passed first. After the "end"
        event, or when the hub closes the stream, ConnectionLost; a line
        of a known kind that it cannot read (a bad escape), ValueError."""
        deadline = None if timeout is None else time.monotonic() + timeout
        while True:
            line = self._line(deadline)
            if line is None:
                if self._ended or self._sock is None:
                    raise ConnectionLost("the hub's watch has ended")
                return None
            try:
                event = self._event(line)
            except ValueError as error:
                raise ValueError("the hub's watch sent a line this library cannot read, %r (%s)"
                                 % (line, error)) from None
            if event is not None:
                return event

    def __iter__(self) -> Iterator[Event]:
        """The events as they come, up to and with "end" (or until the hub
        closes the stream)."""
        while not self._ended:
            try:
                event = self.next()
            except ConnectionLost:
                return
            if event is not None:
                yield event

    def client_of(self, viewer) -> Optional[int]:
        """The number the hub gave a ``Viewer``'s link (connected through
        this hub), found by its address; None while the hub has not told."""
        address = viewer.local_address
        for number, name in self.clients.items():
            if name == address:
                return number
        return None

    def close(self) -> None:
        """Closes the stream; the hub and the session go on."""
        sock, self._sock = self._sock, None
        if sock is not None:
            try:
                # Wakes a thread that waits in recv (a Viewer's follower).
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            sock.close()

    def __enter__(self) -> "Watch":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def _event(self, line: str) -> Optional[Event]:
        words = line.split()
        if words == ["end"]:
            self._ended = True
            self.state = dataclasses.replace(self.state, ended=True)
            return Event("end")
        if len(words) == 2 and words[0] == "owner" and (words[1] == "none"
                                                          or _is_number(words[1])):
            self.owner = _owner(words[1])
            return Event("owner", self.owner)
        if len(words) < 2 or not _is_number(words[1]):
            return None
        kind, client = words[0], int(words[1])
        if kind == "join" and len(words) == 3:
            self.clients[client] = words[2]
            return Event("join", client, address=words[2])
        if kind in ("send", "reply", "refuse") and len(words) == 3:
            data = unescape(words[2])
            if kind == "send" and len(data) == codes.MESSAGE_LENGTH:
                self.state = follow(self.state, data)
            return Event(kind, client, data=data)
        if kind == "leave" and (len(words) == 2 or (len(words) == 4 and words[2] == "partial")):
            self.clients.pop(client, None)
            return Event("leave", client, data=unescape(words[3]) if len(words) == 4 else b"")
        return None

    def _line(self, deadline: Optional[float]) -> Optional[str]:
        """The next line without its line feed; None at end of stream or
        when the deadline passed first."""
        while b"\n" not in self._buffer:
            sock = self._sock
            if sock is None:
                return None
            left = None if deadline is None else deadline - time.monotonic()
            if left is not None and left <= 0:
                return None
            try:
                sock.settimeout(left)
                piece = sock.recv(65536)
            except socket.timeout:
                return None
            except OSError:
                piece = b""
            if not piece:
                self.close()
                return None
            self._buffer += piece
        line, self._buffer = self._buffer.split(b"\n", 1)
        return line.decode("latin-1").rstrip("\r")


def peer_name(address) -> str:
    """A socket address (``getsockname()``) as the hub's watch names a peer:
    "127.0.0.1:40000", an IPv6 host in brackets ("[::1]:40000")."""
    host, port = address[:2]
    return ("[%s]:%d" if ":" in host else "%s:%d") % (host, port)


def _is_number(word: str) -> bool:
    return word.isdigit() and word.isascii()


def _owner(word: str) -> Optional[int]:
    return int(word) if _is_number(word) else None


def watch(host: str = "127.0.0.1", port: int = WATCH_PORT, timeout: float = 10.0) -> Watch:
    """Connects to the watch port of a plasticarium-hub (55557 when the hub
    has its default ports), trying again until `timeout`, and reads the
    session's state and clients. ConnectionError when no hub answers there."""
    return open_watch(host, port, timeout, retry=True)


def open_watch(host: str, port: int, timeout: float, retry: bool) -> Watch:
    """``watch()``, trying to connect once only unless `retry`."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            sock = open_stream(host, port, max(deadline - time.monotonic(), 0.05))
            break
        except OSError as error:
            if not retry or time.monotonic() + 0.05 >= deadline:
                raise ConnectionError("no hub's watch at %s:%d within %g s: %s"
                                      % (host, port, timeout, error)) from None
            time.sleep(0.05)
    return Watch(sock, max(deadline - time.monotonic(), 0.05))
