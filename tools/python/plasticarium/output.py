"""What a session makes, taken by the program plasticarium-export (a program
of the viewer's, which reads the viewer's window on this machine's display):
pictures, films and shapes.

The library itself stays pure Python: it makes sure the viewer has drawn
every message sent before (``drawn``), then runs the program.

- ``Picture``: the PNG bytes of a picture (a ``bytes``), with its ``width``
  and ``height``, shown inline by a notebook (``_repr_png_``).
- ``Film``: a film being made, frame by frame, as ``Viewer.film`` returns it.
- ``export_program()``: where plasticarium-export is: the environment's
  PLASTICARIUM_EXPORT, else beside a program of the viewer on PATH.

- ``hub_picture()``: a picture the session's hub takes beside the viewer,
  for a client joined to it, wherever the client runs.

Known limitations: without a hub the picture is of this machine's display,
so the viewer's window must be shown here;
in the twist mode, which answers no query, the proof that the viewer has
drawn is the kernel's count of the bytes it read, which Linux gives for a
viewer on this machine only.
"""

import base64
import os
import shutil
import socket
import struct
import subprocess
import time
from typing import Optional

from .errors import NoReply
from .session import _STATE_FIELDS

__all__ = ["ExportFailed", "Film", "Picture", "export_program", "peer_has_read_all"]

EXPORT_NAME = "plasticarium-export"


class ExportFailed(RuntimeError):
    """plasticarium-export could not make the file; the message says why."""


class Picture(bytes):
    """The PNG file of a picture of the viewer's window: bytes, with
    ``width`` and ``height``. A notebook shows it inline."""

    @property
    def width(self) -> int:
        """The picture's width in pixels, from the PNG's header."""
        return struct.unpack(">I", self[16:20])[0]

    @property
    def height(self) -> int:
        """The picture's height in pixels."""
        return struct.unpack(">I", self[20:24])[0]

    def _repr_png_(self) -> bytes:
        """The PNG bytes, which a notebook shows inline."""
        return bytes(self)

    def save(self, path: str) -> None:
        """Writes the PNG file whole, or not at all."""
        write_whole(path, bytes(self))


def write_whole(path: str, data: bytes) -> None:
    """`data` as the file `path`: written beside it, then moved over it in
    one step, so nothing partial is ever left there."""
    folder = os.path.dirname(os.path.abspath(path))
    scratch = os.path.join(folder, ".%s.part-%d" % (os.path.basename(path), os.getpid()))
    try:
        with open(scratch, "xb") as out:
            out.write(data)
        os.replace(scratch, path)
    except OSError as error:
        try:
            os.remove(scratch)
        except OSError:
            pass
        raise ExportFailed("cannot write %s: %s" % (path, error.strerror or error)) from None


def export_program() -> str:
    """The path of plasticarium-export: PLASTICARIUM_EXPORT, else the one on
    PATH. ExportFailed when there is none."""
    named = os.environ.get("PLASTICARIUM_EXPORT")
    if named:
        return named
    found = shutil.which(EXPORT_NAME)
    if found:
        return found
    raise ExportFailed("%s, the viewer's program for pictures, films and shapes, is not on "
                       "PATH (it is installed with the viewer; set PLASTICARIUM_EXPORT to "
                       "its path)" % EXPORT_NAME)


def run_export(arguments, text: str = "", timeout: float = 120.0) -> bytes:
    """Runs plasticarium-export to its end; its standard output."""
    try:
        done = subprocess.run([export_program()] + list(arguments), input=text.encode(),
                              capture_output=True, timeout=timeout)
    except OSError as error:
        raise ExportFailed("cannot run %s: %s" % (EXPORT_NAME, error)) from None
    except subprocess.TimeoutExpired:
        raise ExportFailed("%s did not end within %g s" % (EXPORT_NAME, timeout)) from None
    if done.returncode != 0:
        raise ExportFailed(done.stderr.decode(errors="replace").strip()
                           or "%s ended with status %d" % (EXPORT_NAME, done.returncode))
    return done.stdout


