"""Drives the real viewer for the end-to-end tests.

A ``Session`` starts an Xvfb display of its own (optionally with the openbox
window manager), starts the viewer in a working directory that holds the
shaders, connects a TCP client to port 55555 and offers what the tests need:
sending bytes, reading three-digit replies, waiting for the exit status,
reading the console, window queries and screenshots.

The tests run inside a private network namespace (tests/e2e/isolated), so
port 55555 is theirs alone.

Environment:
    PLASTICARIUM_VIEWER   path of the viewer executable (required)
    PLASTICARIUM_SHADERS  folder holding the five shader files (default: the
                          viewer's own folder)

Typical use::

    with Session() as s:
        s.connect()
        s.send(b"0300")
        s.send(b"S052")
        assert s.reply() == b"499"
        shot = s.screenshot()          # the 600 x 360 window area
        s.send(b"Q000")
        assert s.wait_exit() == 0
"""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import sys
import time

# The screen helpers are shared with scripts/run's tour.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "scripts", "lib"))
import screen  # noqa: E402

PORT = 55555
WINDOW_WIDTH = 600
WINDOW_HEIGHT = 360
SCREEN = screen.XVFB_SCREEN

VIEWER = os.environ.get("PLASTICARIUM_VIEWER", "")
SHADER_NAMES = ("ffd.vert", "barrtaper.vert", "barrtwist.vert", "barrbend.vert",
                "fragment.frag")


def shader_dir():
    """The folder the viewer's shaders are taken from."""
    return os.environ.get("PLASTICARIUM_SHADERS") or os.path.dirname(os.path.abspath(VIEWER))


def copy_shaders(target):
    """Copies the five shader files into `target` (for tests that break one)."""
    for name in SHADER_NAMES:
        shutil.copy(os.path.join(shader_dir(), name), os.path.join(target, name))


