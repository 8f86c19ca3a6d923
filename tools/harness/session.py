"""One run of the viewer (or a program in its place) on a display, with a
TCP client on its control port."""

import os
import shutil
import socket
import subprocess
import tempfile

from .display import Display
from .link import REPLY_LENGTH, codes, connect_client, receive_exactly
from .program import Program
from .waiting import steady, wait_until

WINDOW_WIDTH = 600
WINDOW_HEIGHT = 360
TITLE = "Plasticarium"
WAITING = "Waiting for a client to connect..."
CONNECTED = "Client Connected!"
# A program of the Python library's for `python3 -c`, to prove an installed
# copy: point 5 of the patch raised in z and read back, then quit. It prints
# LIBRARY_REPLIES, one a line, then the file it imported the library from.
LIBRARY_SESSION = """import plasticarium
with plasticarium.connect(timeout=60, reply_timeout=30) as viewer:
    viewer.mode("surface")
    print(viewer.select(5, "z"))
    viewer.value(520)
    print(viewer.select(5, "z"))
    viewer.quit()
print(plasticarium.__file__)
"""
LIBRARY_REPLIES = ["499", "519"]

VIEWER = os.environ.get("PLASTICARIUM_VIEWER", "")
SHADER_NAMES = ("ffd.vert", "barrtaper.vert", "barrtwist.vert", "barrbend.vert",
                "fragment.frag")


def shader_dir(viewer=None):
    """The folder the viewer's shaders are taken from: PLASTICARIUM_SHADERS,
    or the viewer's own folder."""
    return (os.environ.get("PLASTICARIUM_SHADERS")
            or os.path.dirname(os.path.abspath(viewer or VIEWER)))


def copy_shaders(target):
    """Copies the five shader files into `target` (for tests that break one)."""
    for name in SHADER_NAMES:
        shutil.copy(os.path.join(shader_dir(), name), os.path.join(target, name))


def window_size(argv):
    """The viewer's window size that a command line gives it: --size WxH
    (or --size=WxH), else 600 x 360."""
    size = None
    for at, word in enumerate(argv):
        if word == "--size" and at + 1 < len(argv):
            size = argv[at + 1]
        elif word.startswith("--size="):
            size = word[len("--size="):]
    if size and "x" in size:
        width, height = size.split("x", 1)
        if width.isdigit() and height.isdigit():
            return int(width), int(height)
    return WINDOW_WIDTH, WINDOW_HEIGHT


def scratch_dir():
    """A temporary folder, removed by the caller with shutil.rmtree."""
    return tempfile.mkdtemp(prefix="plasticarium-")


class ShaderFolder:
    """A scratch folder holding a copy of the five shader files, for tests
    that break one: run the viewer there with Session(workdir=folder.path).
    `reset()` puts all five back as they came; `remove()` deletes the folder,
    whatever a test left in it (a file of mode 000, a folder for a file)."""

    def __init__(self):
        self.path = scratch_dir()
        self.reset()

    def file(self, name):
        return os.path.join(self.path, name)

    def read(self, name):
        """The file's text with its line ends as they are."""
        with open(self.file(name), newline="") as source:
            return source.read()

    def write(self, name, text):
        with open(self.file(name), "w", newline="") as source:
            source.write(text)

    def reset(self):
        for name in SHADER_NAMES:
            path = self.file(name)
            if os.path.isdir(path):
                shutil.rmtree(path)
            elif os.path.isfile(path):
                os.chmod(path, 0o644)
        copy_shaders(self.path)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def viewer_env(display, extra=None):
    """The environment of a program on `display`: Mesa's software renderer
    unless the display says otherwise (an Xvfb has no graphics card), and no
    leak report from the sanitizer, since the leaks it would find in the
    viewer are Mesa's and the toolkit's."""
    env = dict(display.env if display else os.environ)
    if display is None or display.software_gl:
        env.setdefault("LIBGL_ALWAYS_SOFTWARE", "1")
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    env.update(extra or {})
    return env


def sanitizer_report(text):
    """The sanitizer's lines in the console text, or '' when there are none."""
    marks = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer",
             "SUMMARY: UndefinedBehaviorSanitizer")
    return "\n".join(line for line in text.splitlines() if any(m in line for m in marks))


