"""The link to a viewer (or to the session hub in front of it): one method
per message, checked against what the library knows before anything is sent.

Through the hub, connect() also opens the hub's watch port and follows
every client's messages from it, so the state is the session's, whoever
set it.

Known limitations:
- A Viewer is for one thread at a time.
- Through the hub, another client's message may reach the viewer between
  the library's check and its own message: a query the library took for
  due may then go unanswered (NoReply), a toggle may have been flipped.
- After raw bytes the library cannot tell whether a query will be answered:
  it waits ``reply_timeout`` for the reply and raises NoReply when none
  came; a reply that comes later still is dropped before the next message.
"""

import dataclasses
import socket
import threading
import time
import warnings
from typing import Optional, Union

from . import codes, output
from ._stream import open_stream
from .errors import ConnectionLost, NoReply, Refused, StateUnknown
from .output import Film, Picture
from .state import START, UNKNOWN, State, follow, reply_due
from .session import Watch, open_watch, peer_name

__all__ = ["ConnectionLost", "NoReply", "Refused", "StateUnknown", "Viewer", "connect"]


def _switch(on, name: str) -> bool:
    if isinstance(on, bool):
        return on
    if isinstance(on, int) and on in (0, 1):
        return bool(on)
    if isinstance(on, str) and on.strip().lower() in ("on", "off"):
        return on.strip().lower() == "on"
    raise ValueError("%s takes True or False (or \"on\", \"off\"), not %r" % (name, on))


