"""Reading the viewer's window back as a PNG file, as the panel's Save
picture does: the window is found by its title, read from the X server and
written through libpng; the file must be, pixel for pixel, what the screen
shows of the window, with or without a window manager's frame around it.
"""

import os
import subprocess
import tempfile
import unittest

import harness

CAPTURE = os.environ.get("PLASTICARIUM_CAPTURE_CHECK")


def capture(display, title, path):
    """Runs the capture program; its exit status and error text."""
    done = subprocess.run([CAPTURE, title, path], env=display.env, capture_output=True,
                          text=True, timeout=60)
    return done.returncode, done.stderr


@unittest.skipUnless(CAPTURE, "the window capture check is not built")
class CaptureTheViewersWindow(unittest.TestCase):

    def test_the_png_is_the_window_on_the_screen_pixel_for_pixel(self):
        for window_manager in (False, True):
            with self.subTest(window_manager=window_manager), \
                    harness.Session(window_manager=window_manager) as s, \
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
                status, errors = capture(s.display, harness.TITLE, path)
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
        display = harness.Display()
        self.addCleanup(display.close)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "viewer.png")
            status, errors = capture(display, harness.TITLE, path)
            self.assertEqual(status, 1)
            self.assertIn('no window titled "%s"' % harness.TITLE, errors)
            self.assertFalse(os.path.exists(path))


if __name__ == "__main__":
    unittest.main()
