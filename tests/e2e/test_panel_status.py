"""What the panel tells, where a person reads it: the reply line names the
last reply and the time it came, and goes when the state moves on from
it; Save's "saved ... to FILE" is shown whole above the key help in every
mode; a button under the pointer never looks like the selected one.

The real panel beside the real viewer (through the session hub where
another client acts), driven with xdotool; judged by the texts the panel
notes for its controls and by its screenshots.
"""

import os
import re
import subprocess
import tempfile
import unittest

import harness

PANEL = os.environ.get("PLASTICARIUM_PANEL", "")
HUB = os.environ.get("PLASTICARIUM_HUB", "")
REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")

MODE_BUTTONS = ["mode-taper", "mode-twist", "mode-bend", "mode-surface", "mode-ffd"]
MODE_KEYS = ["1", "2", "3", "4", "5"]


def code_in(text):
    match = re.search(r"\(code (\d+)\)", text or "")
    return int(match.group(1)) if match else None


def face(picture, place):
    """The colour of a control's face, left of its centred label."""
    x, y, width, height, _ = place
    return picture.pixel(x + max(width // 12, 3), y + height // 2)


def distance(one, other):
    return max(abs(a - b) for a, b in zip(one, other))


def lit_rows(picture, place):
    """How many pixel rows of a text's place hold text (a pixel well above
    the window's dark background)."""
    x, y, width, height, _ = place
    return sum(1 for row in range(y, y + height)
               if any(max(picture.pixel(column, row)) > 100 for column in range(x, x + width)))


@unittest.skipUnless(PANEL, "plasticarium-panel is not built")
class PanelTells(unittest.TestCase):

    def start(self, args=(), hub=False):
        self.display = harness.Display()
        self.addCleanup(self.display.close)
        self.viewer = harness.Session(display=self.display)
        self.addCleanup(self.viewer.close)
        self.viewer.wait_for_text(harness.WAITING)
        if hub:
            self.hub = harness.Hub()
            self.addCleanup(self.hub.close)
            args = list(args) + ["--port", str(harness.hub.CLIENT_PORT)]
        panel = harness.Panel(self.display, args=args)
        self.addCleanup(panel.stop)
        panel.wait_ready()
        self.viewer.wait_for_window()
        panel.wait_ready_link()
        return panel

    @unittest.skipUnless(HUB and REMOTE, "the hub or the remote is not built")
    def test_the_reply_line_names_the_time_and_goes_when_the_state_moves_on(self):
        panel = self.start(hub=True)
        panel.key("4")
        panel.click("point-5")
        panel.click("coord-z")
        panel.wait_idle()
        self.assertEqual(panel.text_of("reply"), "the viewer replied 499 to select 5 z")
        self.assertRegex(panel.text_of("reply-time"), r"^\d\d:\d\d:\d\d$")
        # Another client moves the very coordinate the reply was about: the
        # slider follows, and the line that said 499 goes.
        done = subprocess.run([REMOTE, "--port", str(harness.hub.CLIENT_PORT), "select 5 z",
                               "value 299"], capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        panel.wait_for(lambda p: code_in(p.text_of("displacement")) == 299,
                       "the panel did not follow the other client's value")
        panel.wait_for(lambda p: p.text_of("reply") == "", "the stale reply line stayed")
        self.assertIsNone(panel.text_of("reply-time"))
        # The panel's own step gets its reply, which the line shows.
        panel.key("Page_Up")
        panel.wait_idle()
        code = code_in(panel.text_of("displacement"))
        self.assertEqual(code, 309)
        self.assertRegex(panel.text_of("reply"), r"^the viewer replied (%03d|%03d) to select 5 z"
                         % (code, code - 1))
        # A mode change resets the net: the line about it goes, or names
        # what the new mode answered.
        panel.key("5")
        panel.wait_idle()
        self.assertNotIn("to select 5 z", panel.text_of("reply"))

    def test_what_save_said_is_shown_whole_above_the_key_help_in_every_mode(self):
        # A file deep in folders with long names, as a user's may be: the
        # notice takes three lines.
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        folder = os.path.join(scratch.name, "lecture-notes-on-free-form-deformation",
                              "week-three-the-bicubic-patch")
        os.makedirs(folder)
        panel = self.start(args=["--script", os.path.join(folder, "the-saddle-for-the-slides.txt")])
        height = panel.geometry()[3]
        for key, button in zip(MODE_KEYS, MODE_BUTTONS):
            with self.subTest(mode=button):
                panel.key(key)
                panel.key("s")
                if panel.text_of("overwrite-question"):
                    panel.key("y")
                panel.wait_for(lambda p: any("saved" in n for n in p.texts("notice")),
                               "Save said nothing")
                notice = panel.places("notice")[0]
                helper = panel.places("key-help")[0]
                # Two lines of text at least (the file's name is long), all
                # of them drawn: none is clipped away under the key help.
                picture = harness.steady(panel.screenshot, 20, "the panel never held still")
                x, y, width, lines, _ = notice
                self.assertGreaterEqual(lines, 3 * 12, notice)
                third = lines // 3
                rows = [lit_rows(picture, (x, y + line * third, width, third, ""))
                        for line in range(3)]
                # Each line shows as much of its letters as the first.
                self.assertGreater(rows[0], 4, rows)
                for line in (1, 2):
                    self.assertGreaterEqual(rows[line], rows[0] * 0.7,
                                            "line %d of %r is cut off: %r"
                                            % (line + 1, notice[4], rows))
                self.assertLessEqual(notice[1] + notice[3], helper[1])
                self.assertLessEqual(helper[1] + helper[3], height, "the key help is cut off")

    def test_a_hovered_button_looks_unlike_the_selected_one(self):
        panel = self.start()
        panel.key("4")
        panel.wait_idle()
        selected = face(panel.screenshot(), panel.places("mode-surface")[0])
        away = panel.point("key-help")
        for button in ["mode-taper", "mode-twist", "mode-bend", "mode-ffd", "point-6"]:
            with self.subTest(button=button):
                self.display.move_pointer(*away)
                place = panel.places(button)[0]
                resting = harness.steady(lambda: face(panel.screenshot(), place), 10,
                                         "the panel never held still")
                self.display.move_pointer(*panel.point(button))
                hovered = harness.wait_until(
                    lambda: (lambda now: now if now != resting else None)(
                        face(panel.screenshot(), place)),
                    10, "%s does not change under the pointer" % button)
                hovered = harness.steady(lambda: face(panel.screenshot(), place), 10,
                                         "the panel never held still")
                # A mode resets the selection to point 0.
                marked = selected if button.startswith("mode") else face(
                    panel.screenshot(), panel.places("point-0")[0])
                self.assertGreater(distance(hovered, marked), 60,
                                   "hovered %s looks like the selected one: %r and %r"
                                   % (button, hovered, marked))
        # The selected one under the pointer stays marked.
        self.display.move_pointer(*panel.point("mode-surface"))
        place = panel.places("mode-surface")[0]
        under = harness.steady(lambda: face(panel.screenshot(), place), 10,
                               "the panel never held still")
        self.assertLess(distance(under, selected), 40, (under, selected))


if __name__ == "__main__":
    unittest.main()