class Session:
    """The viewer on a display of its own (or on `display`), in `workdir`.

    `argv` is the program to run (default: [PLASTICARIUM_VIEWER]); give
    ["wine", "plasticarium.exe"] or ["valgrind", ..., viewer] to run it
    another way. `env` is put over the display's environment; `title` is the
    name of the window it opens; `echo` prints its console lines with that
    prefix as they come.
    """

    def __init__(self, workdir=None, env=None, window_manager=False, display=None,
                 argv=None, title=TITLE, echo=None):
        if not argv and not VIEWER:
            raise RuntimeError("PLASTICARIUM_VIEWER is not set")
        argv = list(argv or [VIEWER])
        # The window's size, from the command line's --size.
        self.size = window_size(argv)
        self.own_display = display is None
        self.display = display or Display(window_manager=window_manager)
        self.title = title
        self.workdir = workdir or shader_dir(argv[-1] if argv[-1].startswith("/") else None)
        self.client = None
        try:
            self.program = Program(argv, cwd=self.workdir,
                                   env=viewer_env(self.display, env), echo=echo)
        except BaseException:
            if self.own_display:
                self.display.close()
            raise
        self.process = self.program.process

    # The console ---------------------------------------------------------
    def text(self):
        """Everything the viewer has printed so far."""
        return self.program.text()

    def text_after_connect(self):
        """What the viewer printed after it took its client, with Windows
        line ends (CR LF) read as LF; None while no client was taken."""
        text = self.text().replace("\r\n", "\n")
        marker = CONNECTED + "\n"
        return text.split(marker, 1)[1] if marker in text else None

    def wait_for_text(self, needle, timeout=20):
        """Waits until the console shows `needle`; fails on timeout."""
        self.program.wait_for_text(needle, timeout)

    # The control link ----------------------------------------------------
    def connect(self, timeout=20, wait_window=True):
        """Connects the client; by default also waits until the window is up."""
        self.wait_for_text(WAITING, timeout)
        self.client = connect_client(timeout, alive=self.alive)
        if wait_window:
            self.wait_for_window(timeout)
        return self.client

    def send(self, data):
        """Sends the bytes in one write."""
        self.client.sendall(data)

    def reply(self, timeout=10):
        """The next three-byte reply, or None when none comes in time."""
        return receive_exactly(self.client, REPLY_LENGTH, timeout)

    def no_reply(self, wait=1.0):
        """True when nothing at all arrives within `wait` seconds."""
        self.client.settimeout(wait)
        try:
            data = self.client.recv(16)
        except socket.timeout:
            return True
        finally:
            self.client.settimeout(None)
        return data == b""

    def frame_on_screen(self, query=codes.QUERY_MESSAGE, timeout=10):
        """Returns once a frame of the state after every handled message has
        reached the X server, so a screenshot shows it.

        Each pass of the viewer's loop draws a frame, then takes at most one
        message. Call this once a reply has shown that the messages before it
        are handled: it sends `query` twice, each once the reply before it has
        come. The first is taken in a later pass, after a frame of that state;
        the second in a pass later still, whose event handling has flushed the
        frame before to the server. `query` must be answered in the mode at
        hand and leave the state as it found it when sent twice (S000 in the
        taper and bend modes, any selection in the surface and lattice modes).
        Raises AssertionError when a reply does not come.
        """
        for _ in range(2):
            self.send(query)
            if self.reply(timeout) is None:
                raise AssertionError("no reply to %r" % query)

    def wait_passes(self, redraws=2, timeout=20):
        """Returns once the viewer's loop has come round since the call, for
        a test with no client to ask (frame_on_screen's way): a window is
        laid over the viewer's and taken away again, and the viewer draws the
        place anew, `redraws` times. Each pass of the loop draws, handles its
        events, then polls its link: after two redraws a whole poll of the
        link has run since the call. Fails when the viewer does not draw."""
        x, y, width, height = self.window_geometry()
        for _ in range(redraws):
            # What it shows now, once the messages it still works off change
            # nothing more.
            before = steady(self.screenshot, timeout, "the viewer's picture never settled")
            cover = subprocess.Popen(
                ["xlogo", "-geometry", "%dx%d+%d+%d" % (width, height, x, y), "-bg", "white"],
                env=self.display.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_until(lambda: self.screenshot().difference(before) > width * height // 4,
                           timeout, "the window laid over the viewer's never showed")
            finally:
                cover.kill()
                cover.wait()
            wait_until(lambda: self.screenshot().difference(before) < 200, timeout,
                       "the viewer did not draw again where the window over it was")

    # The window and the process ------------------------------------------
    def window_ids(self, title=None):
        """Ids of the windows named exactly `title` (default: the viewer's)."""
        return self.display.window_ids(title or self.title)

    def wait_for_window(self, timeout=20):
        """Waits until the window is mapped and has drawn; returns its id."""
        def mapped():
            wid = self.display.viewable_window(self.title)
            if wid is None:
                self._fail_if_exited()
            return wid
        try:
            return wait_until(mapped, timeout, "the viewer's window did not appear")
        except AssertionError:
            raise AssertionError("the viewer's window did not appear; console %r; windows:\n%s"
                                 % (self.text(), self.display.run(["xwininfo", "-root", "-tree"])))

    def window_geometry(self):
        """(x, y, width, height) of the viewer's window, from xwininfo."""
        return self.display.window_geometry(self.title)

    def screenshot(self):
        """The picture of the window, which stands at (0, 0): 600 x 360, or
        the size its --size gave."""
        return self.display.screenshot(0, 0, *self.size)

    def press_key(self, key):
        """Types `key` (an xdotool name: "Escape", "q") into the viewer's
        window, with the pointer over its middle: where the keyboard goes on
        a display with no window manager."""
        x, y, width, height = self.window_geometry()
        self.display.move_pointer(x + width // 2, y + height // 2)
        self.display.run(["xdotool", "key", key], check=True)

    def alive(self):
        return self.program.alive()

    def _fail_if_exited(self):
        if not self.alive():
            raise AssertionError("the viewer exited with %s; console: %r"
                                 % (self.process.returncode, self.text()))

    def wait_exit(self, timeout=20):
        """The exit status; fails when the viewer is still running after `timeout`."""
        try:
            return self.program.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the viewer did not exit; console: %r" % self.text())

    def close(self):
        if self.client:
            self.client.close()
        self.program.stop(kill=True)
        if self.own_display:
            self.display.close()
        sanitizer = sanitizer_report(self.text())
        if sanitizer:
            raise AssertionError("sanitizer report from the viewer:\n" + sanitizer)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
