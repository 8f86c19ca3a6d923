"""An X display to run the programs on: an Xvfb of our own, or one given.

The Xvfb listens only on its abstract socket, which belongs to the network
namespace it runs in, so servers in different namespaces never meet; it does
not reset when its last client leaves, since a client that connects during a
reset is refused. With `window_manager=True` openbox runs on it (or the
manager named: "openbox", "icewm"), and the display is handed out only once
the manager really manages new windows.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from .picture import Image
from .waiting import wait_until

XVFB_SCREEN = "1024x768x24"

# The window managers a display can run, by name: the command that starts
# each on its own (no session manager, no helpers).
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "icewm": ["icewm"],
}


def dying_with_caller(argv):
    """`argv` started so that it gets SIGTERM when the thread that starts it
    ends (setpriv --pdeathsig): a harness killed by a timeout leaves no Xvfb
    or viewer behind. Start long-lived programs from the main thread."""
    if shutil.which("setpriv"):
        return ["setpriv", "--pdeathsig", "TERM"] + list(argv)
    return list(argv)


def start_xvfb(screen=XVFB_SCREEN, stderr=subprocess.DEVNULL):
    """Starts Xvfb on a display number nobody uses.

    Returns (process, ":N"), or (process, None) when the server did not come
    up (the process has then ended).
    """
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        dying_with_caller(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                           "-nolisten", "tcp", "-nolisten", "unix", "-noreset",
                           "+extension", "GLX"]),
        pass_fds=(write_end,), stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL, stderr=stderr)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                server.wait()
                return server, None
            number += chunk
    return server, ":" + number.decode().strip()


def stop_process(process, grace=5):
    """Ends a child of ours, also when it is stopped; harmless when it has ended."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.send_signal(signal.SIGCONT)
        process.wait(grace)
    except (subprocess.TimeoutExpired, ProcessLookupError):
        process.kill()
        process.wait()


class Display:
    """An X display: a fresh Xvfb (the default) or an existing one by name.

    `screen_size` is Xvfb's screen ("1024x768x24"); `window_manager` runs
    openbox on the display (True), or the manager of WINDOW_MANAGERS that it
    names, with `window_manager_args` added to its command line (openbox's
    "--config-file", say); `name` (":0") uses a display that is already
    there and starts nothing. `software_gl` makes the programs started on
    it draw with Mesa's software renderer, as they must on an Xvfb, which
    has no graphics card; a desktop's display passes False, so that they
    use its card.
    """

    def __init__(self, window_manager=False, screen_size=XVFB_SCREEN, name=None,
                 window_manager_args=(), software_gl=True):
        self.software_gl = software_gl
        self.server = None
        self.server_log = None
        self.window_manager = None
        if name is None:
            name = self._start_server(screen_size)
        self.name = name
        self.env = dict(os.environ, DISPLAY=self.name)
        if window_manager:
            manager = "openbox" if window_manager is True else window_manager
            try:
                self._start_window_manager(WINDOW_MANAGERS[manager] + list(window_manager_args))
            except BaseException:
                # Nobody gets this display to close: stop what it started.
                self.close()
                raise

    def _start_server(self, screen_size):
        # Under heavy load a server now and then dies while it picks its
        # display number: try again a few times before giving up.
        self.server_log = tempfile.TemporaryFile()
        for attempt in range(3):
            self.server_log.seek(0)
            self.server_log.truncate()
            self.server, name = start_xvfb(screen_size, stderr=self.server_log)
            if name:
                return name
            time.sleep(0.5 * (attempt + 1))
        self.server_log.seek(0)
        raise RuntimeError("Xvfb did not start: %s"
                           % self.server_log.read().decode(errors="replace")[-2000:])

    def _start_window_manager(self, argv):
        self.window_manager = subprocess.Popen(
            dying_with_caller(argv), env=self.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        def taken():
            if "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(
                    ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]):
                return True
            # A manager that ended will never take it.
            if self.window_manager.poll() is not None:
                raise AssertionError("%s did not take the display: it ended with status %d"
                                     % (argv[0], self.window_manager.returncode))
            return False
        wait_until(taken, 30, "%s did not take the display" % argv[0])
        # openbox announces itself before it is ready to take windows; a
        # window mapped in between is never managed. A probe window that
        # gets into the client list shows that a manager is ready; one left
        # out was mapped too early, so a new probe tries again.
        def clients():
            return self.run(["xprop", "-root", "_NET_CLIENT_LIST"]).count("0x")
        deadline = time.monotonic() + 45
        while True:
            probe = subprocess.Popen(["xlogo", "-geometry", "10x10+700+500"], env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_until(lambda: clients() > 0, 5, "")
                break
            except AssertionError:
                if time.monotonic() > deadline:
                    raise AssertionError("%s never managed a window" % argv[0])
            finally:
                probe.kill()
                probe.wait()
        wait_until(lambda: clients() == 0, 30, "%s kept the probe window" % argv[0])

    # X clients -------------------------------------------------------------
    def run(self, argv, check=False):
        """Runs an X client (xprop, xwininfo, xdotool ...) here; its output."""
        done = subprocess.run(argv, env=self.env, capture_output=True, text=True,
                              timeout=30)
        if check and done.returncode != 0:
            raise RuntimeError("%s failed: %s" % (argv[0], done.stderr))
        return done.stdout

    # The pointer -------------------------------------------------------------
    def pointer(self):
        """(x, y) of the pointer on the screen."""
        fields = dict(line.split("=", 1) for line in
                      self.run(["xdotool", "getmouselocation", "--shell"], check=True).split())
        return int(fields["X"]), int(fields["Y"])

    def move_pointer(self, x, y):
        """Puts the pointer at (x, y); returns once the server has it there.
        (xdotool's own wait, --sync, waits for the pointer to leave where it
        was: asked for the place it already has, it waits out its timeout.)"""
        if self.pointer() != (x, y):
            self.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)

    # Windows -----------------------------------------------------------------
    def window_ids(self, title):
        """Ids ("0x...") of the windows named exactly `title`."""
        tree = self.run(["xwininfo", "-root", "-tree"])
        found = []
        for line in tree.splitlines():
            parts = line.strip().split(None, 1)
            if len(parts) == 2 and parts[1].startswith('"%s"' % title):
                found.append(parts[0])
        return found

    def active_window(self):
        """The id ("0x...") of the window the window manager made active,
        or None."""
        said = self.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"])
        match = re.search(r"window id # (0x[0-9a-f]+)", said)
        return match.group(1) if match and int(match.group(1), 16) else None

    def viewable_window(self, title):
        """The id of a mapped window named `title`, or None."""
        for wid in self.window_ids(title):
            if "IsViewable" in self.run(["xwininfo", "-id", wid]):
                return wid
        return None

    def window_geometry(self, title):
        """(x, y, width, height) of the window named `title`, from xwininfo."""
        info = self.run(["xwininfo", "-name", title])
        fields = {}
        for line in info.splitlines():
            if ":" in line:
                key, value = line.split(":", 1)
                fields[key.strip()] = value.strip()
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    # The screen --------------------------------------------------------------
    def screen_dump(self):
        """The whole screen as xwd writes it."""
        return subprocess.run(["xwd", "-root", "-silent"], env=self.env,
                              capture_output=True, timeout=30, check=True).stdout

    def screenshot(self, x=0, y=0, width=None, height=None):
        """The pixels of a region of the screen (all of it by default)."""
        return Image.from_xwd(self.screen_dump(), x, y, width, height)

    def close(self):
        for process in (self.window_manager, self.server):
            stop_process(process)
        if self.server_log:
            self.server_log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