def state_lines(state) -> str:
    """The hub's state lines (state, surface, lattice) of a known state:
    what plasticarium-export's shape reads."""
    values = {"mode": state.mode, "solid": int(state.solid), "torus": int(not state.cube),
              "controls": int(state.controls), "elevation": state.elevation,
              "azimuth": state.azimuth, "amount": state.amount, "centre": state.centre,
              "centre-selected": int(state.editing == "centre"), "point": state.point,
              "coord": state.coord}
    words = ["state"]
    for name in _STATE_FIELDS:
        words += [name, str(values[name])]
    return (" ".join(words) + "\n" + "surface " + " ".join(map(str, state.surface)) + "\n"
            + "lattice " + " ".join(map(str, state.lattice)) + "\n")


def write_shape(state, path: str) -> str:
    """The model of `state` as drawn, written to `path` by plasticarium-export;
    its summary line ("shape FILE: N vertices, M triangles")."""
    return run_export(["shape", path], text=state_lines(state)).decode().strip()


# A PNG file's first bytes and its last chunk (IEND), which a file cut
# short lacks.
PNG_START = b"\x89PNG\r\n\x1a\n"
PNG_END = b"\x00\x00\x00\x00IEND\xaeB`\x82"

# The longest a picture may take through the hub: it forwards the client's
# messages in turn with the others', proves them drawn, and runs its capture.
HUB_PICTURE_TIMEOUT = 30.0


def hub_picture(address, client: int, sent: int, timeout: float = HUB_PICTURE_TIMEOUT) -> Picture:
    """The viewer's window as the session's hub takes it beside the viewer
    (its watch at `address`, (host, port)), once it has forwarded `sent`
    messages of client number `client` and seen them drawn: the watch line
    ``picture ID SENT``, answered to this connection alone with ``picture
    ID SENT png BASE64`` or ``picture ID SENT failed WHY``. ExportFailed
    says why there is none."""
    from ._stream import open_stream
    from .session import unescape
    deadline = time.monotonic() + timeout
    start = ("picture %d %d " % (client, sent)).encode()
    try:
        sock = open_stream(address[0], address[1], timeout)
    except OSError as error:
        raise ExportFailed("cannot reach the hub's watch for the picture: %s" % error) from None
    with sock:
        buffer = b""
        looked = 0
        try:
            sock.sendall(b"picture %d %d\n" % (client, sent))
            while True:
                end = buffer.find(b"\n", looked)
                if end < 0:
                    looked = len(buffer)
                    left = deadline - time.monotonic()
                    if left <= 0:
                        raise ExportFailed("the hub did not answer the picture request within "
                                           "%g s" % timeout)
                    sock.settimeout(left)
                    piece = sock.recv(1 << 20)
                    if not piece:
                        raise ExportFailed("the hub's watch closed before it answered the "
                                           "picture request")
                    buffer += piece
                    continue
                line, buffer, looked = buffer[:end], buffer[end + 1:], 0
                if line == b"end":
                    raise ExportFailed("the viewer behind the hub has ended")
                if not line.startswith(start):
                    continue
                words = line[len(start):].split(b" ")
                if len(words) == 2 and words[0] == b"png":
                    try:
                        data = base64.b64decode(words[1], validate=True)
                    except ValueError:
                        data = b""
                    if not (data.startswith(PNG_START) and data.endswith(PNG_END)):
                        raise ExportFailed("the hub's picture is no whole PNG file")
                    return Picture(data)
                if len(words) == 2 and words[0] == b"failed":
                    try:
                        why = unescape(words[1].decode("ascii")).decode("latin-1")
                    except ValueError:
                        why = words[1].decode("latin-1")
                    raise ExportFailed("the hub could not take the picture: %s" % why)
                raise ExportFailed("the hub's answer to the picture request is broken: %r"
                                   % line[:80])
        except socket.timeout:
            raise ExportFailed("the hub did not answer the picture request within %g s"
                               % timeout) from None
        except OSError as error:
            raise ExportFailed("the hub's watch broke before it answered the picture "
                               "request: %s" % error) from None


