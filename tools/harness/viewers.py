"""The viewer under test: the Linux build, or the Windows build under wine.

One suite of end-to-end cases runs against either. `viewer_under_test()`
picks the Windows one when PLASTICARIUM_WINDOWS_ZIP names the zip that
scripts/windows packs (the Windows build's CTest sets it), else the Linux
one (PLASTICARIUM_VIEWER). Both give:

- `prepare()` and `clean()`, once per test module (the Windows one unpacks
  the zip and copies the wine prefix into scratch folders there);
- `session(display=None, argv_tail=(), ...)`: a Session of that viewer, as
  harness.Session takes it (workdir, env, window_manager);
- `ready_on(display)`: a context in which what the viewer needs runs on
  the display before it starts (wine's services for the Windows one);
- what differs between the two builds: `windows`, `line_end` (of the
  console), `bind_error` (the number a taken port gives), `placed(frame,
  client)` (whether a window stands at the screen's corner),
  `new_window_event` (the root's event that tells of a window of the
  viewer's), `waiting_for_client(session)` (the viewer, which has said it
  waits, blocked in that wait).
"""

import contextlib
import os
import shutil
import zipfile

from .display import Display
from .program import asleep, system_call
from .session import SHADER_NAMES, VIEWER, Session, scratch_dir
from .wine import WinePrefix

WINDOWS_ZIP = os.environ.get("PLASTICARIUM_WINDOWS_ZIP", "")
WINDOWS_FILES = {"plasticarium.exe", "plasticarium-remote.exe", "README.txt"} | set(SHADER_NAMES)


class NativeViewer:
    windows = False
    line_end = "\n"
    bind_error = 98          # EADDRINUSE
    new_window_event = "CreateNotify"

    def prepare(self):
        if not VIEWER:
            raise RuntimeError("PLASTICARIUM_VIEWER is not set")

    def clean(self):
        pass

    def session(self, argv_tail=(), **options):
        return Session(argv=[VIEWER] + list(argv_tail), **options)

    def ready_on(self, display):
        return contextlib.nullcontext()

    @staticmethod
    def placed(frame, client):
        """The frame (the window less the manager's borders) at (0, 0)."""
        return frame == (0, 0)

    @staticmethod
    def waiting_for_client(session):
        """Its main thread is blocked in accept (x86-64's 43, or accept4's 288)."""
        return asleep(session.program.pid) and system_call(session.program.pid) in (43, 288)


class WineSession(Session):
    """The Windows viewer under wine, in a wine session of its own that ends
    with it (wine's sockets live in its wineserver, which starts here, in the
    caller's network namespace). Its console reads with LF line ends
    (`program.text()` keeps the CR LF it printed); its screenshot is its
    client area, which stands inside a Windows frame."""

    def __init__(self, exe, prefix, display=None, window_manager=False, env=None, **options):
        self.own_display = display is None
        display = display or Display(window_manager=window_manager)
        self.wine = contextlib.ExitStack()
        try:
            self.wine.enter_context(prefix.running(display))
            Session.__init__(self, argv=["wine", exe], env=dict(prefix.env, **(env or {})),
                             display=display, **options)
        except BaseException:
            self.wine.close()
            if self.own_display:
                display.close()
            raise
        # Session.__init__ took the display as given; this session owns it.
        self.own_display, self.owns_its_display = False, self.own_display

    def text(self):
        return Session.text(self).replace("\r\n", "\n")

    def wait_for_text(self, needle, timeout=20):
        Session.wait_for_text(self, needle.replace("\n", "\r\n"), timeout)

    def wait_exit(self, timeout=60):
        return Session.wait_exit(self, timeout)

    def screenshot(self):
        return self.display.screenshot(*self.window_geometry())

    def close(self):
        try:
            Session.close(self)
        finally:
            self.wine.close()
            if self.owns_its_display:
                self.display.close()


class WineViewer:
    """The exes of the Windows zip, unpacked into a scratch folder, run under
    wine in a copy of the build's prefix (PLASTICARIUM_WINEPREFIX)."""

    windows = True
    line_end = "\r\n"
    bind_error = 10048       # WSAEADDRINUSE
    # wine makes hidden windows of its own in every process it starts;
    # a window of the viewer's would be shown.
    new_window_event = "MapNotify"

    def __init__(self, zip_path=WINDOWS_ZIP):
        self.zip_path = zip_path
        # The zip's one folder is named as the zip is, without "-windows.zip".
        self.folder = os.path.basename(zip_path).rsplit("-windows.zip", 1)[0]
        self.scratch = None
        self.prefix = None

    def prepare(self):
        source = os.environ.get("PLASTICARIUM_WINEPREFIX", "")
        if not os.path.isfile(self.zip_path) or not source:
            raise RuntimeError("the Windows zip (%r) and a wine prefix are needed; scripts/test "
                               "makes both" % self.zip_path)
        self.scratch = scratch_dir()
        with zipfile.ZipFile(self.zip_path) as package:
            expected = {self.folder + "/" + name for name in WINDOWS_FILES}
            missing = expected - set(package.namelist())
            if missing:
                raise RuntimeError("the zip lacks %s" % sorted(missing))
            package.extractall(self.scratch)
        self.prefix = WinePrefix(source)

    def clean(self):
        if self.prefix:
            self.prefix.remove()
        if self.scratch:
            shutil.rmtree(self.scratch, ignore_errors=True)

    @property
    def env(self):
        return self.prefix.env

    def exe(self, name):
        return os.path.join(self.scratch, self.folder, name)

    def session(self, argv_tail=(), **options):
        if argv_tail:
            raise ValueError("the Windows viewer takes no toolkit options")
        return WineSession(self.exe("plasticarium.exe"), self.prefix, **options)

    def ready_on(self, display):
        """wine's session on `display`, its own windows made, for a test
        that counts the viewer's."""
        return self.prefix.running(display)

    @staticmethod
    def waiting_for_client(session):
        """A Windows call that blocks (its accept) waits for wine's server to
        answer: the main thread then sleeps in a read of the server's pipe."""
        return asleep(session.program.pid) and system_call(session.program.pid) == 0

    @staticmethod
    def placed(frame, client):
        """SetWindowPos puts the Windows window, frame and all, at (0, 0):
        the client area lies inside a Windows frame of wine's metrics there,
        whatever the manager (whose own frame wine fits around it)."""
        return 0 <= client[0] <= 16 and 0 <= client[1] <= 48


def viewer_under_test():
    return WineViewer() if WINDOWS_ZIP else NativeViewer()
