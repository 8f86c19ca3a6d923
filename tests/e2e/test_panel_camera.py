"""The panel's camera beside the real viewer, for both angles: the kept
camera across a mode change and Backspace on the focused angle, judged by
the viewer's picture and the slider's code. The cube, so that a turn about
the vertical shows."""

import os
import re
import unittest

import harness

PANEL = os.environ.get("PLASTICARIUM_PANEL", "")

# (the slider, the key that puts it in focus)
ANGLES = [("elevation", "e"), ("azimuth", "t")]


def code_in(text):
    match = re.search(r"\(code (\d+)\)", text or "")
    return int(match.group(1)) if match else None


@unittest.skipUnless(PANEL, "plasticarium-panel is not built")
class PanelCamera(unittest.TestCase):

    def test_both_angles_are_kept_across_a_mode_change_and_put_at_rest(self):
        display = harness.Display(window_manager=True)
        self.addCleanup(display.close)
        session = harness.Session(display=display)
        self.addCleanup(session.close)
        session.wait_for_text(harness.WAITING)
        panel = harness.Panel(display)
        self.addCleanup(panel.stop)
        panel.wait_ready()
        session.wait_for_window()
        panel.wait_ready_link()
        self.assertEqual(panel.text_of("keep-camera"), "on")
        panel.key("o")
        panel.wait_idle()
        self.assertEqual(panel.text_of("object"), "on")

        def picture():
            return harness.steady(session.screenshot, 20, "the picture never settled")

        rest = picture()
        for angle, key in ANGLES:
            with self.subTest(angle):
                panel.key(key, "Page_Up", "Page_Up", "Page_Up", "Page_Up", "Page_Up")
                panel.wait_idle()
                self.assertEqual(code_in(panel.text_of(angle)), 50)
                turned = picture()
                self.assertGreater(turned.difference(rest), 500, "%s 50 showed nothing" % angle)
                # Another mode and back: the viewer resets its camera, the
                # panel sends it back.
                panel.key("2", "1")
                panel.wait_idle()
                self.assertEqual(panel.text_of("mode-taper"), "on")
                self.assertEqual(code_in(panel.text_of(angle)), 50)
                self.assertLess(picture().difference(turned), 50,
                                "the %s was not kept across the mode change" % angle)
                # Backspace puts the angle in focus at rest, and only it.
                panel.key("BackSpace")
                panel.wait_idle()
                self.assertEqual(code_in(panel.text_of(angle)), 0)
                self.assertLess(picture().difference(rest), 50,
                                "Backspace did not put the %s at rest" % angle)


if __name__ == "__main__":
    unittest.main()
