"""Reading the viewer's window back as a PNG file, as the panel's Save
picture does: the window is found by its title, read from the window system
and written through libpng; the file must be, pixel for pixel, what the
screen shows of the window, with or without a window manager's frame around
it.

The Linux build checks its X11 capture against its own viewer. The Windows
build (PLASTICARIUM_CAPTURE_CHECK names an .exe) checks the GDI capture
against its Windows viewer (PLASTICARIUM_WINDOWS_VIEWER), both under wine in
a copy of PLASTICARIUM_WINEPREFIX.
"""

import contextlib
import os
import shutil
import subprocess
import tempfile
import unittest

import harness

CAPTURE = os.environ.get("PLASTICARIUM_CAPTURE_CHECK", "")
UNDER_WINE = CAPTURE.endswith(".exe")
# The client whose picture and film commands read the same window: the
# Windows build's under wine, or the Linux build's.
REMOTE = os.environ.get("PLASTICARIUM_WINDOWS_REMOTE" if UNDER_WINE else "PLASTICARIUM_REMOTE",
                        "")
CONVERT = shutil.which("convert")
# The session's hub of the same build, which takes a joined client's
# pictures itself (the Windows build's takes them through GDI).
HUB_PROGRAM = os.environ.get("PLASTICARIUM_WINDOWS_HUB" if UNDER_WINE else "PLASTICARIUM_HUB", "")


@contextlib.contextmanager
def wine_or_not(display):
    """How programs run on `display`: a function run(argv, path) -> (exit
    status, error text) that names `path` as the program reads it, and the
    environment the viewer gets on top of the display's."""
    if not UNDER_WINE:
        def run(argv, path):
            if any("{}" in word for word in argv):
                argv = [word.replace("{}", path) for word in argv]
            else:
                argv = argv + [path]
            done = subprocess.run(argv, env=display.env, capture_output=True,
                                  text=True, timeout=60)
            return done.returncode, done.stderr
        yield run, None
        return
    prefix = harness.WinePrefix(os.environ["PLASTICARIUM_WINEPREFIX"])
    try:
        def run(argv, path):
            # The path as the program reads it; a "{}" in argv stands for it.
            named = harness.windows_path(path)
            if any("{}" in word for word in argv):
                argv = [word.replace("{}", named) for word in argv]
            else:
                argv = argv + [named]
            done = prefix.run(["wine"] + argv, display, capture_output=True, text=True)
            return done.returncode, done.stderr
        with prefix.running(display):
            yield run, prefix.env
    finally:
        prefix.remove()


def viewer_argv():
    if UNDER_WINE:
        return ["wine", os.environ["PLASTICARIUM_WINDOWS_VIEWER"]]
    return None


@unittest.skipUnless(CAPTURE, "the window capture check is not built")
class CaptureTheViewersWindow(unittest.TestCase):

    def test_the_png_is_the_window_on_the_screen_pixel_for_pixel(self):
        for window_manager in (False, True):
            with self.subTest(window_manager=window_manager), \
                    harness.Display(window_manager=window_manager) as display, \
                    wine_or_not(display) as (run, env), \
                    harness.Session(display=display, argv=viewer_argv(), env=env) as s, \
                    tempfile.TemporaryDirectory() as folder:
                s.connect()
                # A bent shape: lit, coloured and without a mirror symmetry
                # that a flipped or shifted read could hide behind.
                s.send(b"0200")
                s.send(b"6999")
                for _ in range(2):
                    s.send(b"S000")
                    self.assertIsNotNone(s.reply(), "no reply to a query")
                s.frame_on_screen(b"S000")
                path = os.path.join(folder, "viewer.png")
                status, errors = run([CAPTURE, harness.TITLE], path)
                self.assertEqual(status, 0, errors)
                x, y, width, height = s.window_geometry()
                screen = s.display.screenshot(x, y, width, height)
                self.assertGreater(screen.lit(), 1000, "nothing drawn to compare")
                captured = harness.Image.load_png(path)
                self.assertEqual((captured.width, captured.height),
                                 (harness.WINDOW_WIDTH, harness.WINDOW_HEIGHT))
                self.assertTrue(captured == screen, "%d pixels differ from the screen"
                                % captured.difference(screen, threshold=0))

    def test_a_title_no_window_has_is_named_and_writes_nothing(self):
        with harness.Display() as display, wine_or_not(display) as (run, _), \
                tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "viewer.png")
            status, errors = run([CAPTURE, harness.TITLE], path)
            self.assertEqual(status, 1)
            self.assertIn('no window titled "%s"' % harness.TITLE, errors)
            self.assertFalse(os.path.exists(path))


