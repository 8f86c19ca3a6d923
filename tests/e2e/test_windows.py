"""The Windows viewer and client, end to end under wine on Xvfb.

What is tested is what a Windows user gets: the zip that scripts/windows
packs, unpacked into a scratch folder. Its exes run under wine in a prefix of
this run's own (a copy of the build's), whose wineserver starts inside this
test's network namespace: wine's sockets live in the wineserver, so port
55555 is then this test's alone. The Linux viewer and client of the Linux
build meet the Windows ones across the same bytes.

Environment (set by the Windows build's CTest):
    PLASTICARIUM_WINDOWS_ZIP  build-windows/plasticarium-VERSION-windows.zip
    PLASTICARIUM_WINEPREFIX   the wine prefix to copy
    PLASTICARIUM_VIEWER, PLASTICARIUM_REMOTE  the Linux build's programs
"""

import contextlib
import os
import shutil
import subprocess
import unittest
import zipfile

import harness

WINDOWS_ZIP = os.environ.get("PLASTICARIUM_WINDOWS_ZIP", "")
LINUX_VIEWER = os.environ.get("PLASTICARIUM_VIEWER", "")
LINUX_REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")
# The zip's one folder is named as the zip is, without "-windows.zip".
ZIP_FOLDER = os.path.basename(WINDOWS_ZIP).rsplit("-windows.zip", 1)[0] + "/"
ZIP_FILES = {"plasticarium.exe", "plasticarium-remote.exe", "README.txt"} | set(
    harness.SHADER_NAMES)

WAITING = "Waiting for a client to connect...\n"
CONNECTED = "Client Connected!\n"
# The typical exchange as plasticarium-remote commands, and what it prints.
EXCHANGE = ["mode surface", "select 5 z", "value 520", "select 5 z", "quit"]
EXCHANGE_OUTPUT = "499\n519\n"

wine_env = {}
scratch = None


windows_viewer_exe = None
windows_remote_exe = None


def setUpModule():
    global scratch, windows_viewer_exe, windows_remote_exe
    missing = [path for path in (WINDOWS_ZIP, LINUX_VIEWER, LINUX_REMOTE)
               if not os.path.isfile(path)]
    if missing or not os.environ.get("PLASTICARIUM_WINEPREFIX"):
        raise RuntimeError("the Windows zip and the Linux build are needed (missing: %s); "
                           "scripts/test makes both" % ", ".join(missing or ["a wine prefix"]))
    scratch = harness.scratch_dir()
    with zipfile.ZipFile(WINDOWS_ZIP) as package:
        names = set(package.namelist())
        expected = {ZIP_FOLDER + name for name in ZIP_FILES}
        if not expected <= names:
            raise RuntimeError("the zip lacks %s" % sorted(expected - names))
        package.extractall(scratch)
    windows_viewer_exe = os.path.join(scratch, ZIP_FOLDER, "plasticarium.exe")
    windows_remote_exe = os.path.join(scratch, ZIP_FOLDER, "plasticarium-remote.exe")
    prefix = os.path.join(scratch, "wine-prefix")
    shutil.copytree(os.environ["PLASTICARIUM_WINEPREFIX"], prefix, symlinks=True)
    wine_env.update(WINEPREFIX=prefix, WINEDEBUG="-all")


def tearDownModule():
    if scratch:
        shutil.rmtree(scratch, ignore_errors=True)


