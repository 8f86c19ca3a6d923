"""The viewer at any size, end to end: --size sets the window's inside, the
window still stands at the screen's corner, and the panel stands right of
the viewer whatever its size, told by --size or finding the viewer's window
open.
"""

import unittest

import harness

VIEWER = harness.VIEWER
# Room for the largest window and the panel beside it.
SCREEN = "2048x1200x24"
NOWHERE_PORT = "56031"   # a panel placed for a test, with no viewer to find there


class ViewerSizeTest(unittest.TestCase):
    def test_the_window_takes_its_size_at_the_corner(self):
        cases = [([], (600, 360)), (["--size", "1200x720"], (1200, 720)),
                 (["--size=1000x700", "--sleep-when-idle"], (1000, 700)),
                 (["--size", "32x32"], (32, 32))]
        with harness.Display(screen_size=SCREEN) as display:
            for tail, size in cases:
                with self.subTest(argv=tail):
                    with harness.Session(display=display, argv=[VIEWER] + tail) as s:
                        self.assertEqual(s.size, size)
                        s.connect()
                        s.send(b"0300S052")
                        self.assertEqual(s.reply(), b"499")
                        self.assertEqual(s.window_geometry(), (0, 0) + size)
                        s.frame_on_screen(b"S052")
                        picture = s.screenshot()
                        self.assertEqual((picture.width, picture.height), size)
                        # The patch is drawn in the window, whatever its size.
                        self.assertGreater(picture.lit(), size[0] * size[1] // 400)
                        s.send(b"Q000")
                        self.assertEqual(s.wait_exit(), 0)


class PanelBesideTheViewerTest(unittest.TestCase):
    """Without a window manager the panel's window stands where it asks."""

    def panel_x(self, display, args):
        with harness.Panel(display, args=["--port", NOWHERE_PORT] + args) as panel:
            panel.wait_ready()
            return display.window_geometry(harness.PANEL_TITLE)[0]

    def test_told_the_size_it_stands_past_it(self):
        with harness.Display(screen_size=SCREEN) as display:
            for args, x in [([], 616), (["--size", "1200x720"], 1216),
                            (["--size=800x480"], 816)]:
                with self.subTest(args=args):
                    self.assertEqual(self.panel_x(display, args), x)

    def test_untold_it_stands_past_the_viewers_open_window(self):
        with harness.Display(screen_size=SCREEN, window_manager=True) as display:
            for size in ((1000, 600), (1300, 800)):
                with self.subTest(size=size):
                    with harness.Session(display=display,
                                         argv=[VIEWER, "--size", "%dx%d" % size]) as s:
                        s.connect()
                        frame_right = placement_right(s)
                        x = self.panel_x(display, [])
                        self.assertGreaterEqual(x, frame_right)
                        self.assertLess(x, frame_right + 40)
                        s.send(b"Q000")
                        self.assertEqual(s.wait_exit(), 0)


def placement_right(session):
    """The right edge of the viewer's frame: its inside and the manager's
    right border."""
    x, _, width, _ = session.window_geometry()
    wid = session.window_ids()[0]
    extents = session.display.run(["xprop", "-id", wid, "_NET_FRAME_EXTENTS"]).strip()
    right = int(extents.split("=", 1)[1].split(",")[1]) if "=" in extents else 0
    return x + width + right


if __name__ == "__main__":
    unittest.main()