@unittest.skipUnless(CAPTURE and REMOTE and CONVERT,
                     "the capture check, the remote and ImageMagick are needed")
class RemotePicturesOnEitherSystem(unittest.TestCase):
    """The remote's picture and film read the window as the capture does,
    on X11 or through GDI under wine (where no change reports exist: a
    film's frames are the ones taken after each step), and its shape is
    read back through OpenGL on either system."""

    def test_a_picture_and_a_film_of_a_bend_sweep(self):
        with harness.Display() as display, wine_or_not(display) as (run, env), \
                harness.Session(display=display, argv=viewer_argv(), env=env) as s, \
                tempfile.TemporaryDirectory() as folder:
            s.wait_for_text(harness.WAITING)
            status, errors = run([REMOTE, "--connect-timeout", "30", "mode bend", "solid on",
                                  "value 999", "picture {}", "film {}.gif",
                                  "sweep value 50 999 50 0", "film end", "shape {}.obj"],
                                 os.path.join(folder, "bent.png"))
            self.assertEqual(status, 0, errors)
            x, y, width, height = s.window_geometry()
            picture = harness.Image.load_png(os.path.join(folder, "bent.png"))
            self.assertGreater(picture.lit(), 1000)
            # The film ends where the sweep ends: at 999, as the picture was.
            frames = os.path.join(folder, "frames")
            os.mkdir(frames)
            subprocess.run([CONVERT, os.path.join(folder, "bent.png.gif"), "-coalesce",
                            "-define", "png:color-type=2",
                            "PNG24:" + os.path.join(frames, "f-%03d.png")], check=True,
                           timeout=60)
            names = sorted(os.listdir(frames))
            self.assertEqual(len(names), 20)
            shots = [harness.Image.load_png(os.path.join(frames, name)) for name in names]
            for at in range(1, len(shots)):
                self.assertGreater(shots[at].difference(shots[at - 1], 8), 100, at)
            self.assertEqual(picture, s.display.screenshot(x, y, width, height))
            # The bent solid torus, as the viewer's shaders compute it: the
            # toolkit's 100 x 100 vertices.
            with open(os.path.join(folder, "bent.png.obj")) as shape:
                lines = shape.read().splitlines()
            self.assertEqual(sum(line.startswith("v ") for line in lines), 10000)
            self.assertEqual(sum(line.startswith("f ") for line in lines), 20000)


@unittest.skipUnless(CAPTURE and REMOTE and HUB_PROGRAM, "the capture check, the remote and the "
                     "hub are needed")
class HubPicturesOnEitherSystem(unittest.TestCase):
    """The hub takes the picture for a client joined to it, on X11 or
    through GDI under wine, and it is the window as the screen shows it."""

    def test_a_joined_clients_picture_is_the_hubs(self):
        with harness.Display() as display, wine_or_not(display) as (run, env), \
                harness.Session(display=display, argv=viewer_argv(), env=env) as s, \
                tempfile.TemporaryDirectory() as folder:
            s.wait_for_text(harness.WAITING)
            hub = harness.Program((["wine"] if UNDER_WINE else []) + [HUB_PROGRAM],
                                  env=dict(display.env, **(env or {})))
            self.addCleanup(hub.stop)
            hub.wait_for_text("plasticarium-hub ready", 60)
            status, errors = run([REMOTE, "--connect-timeout", "30", "--port",
                                  str(harness.hub.CLIENT_PORT), "mode bend", "solid on",
                                  "value 999", "picture {}"], os.path.join(folder, "bent.png"))
            self.assertEqual(status, 0, errors)
            self.assertRegex(hub.text(), r"watcher \d+'s picture: \d+ bytes of PNG")
            x, y, width, height = s.window_geometry()
            picture = harness.Image.load_png(os.path.join(folder, "bent.png"))
            self.assertGreater(picture.lit(), 1000)
            self.assertEqual(picture, s.display.screenshot(x, y, width, height))


if __name__ == "__main__":
    unittest.main()