class Viewer:
    """A connected link to the viewer; ``plasticarium.connect()`` makes one.

    ``Viewer(sock, reply_timeout)`` wraps a stream socket that is already
    connected to a fresh viewer (or to a hub). It is a context manager:
    leaving the block closes the link and the viewer runs on.

    Every method checks its arguments and the state first and raises
    ValueError without sending anything when the viewer would not take the
    message or would never answer it. Each message goes out in one write.

    `session`: the hub's watch, read up to its ``ready``, on which the hub
    has told this link's number; the state is then followed from it.
    """

    def __init__(self, sock: socket.socket, reply_timeout: float = 2.0,
                 session: Optional[Watch] = None) -> None:
        self.reply_timeout = reply_timeout
        """Seconds to wait for a reply that is due before raising NoReply."""
        self._sock: Optional[socket.socket] = sock
        self._lost = False
        self._owed = 0  # due replies given up on, still to come and be dropped
        # Without a watch: the state as this link's own messages set it.
        # With one: the state after all the hub has forwarded (the watch's),
        # and this link's bytes that the watch has not shown forwarded yet.
        self._state = START
        self._session = session  # closed with the link
        self._watch = session    # None once it no longer tells
        self._unechoed = b""
        self._written = 0  # every byte written on the link: the hub counts its messages
        # Why the following of the session ended, told at the next call.
        self._untold = None
        self._refused = threading.Event()  # the hub refused this link's quit
        self._lock = threading.Lock()
        self._filming: Optional["_Filming"] = None
        self._proving = False  # drawn()'s own queries go out, which take no frame
        if session is not None:
            self._me = session.client_of(self)
            if self._me is None:
                raise ValueError("the hub's watch has not told this link's number")
            self._state = session.state
            self._follower = threading.Thread(target=self._follow_session, daemon=True)
            self._follower.start()

    # The state -----------------------------------------------------------
    @property
    def state(self) -> State:
        """What the library knows of the viewer's state (``State``); its
        ``known`` says whether it knows all of it. Through the hub it is the
        session's: the others' messages count too."""
        with self._lock:
            state = self._state
            if self._watch is not None:
                whole = len(self._unechoed) - len(self._unechoed) % codes.MESSAGE_LENGTH
                for at in range(0, whole, codes.MESSAGE_LENGTH):
                    state = follow(state, self._unechoed[at:at + codes.MESSAGE_LENGTH])
            return state

    @property
    def local_address(self) -> str:
        """This end of the link as the hub's watch names it: "HOST:PORT",
        "[HOST]:PORT" for an IPv6 one."""
        return peer_name(self._link().getsockname())

    @property
    def follows_session(self) -> bool:
        """True while the state is followed from the hub's watch. It ends
        when the watch ends before the viewer did, or sends a line the
        library cannot read: the state is then unknown, as after raw bytes,
        and the next call (but quit) raises StateUnknown with the reason,
        sending nothing."""
        return self._watch is not None

    # Messages ------------------------------------------------------------
    def mode(self, name_or_digit: Union[str, int]) -> None:
        """Sets the mode: "taper", "twist", "bend", "surface", "ffd" (any
        case) or 0 ... 4. It also resets the camera to 0, shows the
        overlay, selects point 0 x and the amount, and clears the mode's
        parameters or net; solid and cube stay."""
        self._send(codes.mode_message(codes.mode_number(name_or_digit)))

    def solid(self, on: Union[bool, str]) -> None:
        """Shows the solid model and the filled patch (True) or wireframe
        (False); sends the toggle only when the viewer is not so already."""
        self._absolute("solid", _switch(on, "solid"), codes.TOGGLE_SOLID)

    def cube(self, on: Union[bool, str]) -> None:
        """Shows the subdivided cube (True) or the torus (False); sends the
        toggle only when needed."""
        self._absolute("cube", _switch(on, "cube"), codes.TOGGLE_OBJECT)

    def controls(self, on: Union[bool, str]) -> None:
        """Shows (True) or hides the control overlay (the patch's net, the
        lattice); sends the toggle only when needed."""
        self._absolute("controls", _switch(on, "controls"), codes.TOGGLE_CONTROLS)

    def elevation(self, code: int) -> None:
        """Sets the camera elevation to `code` degrees, 0 ... 999
        (``codes.elevation`` converts)."""
        self._send(codes.message(codes.SET_ELEVATION, code))

    def azimuth(self, code: int) -> None:
        """Sets the model's rotation about the vertical to `code` degrees, 0 ... 999."""
        self._send(codes.message(codes.SET_AZIMUTH, code))

    def value(self, code: int) -> None:
        """Sets what the mode edits to the value of `code`, 0 ... 999: the
        taper amount or centre, the twist angle, the bend rate or centre,
        or the selected net coordinate (499 is its rest position). The
        functions of ``codes`` turn real units into codes."""
        self._send(codes.message(codes.SET_VALUE, code))

    def query(self) -> int:
        """Reads back the code of what a set-value now moves.

        In taper and bend each query also switches between the amount and
        the centre and reports the one it switches to (so the first after a
        mode change reports the centre). In surface and ffd it reports the
        selected coordinate and keeps the selection. The twist mode never
        answers: ValueError."""
        self._tell_why_unfollowed()
        state = self.state
        if state.mode == codes.TWIST:
            raise ValueError("the twist mode never answers a query")
        if state.mode in (codes.SURFACE, codes.FFD) and state.point is not None \
                and state.coord is not None:
            return self._ask(codes.selection_message(state.point, state.coord))
        if state.mode is not None and not codes.TAPER <= state.mode <= codes.FFD:
            raise ValueError("mode %d answers no query" % state.mode)
        return self._ask(codes.QUERY_MESSAGE)

    def select(self, point: int, coord: Union[str, int]) -> int:
        """Selects a coordinate ("x", "y", "z" or 0 ... 2) of a point of the
        net (0 ... 15 in surface, 0 ... 63 in ffd) for set-value, and
        returns its code (499 at rest). ValueError in the other modes."""
        self._tell_why_unfollowed()
        coord_number = codes.coord_number(coord)
        if isinstance(point, bool) or not isinstance(point, int):
            raise ValueError("a point is an int, not %r" % (point,))
        mode = self.state.mode
        points = codes.LATTICE_POINTS if mode is None else codes.net_points(mode)
        if points == 0:
            raise ValueError("select works in the surface and ffd modes only (now in %s)"
                             % (self.state.mode_name or "mode %d" % mode))
        if not 0 <= point < points:
            where = {codes.SURFACE: "the surface net (0 ... 15)",
                     codes.FFD: "the lattice (0 ... 63)"}.get(mode, "every net (0 ... 63)")
            raise ValueError("point %d is outside %s: the viewer would not answer"
                             % (point, where))
        return self._ask(codes.selection_message(point, coord_number))

    def raw(self, data: bytes) -> bytes:
        """Sends any bytes as they are, in one write, and returns what the
        viewer sent back: for each "S" among them up to one reply, waited
        for within reply_timeout (nothing is waited for when there is no
        "S"). Afterwards the library no longer knows the state: see
        ``state``; a mode() makes most of it certain again. (Through the
        hub the state stays known: its watch shows what the bytes did.)"""
        if not isinstance(data, (bytes, bytearray)) or not data:
            raise ValueError("raw takes some bytes, not %r" % (data,))
        self._send(bytes(data), raw=True)
        wanted = bytes(data).count(codes.QUERY) * codes.REPLY_LENGTH
        return self._read(wanted, exact=False) if wanted else b""

    def quit(self) -> None:
        """Ends the viewer (through a hub: the viewer and the hub). Returns
        once the link has closed; raises NoReply if it stays open beyond
        reply_timeout. In a session only its owner may end it: the hub
        refuses a guest's quit, and this raises Refused (the link stays)."""
        self._refused.clear()
        self._send(codes.QUIT_MESSAGE)
        deadline = time.monotonic() + self.reply_timeout
        sock = self._link()
        try:
            while True:
                left = deadline - time.monotonic()
                if self._refused.is_set():
                    raise Refused("the hub refused the quit: only the session's owner may end "
                                  "the session")
                if left <= 0:
                    raise NoReply("the link is still open %g s after quit" % self.reply_timeout)
                # Short waits, so that a refusal told on the watch is seen.
                sock.settimeout(min(left, 0.05) if self._watch is not None else left)
                try:
                    if not sock.recv(4096):
                        break
                except socket.timeout:
                    if self._watch is None:
                        raise
        except socket.timeout:
            raise NoReply("the link is still open %g s after quit" % self.reply_timeout) \
                from None
        except ConnectionResetError:
            pass
        finally:
            if self._sock is not None:
                self._sock.settimeout(None)
        self._lost = True
        self.close()

    # What the session makes ---------------------------------------------
    def picture(self, path: Optional[str] = None) -> Picture:
        """The viewer's window as a PNG picture, once the viewer has drawn
        every message sent before: a ``Picture``, the PNG file's bytes,
        which a notebook shows inline. With `path` it is also written there
        (whole, or not at all). Through a hub, the hub takes it beside the
        viewer (``output.hub_picture``), so this machine needs no access to
        the viewer's display; straight to a viewer, it is read from this
        machine's display by plasticarium-export
        (``output.export_program``). ExportFailed says why when it cannot
        be taken or written."""
        if path is not None and not str(path).lower().endswith(".png"):
            raise ValueError("a picture is written as a .png file, not %r" % (path,))
        if self._session is not None:
            picture = output.hub_picture(self._session.address, self._me,
                                         self._written // codes.MESSAGE_LENGTH)
        else:
            self.drawn()
            picture = output.take_picture()
        if path is not None:
            picture.save(str(path))
        return picture

    def film(self, path: str, fps: Optional[int] = None) -> "_Filming":
        """A film of the viewer's window, for a ``with`` block: every change
        drawn while it runs is one frame (a frame after each message sent
        through this Viewer, once the viewer has drawn it, and on X11 each
        change the window reports in between, another client's too). Each
        frame lasts until the next came, or 1/fps s. Written at the end of
        the block, as `path`: .gif, or .mp4 when the ffmpeg program is
        installed; an exception in the block writes nothing::

            with viewer.film("twist.gif"):
                for code in range(0, 1000, 50):
                    viewer.value(code)
        """
        lower = str(path).lower()
        if not (lower.endswith(".gif") or lower.endswith(".mp4")):
            raise ValueError("a film is written as a .gif or .mp4 file, not %r" % (path,))
        if fps is not None and (isinstance(fps, bool) or not isinstance(fps, int)
                                or not 1 <= fps <= 100):
            raise ValueError("fps takes 1 ... 100 frames a second, not %r" % (fps,))
        return _Filming(self, str(path), fps)

    def shape(self, path: str) -> str:
        """The model as the viewer's shaders draw it, deformed, with its
        normals, written to `path`: .obj, .ply, .stl (solid models only: STL
        holds triangles) or .glb; the wire models as line segments. Made by
        plasticarium-export from the state the library follows, with the
        viewer's own shaders in a hidden window on this display. Returns its
        summary ("shape twist.obj: 10000 vertices, 20000 triangles");
        StateUnknown after raw bytes, ExportFailed when it cannot be
        written."""
        lower = str(path).lower()
        if not lower.endswith((".obj", ".ply", ".stl", ".glb")):
            raise ValueError("a shape is written as a .obj, .ply, .stl or .glb file, not %r"
                             % (path,))
        state = self.state
        if not state.known:
            raise StateUnknown("shape: the library does not know the state since raw bytes "
                               "went out (a mode() makes it known again)")
        return output.write_shape(state, str(path))

    def drawn(self) -> bool:
        """Returns once the viewer has drawn every message sent before, so
        its window shows them. In taper and bend a query twice (each flips
        what a value moves, so twice flips it back), in surface and ffd the
        selection made already, twice: the second reply comes from a later
        pass of the viewer's loop than the first, whose frame has by then
        gone to the screen. The twist mode answers no query: there the two
        queries, which change nothing, are followed by the kernel's count
        of what the viewer has read (a viewer on this machine, Linux).
        False when that proof cannot be had (the state unknown, or no
        kernel's count here), True otherwise."""
        proving, self._proving = self._proving, True
        try:
            return self._drawn()
        finally:
            self._proving = proving

    def _drawn(self) -> bool:
        state = self.state
        query = None
        if state.known and state.mode in (codes.TAPER, codes.BEND):
            query = codes.QUERY_MESSAGE
        elif state.known and state.mode in (codes.SURFACE, codes.FFD) \
                and 0 <= state.point < codes.net_points(state.mode) and 0 <= state.coord < 3:
            query = codes.selection_message(state.point, state.coord)
        if query is not None:
            for _ in range(2):
                self._ask(query)
            return True
        if state.known:
            for _ in range(2):
                self._send(codes.QUERY_MESSAGE)
        if self._watch is not None:
            # Through a hub, the kernel tells what the hub read, not the viewer.
            return False
        return output.wait_peer_read(self._link(), self.reply_timeout)

    def close(self) -> None:
        """Closes the link; the viewer runs on (it takes no other client,
        but a hub does). Through a hub it first waits (up to reply_timeout)
        until the hub has forwarded everything this link sent, which it
        tells by closing its side, so that what runs next finds the session
        as this link left it; a RuntimeWarning says when the time ran out
        first (the rest still reaches the viewer). Closing twice does
        nothing."""
        if self._sock is not None:
            if self._session is not None and not self._lost:
                self._finish()
            self._sock.close()
            self._sock = None
        if self._session is not None:
            self._session.close()

    def _finish(self) -> None:
        """Ends this side of the link and waits for the hub to end its own."""
        sock = self._sock
        deadline = time.monotonic() + self.reply_timeout
        try:
            sock.shutdown(socket.SHUT_WR)
            while True:
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                sock.settimeout(left)
                try:
                    if not sock.recv(4096):
                        return
                except socket.timeout:
                    break
        except OSError:
            return
        # Nothing is lost: the hub forwards a departed client's messages
        # still. But what runs next may find the session before them.
        warnings.warn("the hub had not forwarded all this link sent within %g s (the viewer is "
                      "slow to take them); it forwards the rest in their turn"
                      % self.reply_timeout, RuntimeWarning, stacklevel=3)

    def __enter__(self) -> "Viewer":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    # The link ------------------------------------------------------------
    def _absolute(self, field: str, on: bool, kind: bytes) -> None:
        self._tell_why_unfollowed()
        now = getattr(self.state, field)
        if now is None:
            raise StateUnknown("%s: the library does not know the %s state since raw bytes "
                               "went out (no message resets it)" % (field, field))
        if now != on:
            self._send(codes.message(kind))

    def _send(self, data: bytes, raw: bool = False) -> None:
        if data != codes.QUIT_MESSAGE:
            self._tell_why_unfollowed()
        self._prepare()
        self._sent(data, raw)
        self._write(data)
        if self._filming is not None and not self._filming.busy and not self._proving \
                and not self.state.ended:
            self._filming.after_message()

    def _ask(self, message: bytes) -> int:
        """Sends a query and returns its reply."""
        due = reply_due(self.state, message)
        if due is False:
            raise ValueError("the viewer would not answer %r here" % (message,))
        self._send(message)
        while self._owed:
            self._read(codes.REPLY_LENGTH, exact=True)
            self._owed -= 1
        try:
            data = self._read(codes.REPLY_LENGTH, exact=True)
        except NoReply:
            if due:
                self._owed += 1
            raise
        return codes.decode_reply(data)

    def _sent(self, data: bytes, raw: bool = False) -> None:
        """Follows bytes about to go out. Before the write, not after: through
        a hub, the watch can show them forwarded before the write returns,
        and the follower must find them here to count them once."""
        with self._lock:
            self._written += len(data)
            if self._watch is not None:
                self._unechoed += data
            elif raw:
                self._state = dataclasses.replace(UNKNOWN, ended=self._state.ended)
            else:
                self._state = follow(self._state, data)

    def _follow_session(self) -> None:
        """The follower thread: takes each event of the hub's watch into the
        state. When the watch breaks off before the viewer ended, the others'
        messages can no longer be seen: the state becomes unknown, as after
        raw bytes, and this link's own messages are followed from there."""
        session = self._watch
        while True:
            try:
                event = session.next()
            except ConnectionLost:
                break
            except ValueError as error:
                # A line it cannot read: what it did to the session is not
                # known, so the following ends here rather than go on wrong.
                with self._lock:
                    self._state = dataclasses.replace(UNKNOWN, ended=session.state.ended)
                    self._unechoed = b""
                    self._watch = None
                    self._untold = ("the library no longer follows the session: %s; the state is "
                                    "unknown now, as after raw bytes (a mode() makes most of it "
                                    "known again), and this call sent nothing" % error)
                return
            with self._lock:
                self._state = session.state
                if event.kind in ("send", "refuse") and event.client == self._me:
                    self._unechoed = self._unechoed[codes.MESSAGE_LENGTH:]
                if event.kind == "refuse" and event.client == self._me \
                        and event.data == codes.QUIT_MESSAGE:
                    self._refused.set()
                if event.kind == "end":
                    self._unechoed = b""
                    self._watch = None
                    return
        with self._lock:
            if self._watch is not None:
                self._state = dataclasses.replace(UNKNOWN, ended=session.state.ended)
                self._unechoed = b""
                self._watch = None

    def _tell_why_unfollowed(self) -> None:
        """Raises StateUnknown, once, with the reason the following ended."""
        with self._lock:
            told, self._untold = self._untold, None
        if told:
            raise StateUnknown(told)

    def _link(self) -> socket.socket:
        if self._lost:
            raise ConnectionLost("the viewer has closed the link")
        if self._sock is None:
            raise ValueError("the link is closed (close() was called)")
        return self._sock

    def _prepare(self) -> None:
        """Before a message: notices a link the peer has closed, and drops
        late replies that are already there."""
        sock = self._link()
        sock.settimeout(0.0)
        try:
            while True:
                data = sock.recv(4096)
                if not data:
                    self._lost = True
                    raise ConnectionLost("the viewer has closed the link")
                dropped = len(data) // codes.REPLY_LENGTH
                self._owed = max(self._owed - dropped, 0)
        except (BlockingIOError, socket.timeout):
            pass
        except OSError as error:
            self._lost = True
            raise ConnectionLost("the link to the viewer broke: %s" % error) from None
        finally:
            sock.settimeout(None)

    def _write(self, data: bytes) -> None:
        try:
            self._link().sendall(data)
        except OSError as error:
            self._lost = True
            raise ConnectionLost("the link to the viewer broke: %s" % error) from None

    def _read(self, count: int, exact: bool) -> bytes:
        """`count` bytes within reply_timeout. Exact: NoReply when they do
        not all come; otherwise whatever came by then."""
        sock = self._link()
        deadline = time.monotonic() + self.reply_timeout
        data = b""
        try:
            while len(data) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise socket.timeout()
                sock.settimeout(left)
                piece = sock.recv(count - len(data))
                if not piece:
                    self._lost = True
                    if not exact:
                        return data
                    raise ConnectionLost("the viewer closed the link before its reply")
                data += piece
        except socket.timeout:
            if exact:
                # As plasticarium-remote says it.
                why = ("another client of the hub may have changed the mode since this one "
                       "joined" if self._session is not None
                       else "the viewer answers only its first client; is a session's hub in "
                       "front of it?")
                raise NoReply("no reply within %g s (%s)" % (self.reply_timeout, why)) from None
        except OSError as error:
            self._lost = True
            raise ConnectionLost("the link to the viewer broke: %s" % error) from None
        finally:
            if self._sock is not None:
                self._sock.settimeout(None)
        return data


class _Filming:
    """The ``with`` block of ``Viewer.film``: the film's frames follow the
    Viewer's messages."""

    def __init__(self, viewer: Viewer, path: str, fps: Optional[int]) -> None:
        self.viewer = viewer
        self.path = path
        self.fps = fps
        self.film: Optional[Film] = None
        # True while the film's own queries go out: they take no frame.
        self.busy = False

    @property
    def frames(self) -> int:
        """The frames taken so far (all of them once the block has ended)."""
        return self.film.frames if self.film else 0

    def after_message(self) -> None:
        self.busy = True
        try:
            self.viewer.drawn()
            self.film.frame()
        finally:
            self.busy = False

    def __enter__(self) -> "_Filming":
        if self.viewer._filming is not None:
            raise ValueError("a film is being made already")
        self.busy = True
        try:
            self.viewer.drawn()
        finally:
            self.busy = False
        self.film = Film(self.path, self.fps)
        self.viewer._filming = self
        return self

    def __exit__(self, kind, *exc) -> None:
        self.viewer._filming = None
        if kind is not None:
            self.film.abandon()
            return
        self.busy = True
        try:
            self.viewer.drawn()
        finally:
            self.busy = False
        self.film.end()


def connect(host: str = "127.0.0.1", port: int = codes.PORT, timeout: float = 10.0,
            reply_timeout: float = 2.0, watch_port: Optional[int] = None) -> Viewer:
    """Connects to the viewer at host:port, or to the session hub
    (plasticarium-hub) in front of it (on 55555 in a launched session, on
    55556 when started by hand), trying again until `timeout` seconds have
    passed, since either may still be starting. Raises ConnectionError when
    no connection came in time.

    It also looks for a hub's watch, `watch_port` (default:
    ``codes.watch_port_for(port)``, 55557 for both; 0: do not look). When a
    hub answers there, the state starts as the session's and follows every
    client's messages; otherwise it starts as a fresh viewer's."""
    deadline = time.monotonic() + timeout
    while True:
        left = deadline - time.monotonic()
        try:
            sock = open_stream(host, port, max(left, 0.05))
            break
        except OSError as error:
            if time.monotonic() + 0.05 >= deadline:
                raise ConnectionError("no viewer at %s:%d within %g s: %s"
                                      % (host, port, timeout, error)) from None
            time.sleep(0.05)
    sock.settimeout(None)
    # Each message is one write; Nagle must not hold a query back behind
    # the message before it.
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    if watch_port is None:
        watch_port = codes.watch_port_for(port)
    session = None
    if watch_port:
        try:
            session = _session_of(sock, host, watch_port, deadline)
        except BaseException:
            sock.close()
            raise
    return Viewer(sock, reply_timeout, session)


def _session_of(sock: socket.socket, host: str, port: int, deadline: float) -> Optional[Watch]:
    """The hub's watch at host:port, read until it has told the number of
    the client link `sock`; None when nothing there is a hub's watch."""
    try:
        # A hub that took the client link listens for watchers already:
        # one try, and a short wait for the greeting.
        session = open_watch(host, port, min(max(deadline - time.monotonic(), 0.5), 2.0),
                             retry=False)
    except ConnectionError:
        return None
    local = peer_name(sock.getsockname())
    try:
        while local not in session.clients.values():
            left = deadline - time.monotonic()
            if left <= 0 or session.next(left) is None:
                raise ConnectionError("the hub at %s:%d did not tell of this client within "
                                      "the connect timeout" % (host, port))
    except BaseException:
        session.close()
        raise
    return session