class Display:
    """An Xvfb server on a free display number, optionally with openbox."""

    def __init__(self, window_manager=False, screen_size=SCREEN):
        # Under heavy load a server now and then dies while it picks its
        # display number: try again a few times before giving up.
        self.server_log = tempfile.TemporaryFile()
        for attempt in range(3):
            name = self._start_server(screen_size)
            if name:
                break
            self.server.wait()
            time.sleep(0.5 * (attempt + 1))
        else:
            self.server_log.seek(0)
            raise RuntimeError("Xvfb did not start: %s"
                               % self.server_log.read().decode(errors="replace")[-2000:])
        self.name = name
        self.env = dict(os.environ, DISPLAY=self.name)
        self.window_manager = None
        if window_manager:
            self.window_manager = subprocess.Popen(
                ["openbox", "--sm-disable"], env=self.env,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_until(lambda: "_NET_SUPPORTING_WM_CHECK" in self.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]), 30,
                "openbox did not take the display")
            self._wait_until_managing()

    def _wait_until_managing(self):
        """Waits until the window manager really manages new windows.

        openbox announces itself before it is ready to take windows; a
        window mapped in between is never managed. A probe window that gets
        into the client list shows that it is ready.
        """
        def clients():
            return self.run(["xprop", "-root", "_NET_CLIENT_LIST"]).count("0x")
        probe = subprocess.Popen(["xlogo", "-geometry", "10x10+700+500"], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_until(lambda: clients() > 0, 30, "openbox never managed a window")
        finally:
            probe.kill()
            probe.wait()
        wait_until(lambda: clients() == 0, 30, "openbox kept the probe window")

    def _start_server(self, screen_size):
        """Starts Xvfb; its display number, or None when it did not come up."""
        self.server_log.seek(0)
        self.server_log.truncate()
        self.server, name = screen.start_xvfb(screen_size, stderr=self.server_log)
        return name

    def run(self, argv, check=False):
        """Runs an X client (xprop, xwininfo, xdotool ...) on this display."""
        done = subprocess.run(argv, env=self.env, capture_output=True, text=True,
                              timeout=30)
        if check and done.returncode != 0:
            raise RuntimeError("%s failed: %s" % (argv[0], done.stderr))
        return done.stdout

    def screenshot(self, x=0, y=0, width=WINDOW_WIDTH, height=WINDOW_HEIGHT):
        """The pixels of a region of the screen, read with xwd."""
        raw = subprocess.run(["xwd", "-root", "-silent"], env=self.env,
                             capture_output=True, timeout=30, check=True).stdout
        return Image.from_xwd(raw, x, y, width, height)

    def close(self):
        for process in (self.window_manager, self.server):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.server_log.close()


class Session:
    """One run of the viewer on a display of its own."""

    def __init__(self, workdir=None, env=None, window_manager=False, display=None,
                 argv=None):
        if not VIEWER:
            raise RuntimeError("PLASTICARIUM_VIEWER is not set")
        self.own_display = display is None
        self.display = display or Display(window_manager=window_manager)
        self.workdir = workdir or shader_dir()
        self.lines = []
        self.output = b""
        self.changed = threading.Condition()
        run_env = dict(self.display.env)
        run_env.setdefault("LIBGL_ALWAYS_SOFTWARE", "1")
        # Mesa's own allocations are not ours to judge in the viewer.
        run_env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        run_env.update(env or {})
        self.process = subprocess.Popen(
            argv or [VIEWER], cwd=self.workdir, env=run_env,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.reader = threading.Thread(target=self._read_output, daemon=True)
        self.reader.start()
        self.client = None

    def _read_output(self):
        while True:
            chunk = self.process.stdout.read1(4096)
            if not chunk:
                break
            with self.changed:
                self.output += chunk
                self.changed.notify_all()
        with self.changed:
            self.changed.notify_all()

    # The console ---------------------------------------------------------
    def text(self):
        """Everything the viewer has printed so far."""
        with self.changed:
            return self.output.decode(errors="replace")

    def wait_for_text(self, needle, timeout=20):
        """Waits until the console shows `needle`; fails on timeout."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while needle.encode() not in self.output:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("no %r on the console; it shows %r"
                                         % (needle, self.output.decode(errors="replace")))
                self.changed.wait(left)

    # The control link ----------------------------------------------------
    def connect(self, timeout=20, wait_window=True):
        """Connects the client; by default also waits until the window is up."""
        self.wait_for_text("Waiting for a client to connect...", timeout)
        self.client = connect_client(timeout)
        if wait_window:
            self.wait_for_window(timeout)
        return self.client

    def send(self, data):
        """Sends the bytes in one write."""
        self.client.sendall(data)

    def reply(self, timeout=10):
        """The next three-byte reply, or None when none comes in time."""
        return receive_exactly(self.client, 3, timeout)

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

    def settle(self, seconds=0.4):
        """Gives the viewer time to work off what was sent and draw frames."""
        time.sleep(seconds)

    # The window and the process ------------------------------------------
    def window_ids(self, title="Plasticarium"):
        """Ids of the windows named exactly `title`."""
        tree = self.display.run(["xwininfo", "-root", "-tree"])
        found = []
        for line in tree.splitlines():
            parts = line.strip().split(None, 1)
            if len(parts) == 2 and parts[1].startswith('"%s"' % title):
                found.append(parts[0])
        return found

    def wait_for_window(self, timeout=20):
        """Waits until the window is mapped and has drawn; returns its id."""
        def mapped():
            for wid in self.window_ids():
                if "IsViewable" in self.display.run(["xwininfo", "-id", wid]):
                    return wid
            self._fail_if_exited()
            return None
        try:
            return wait_until(mapped, timeout, "the viewer's window did not appear")
        except AssertionError:
            raise AssertionError("the viewer's window did not appear; console %r; windows:\n%s"
                                 % (self.text(), self.display.run(["xwininfo", "-root", "-tree"])))

    def window_geometry(self):
        """(x, y, width, height) of the viewer's window, from xwininfo."""
        info = self.display.run(["xwininfo", "-name", "Plasticarium"])
        fields = {}
        for line in info.splitlines():
            if ":" in line:
                key, value = line.split(":", 1)
                fields[key.strip()] = value.strip()
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    def screenshot(self):
        """The 600 x 360 picture of the window, which stands at (0, 0)."""
        return self.display.screenshot()

    def alive(self):
        return self.process.poll() is None

    def _fail_if_exited(self):
        if not self.alive():
            raise AssertionError("the viewer exited with %s; console: %r"
                                 % (self.process.returncode, self.text()))

    def wait_exit(self, timeout=20):
        """The exit status; fails when the viewer is still running after `timeout`."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the viewer did not exit; console: %r" % self.text())

    def close(self):
        if self.client:
            self.client.close()
        if self.alive():
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        self.reader.join(5)
        self.process.stdout.close()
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


def sanitizer_report(text):
    """The sanitizer's lines in the console text, or '' when there are none."""
    marks = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer",
             "SUMMARY: UndefinedBehaviorSanitizer")
    return "\n".join(line for line in text.splitlines() if any(m in line for m in marks))


def connect_client(timeout=20, port=PORT):
    """A TCP client connected to the viewer, retrying until `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            client.connect(("127.0.0.1", port))
            return client
        except OSError:
            client.close()
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


def receive_exactly(client, count, timeout):
    """`count` bytes, or None when they do not all come within `timeout`."""
    data = b""
    deadline = time.monotonic() + timeout
    try:
        while len(data) < count:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            client.settimeout(left)
            chunk = client.recv(count - len(data))
            if not chunk:
                return None
            data += chunk
    except socket.timeout:
        return None
    finally:
        client.settimeout(None)
    return data


def wait_until(predicate, timeout, message, interval=0.05):
    """Polls `predicate` until it gives something true; returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(message)
        time.sleep(interval)


def scratch_dir():
    """A temporary folder, removed by the caller with shutil.rmtree."""
    return tempfile.mkdtemp(prefix="plasticarium-")


class Image:
    """An RGB picture: width, height and rows of (r, g, b) tuples."""

    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self.pixels = pixels  # bytes, 3 per pixel, row by row

    @staticmethod
    def from_xwd(raw, x=0, y=0, width=None, height=None):
        """A region of an xwd screen dump (the whole screen by default)."""
        return Image(*screen.xwd_region(raw, x, y, width, height))

    def crop(self, x, y, width, height):
        rows = []
        for row in range(y, y + height):
            begin = (row * self.width + x) * 3
            rows.append(self.pixels[begin:begin + width * 3])
        return Image(width, height, b"".join(rows))

    def pixel(self, x, y):
        index = (y * self.width + x) * 3
        return tuple(self.pixels[index:index + 3])

    def count(self, predicate):
        """How many pixels satisfy `predicate((r, g, b))`."""
        p = self.pixels
        return sum(1 for i in range(0, len(p), 3) if predicate((p[i], p[i + 1], p[i + 2])))

    def lit(self, threshold=8):
        """How many pixels are not black."""
        return self.count(lambda c: max(c) > threshold)

    def difference(self, other, threshold=24):
        """How many pixels differ by more than `threshold` in some channel."""
        a, b = self.pixels, other.pixels
        changed = 0
        for i in range(0, len(a), 3):
            if (abs(a[i] - b[i]) > threshold or abs(a[i + 1] - b[i + 1]) > threshold
                    or abs(a[i + 2] - b[i + 2]) > threshold):
                changed += 1
        return changed

    def rotated_half_turn(self):
        """The picture turned by 180 degrees."""
        p = self.pixels
        out = bytearray(len(p))
        total = self.width * self.height
        for i in range(total):
            j = total - 1 - i
            out[3 * j:3 * j + 3] = p[3 * i:3 * i + 3]
        return Image(self.width, self.height, bytes(out))

    def save_png(self, path):
        """Writes the picture as an RGB PNG file."""
        with open(path, "wb") as out:
            out.write(screen.png_bytes(self.width, self.height, self.pixels))