@contextlib.contextmanager
def wine_on(display):
    """wine ready on `display`, and every wine process gone afterwards.

    The first program of a wine session starts wine's own services (and its
    desktop process, on that program's display), which inherit its console
    and outlive it: a trivial program with no console of ours starts them
    first. The wineserver, where wine keeps its sockets, starts here too,
    inside this test's network namespace.
    """
    env = dict(display.env, **wine_env)
    subprocess.run(["wine", "cmd", "/c", "exit"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120,
                   check=True)
    try:
        yield
    finally:
        subprocess.run(["wineserver", "-k"], env=env)
        subprocess.run(["wineserver", "-w"], env=env)


def unix_lines(text):
    """Console text with Windows line ends (CR LF) read as LF."""
    return text.replace("\r\n", "\n")


def windows_viewer(display, **options):
    """A Session of the Windows viewer under wine on `display` (see wine_on)."""
    return harness.Session(argv=["wine", windows_viewer_exe], env=wine_env, display=display,
                           **options)


def run_windows_remote(args, timeout=120):
    return subprocess.run(["wine", windows_remote_exe] + args, capture_output=True, text=True,
                          timeout=timeout, env=dict(os.environ, **wine_env))


def run_linux_remote(args, timeout=120):
    return subprocess.run([LINUX_REMOTE] + args, capture_output=True, text=True,
                          timeout=timeout)


def frame_extents(display, window_id):
    """(left, right, top, bottom) of the frame the window manager drew."""
    line = display.run(["xprop", "-id", window_id, "_NET_FRAME_EXTENTS"])
    return tuple(int(value) for value in line.split("=", 1)[1].split(","))


def client_area(session):
    """The picture of the viewer's 600 x 360 client area, wherever it stands."""
    x, y, width, height = session.window_geometry()
    return session.display.screenshot(x, y, width, height)


def managed_windows(display):
    line = display.run(["xprop", "-root", "_NET_CLIENT_LIST"])
    return line.count("0x")


class WindowsViewerTest(unittest.TestCase):
    def test_waits_then_shows_its_window_at_the_corner_above_others(self):
        with harness.Display(window_manager=True) as d, wine_on(d), windows_viewer(d) as s:
            s.wait_for_text("Waiting")
            s.settle(1.0)
            self.assertEqual(unix_lines(s.text()), WAITING)
            # Windows programs end their console lines with CR LF.
            self.assertTrue(s.text().endswith("\r\n"))
            self.assertEqual(s.window_ids(), [])

            s.connect()
            self.assertEqual(len(s.window_ids()), 1)
            x, y, width, height = s.window_geometry()
            self.assertEqual((width, height), (600, 360))
            # SetWindowPos puts the Windows window, frame and all, at (0, 0):
            # the client area lies inside a Windows frame there (wine's
            # metrics), and the window manager's frame around it is on screen.
            left, _, top, _ = frame_extents(d, s.window_ids()[0])
            self.assertTrue(0 <= x - left and x <= 16 and 0 <= y - top and y <= 48,
                            "client area at (%d, %d), frame extents %d, %d" % (x, y, left, top))

            # An ordinary window mapped over it later stays below it.
            before = client_area(s)
            self.assertFalse(before.blank())
            other = subprocess.Popen(["xlogo", "-geometry", "600x360+0+0"], env=d.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                harness.wait_until(lambda: managed_windows(d) == 2, 20,
                                   "the ordinary window was not managed")
                s.settle(1.0)
                overlap = client_area(s)
            finally:
                other.kill()
                other.wait()
            # xlogo paints the overlap white; the viewer's frames stay alike.
            self.assertLess(overlap.count(lambda c: min(c) > 200), 600 * 360 // 10)
            self.assertLess(overlap.difference(before), 600 * 360 // 100)

    def test_typical_exchange_picture_and_quit(self):
        with harness.Display() as d, wine_on(d), windows_viewer(d) as s:
            s.connect()
            s.send(bytes([0x30, 0x33, 0x30, 0x30]))
            s.send(bytes([0x53, 0x30, 0x35, 0x32]))
            self.assertEqual(s.reply(), bytes([0x34, 0x39, 0x39]))
            s.send(bytes([0x36, 0x35, 0x32, 0x30]))
            s.send(bytes([0x53, 0x30, 0x35, 0x32]))
            self.assertEqual(s.reply(), bytes([0x35, 0x31, 0x39]))
            s.settle(0.5)
            patch = client_area(s)
            # The patch is drawn in red, its net overlaid.
            self.assertGreater(patch.count(lambda c: c[0] > 120 and c[1] < 90 and c[2] < 90),
                               500)
            s.send(b"Q000")
            self.assertEqual(s.wait_exit(), 0)
            self.assertTrue(harness.end_of_stream(s.client))
            # The console holds the viewer's own messages and nothing of the
            # toolkit's or wine's.
            self.assertEqual(unix_lines(s.text()), WAITING + CONNECTED)

    def test_escape_ends_it_as_the_quit_message_does(self):
        with harness.Display() as d, wine_on(d), windows_viewer(d) as s:
            s.connect()
            x, y, _, _ = s.window_geometry()
            d.run(["xdotool", "mousemove", str(x + 300), str(y + 180)], check=True)
            d.run(["xdotool", "key", "Escape"], check=True)
            self.assertEqual(s.wait_exit(), 0)
            self.assertTrue(harness.end_of_stream(s.client))

    def test_port_already_held(self):
        with harness.holding_port(), harness.Display() as d, wine_on(d), \
                windows_viewer(d) as s:
            self.assertEqual(s.wait_exit(60), 1)
            self.assertEqual(unix_lines(s.text()), "Bind failed: 10048.\n")
            self.assertEqual(s.window_ids(), [])

    def test_missing_shader_file_is_named(self):
        workdir = harness.scratch_dir()
        try:
            harness.copy_shaders(workdir)
            os.remove(os.path.join(workdir, "barrtwist.vert"))
            with harness.Display() as d, wine_on(d), windows_viewer(d, workdir=workdir) as s:
                s.connect(wait_window=False)
                self.assertEqual(s.wait_exit(60), 1)
                self.assertTrue(harness.end_of_stream(s.client))
                self.assertEqual(unix_lines(s.text()),
                                 WAITING + CONNECTED + 'Cannot read shader file "barrtwist.vert".\n')
        finally:
            shutil.rmtree(workdir, ignore_errors=True)


    def test_started_from_another_folder_it_reads_the_shaders_beside_it(self):
        # The unpacked zip's folder holds the shaders; the working directory
        # holds none, as when started by a shortcut or from a console
        # elsewhere.
        elsewhere = harness.scratch_dir()
        try:
            with harness.Display() as d, wine_on(d), \
                    windows_viewer(d, workdir=elsewhere) as s:
                s.connect()
                s.send(b"0300S052")
                self.assertEqual(s.reply(), b"499")
                s.send(b"Q000")
                self.assertEqual(s.wait_exit(60), 0)
        finally:
            shutil.rmtree(elsewhere, ignore_errors=True)


class AcrossSystemsTest(unittest.TestCase):
    """The protocol is the same bytes: either client drives either viewer."""

    def test_windows_client_drives_linux_viewer(self):
        with harness.Display() as d, wine_on(d), harness.Session(argv=[LINUX_VIEWER],
                                                                 display=d) as viewer:
            viewer.wait_for_text("Waiting")
            done = run_windows_remote(EXCHANGE)
            self.assertEqual((done.returncode, unix_lines(done.stdout), done.stderr),
                             (0, EXCHANGE_OUTPUT, ""))
            self.assertEqual(viewer.wait_exit(), 0)

    def test_linux_client_drives_windows_viewer(self):
        with harness.Display() as d, wine_on(d), windows_viewer(d) as viewer:
            viewer.wait_for_text("Waiting")
            done = run_linux_remote(["--connect-timeout", "20"] + EXCHANGE)
            self.assertEqual((done.returncode, done.stdout, done.stderr),
                             (0, EXCHANGE_OUTPUT, ""))
            self.assertEqual(viewer.wait_exit(60), 0)

    def test_windows_client_drives_windows_viewer(self):
        with harness.Display() as d, wine_on(d), windows_viewer(d) as viewer:
            viewer.wait_for_text("Waiting")
            done = run_windows_remote(EXCHANGE)
            self.assertEqual((done.returncode, unix_lines(done.stdout)), (0, EXCHANGE_OUTPUT))
            self.assertEqual(viewer.wait_exit(60), 0)

    def test_windows_client_exit_statuses(self):
        # Nothing listens, so the connection is refused until the timeout
        # (status 1); a bad script is refused before connecting (status 2).
        cases = [
            ("no viewer", ["--connect-timeout", "1", "mode surface"], 1, "could not connect"),
            ("bad script", ["mode seven"], 2, "line 1: mode seven"),
        ]
        with harness.Display() as d, wine_on(d):
            for label, args, status, said in cases:
                with self.subTest(label):
                    done = run_windows_remote(args)
                    self.assertEqual(done.returncode, status, done.stderr)
                    self.assertIn(said, done.stderr)


if __name__ == "__main__":
    unittest.main()