def take_picture() -> Picture:
    """The viewer's window now, as PNG bytes."""
    data = run_export(["picture", "-"])
    if not data.startswith(PNG_START):
        raise ExportFailed("%s gave no PNG" % EXPORT_NAME)
    return Picture(data)


class Film:
    """A film of the viewer's window being made by plasticarium-export: a
    frame each time ``frame()`` is called after a change was drawn (and, on
    X11, at each change the window reports in between). ``end()`` writes it;
    ``abandon()`` writes nothing."""

    def __init__(self, path: str, fps: Optional[int] = None) -> None:
        self.path = path
        self.frames = 0
        arguments = [export_program(), "film", path]
        if fps is not None:
            arguments += ["--fps", str(fps)]
        try:
            self._process = subprocess.Popen(arguments, stdin=subprocess.PIPE,
                                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        except OSError as error:
            raise ExportFailed("cannot run %s: %s" % (EXPORT_NAME, error)) from None
        if self._line() != "ready":
            self._failed()

    def frame(self) -> None:
        """Takes the window as it stands: a frame when it changed."""
        self._say("frame")
        answer = self._line()
        if not answer.startswith("frame "):
            self._failed()
        self.frames = int(answer.split()[1])

    def end(self) -> int:
        """Writes the film; its number of frames."""
        self._say("end")
        answer = self._line()
        self._process.stdin.close()
        status = self._process.wait()
        if status != 0 or not answer.startswith("film "):
            self._failed()
        self.frames = int(answer.rsplit(":", 1)[1].split()[0])
        return self.frames

    def abandon(self) -> None:
        """Ends the film without writing it."""
        if self._process.poll() is None:
            try:
                self._process.stdin.close()
            except OSError:
                pass
            try:
                self._process.wait(30)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()

    def _say(self, line: str) -> None:
        try:
            self._process.stdin.write(line.encode() + b"\n")
            self._process.stdin.flush()
        except OSError:
            self._failed()

    def _line(self) -> str:
        return self._process.stdout.readline().decode(errors="replace").strip()

    def _failed(self) -> None:
        self.abandon()
        message = self._process.stderr.read().decode(errors="replace").strip()
        raise ExportFailed(message or "%s ended with status %s"
                           % (EXPORT_NAME, self._process.returncode))


def _proc_address(address, family) -> str:
    host, port = address[:2]
    packed = socket.inet_pton(family, host)
    words = struct.unpack("=%dI" % (len(packed) // 4), packed)
    return "".join("%08X" % word for word in words) + ":%04X" % port


def peer_has_read_all(sock: socket.socket) -> Optional[bool]:
    """Whether the other end of `sock`, on this machine, has read every
    byte sent to it (the kernel's counts, Linux only); None when that
    cannot be told here."""
    try:
        import fcntl
        import termios
    except ImportError:
        return None
    try:
        unsent = struct.unpack("i", fcntl.ioctl(sock.fileno(), termios.TIOCOUTQ,
                                                b"\0\0\0\0"))[0]
        if unsent:
            return False
        family = sock.family
        us = _proc_address(sock.getsockname(), family)
        peer = _proc_address(sock.getpeername(), family)
        table = "/proc/net/tcp" if family == socket.AF_INET else "/proc/net/tcp6"
        with open(table) as lines:
            for line in lines:
                fields = line.split()
                if len(fields) > 4 and fields[1] == peer and fields[2] == us:
                    return int(fields[4].split(":")[1], 16) == 0
    except (OSError, ValueError):
        return None
    return None


def wait_peer_read(sock: socket.socket, timeout: float) -> bool:
    """Waits until the viewer on this machine has read what was sent; False
    when that cannot be told here. NoReply when it does not within timeout."""
    deadline = time.monotonic() + timeout
    while True:
        read = peer_has_read_all(sock)
        if read is None:
            return False
        if read:
            return True
        if time.monotonic() > deadline:
            raise NoReply("the viewer did not read what was sent within %g s" % timeout)
        # About one pass of the viewer's loop.
        time.sleep(0.002)
