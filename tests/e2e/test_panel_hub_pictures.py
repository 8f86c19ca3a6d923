"""Save picture (F12) of a panel joined to the session's hub from another
machine: the panel's display is not the viewer's, so it cannot read the
viewer's window; the hub, beside the viewer, takes the picture and sends it
on the panel's watch. The PNG saved equals the viewer's window after the
panel's last change, in every mode, by the key and by the button; a
picture the hub cannot take is said and leaves no file; the panel keeps
drawing while a picture is on its way."""

import os
import re
import shutil
import signal
import unittest

import harness

PANEL = os.environ.get("PLASTICARIUM_PANEL", "")
HUB = harness.hub.HUB
EXPORT = os.environ.get("PLASTICARIUM_EXPORT", "")

# (the mode's key, its name in the picture's name, the keys of the change
# made just before the picture, how the picture is asked)
MODES = [
    ("1", "taper", ["w", "Page_Up", "Page_Up"], "key"),
    ("2", "twist", ["w", "Page_Up", "Page_Up", "Page_Up"], "key"),
    ("3", "bend", ["o", "Page_Up", "Page_Up"], "button"),
    ("4", "surface", ["w", "Page_Up", "Page_Up", "Page_Up"], "button"),
    ("5", "ffd", ["Page_Up", "Page_Up", "Page_Up"], "key"),
]


def pictures_in(folder):
    return sorted(name for name in os.listdir(folder) if name.endswith(".png")) \
        if os.path.isdir(folder) else []


def code_in(text):
    """The code a slider's text names: "... (code 510)"."""
    return int(re.search(r"code (\d+)", text or "").group(1))


@unittest.skipUnless(PANEL and HUB and EXPORT, "the panel, the hub and the exporter are needed")
class PanelPictureThroughTheHub(unittest.TestCase):

    def start(self, hub_env=None):
        """The viewer on a display of its own with a hub beside it (on the
        viewer's display, or `hub_env`'s), and a panel on another display
        joined to the hub, saving into a folder of its own."""
        self.session = harness.Session()
        self.addCleanup(self.session.close)
        self.session.wait_for_text(harness.WAITING)
        self.hub = harness.Hub(env=hub_env or self.session.display.env)
        self.addCleanup(self.hub.close)
        # Opened before the panel joins: it sees every message the panel sends.
        self.watcher = self.hub.watcher()
        self.addCleanup(self.watcher.close)
        self.watcher.lines_until_ready()
        elsewhere = harness.Display(window_manager=True)
        self.addCleanup(elsewhere.close)
        self.folder = os.path.join(harness.scratch_dir(), "slides")
        self.addCleanup(shutil.rmtree, os.path.dirname(self.folder), True)
        panel = harness.Panel(elsewhere, args=["--port", str(harness.hub.CLIENT_PORT),
                                               "--pictures", self.folder])
        self.addCleanup(panel.stop)
        panel.wait_ready()
        self.session.wait_for_window()
        panel.wait_ready_link()
        return panel

    def wait_saved(self, panel, before):
        """The path of the one picture added to the folder since `before`,
        once the panel's log names it."""
        added = harness.wait_until(
            lambda: sorted(set(pictures_in(self.folder)) - set(before)), 40,
            "no picture came: %s" % panel.text_of("error"))
        self.assertEqual(len(added), 1, added)
        path = os.path.join(self.folder, added[0])
        panel.wait_for(lambda p: "saved picture " + path in p.texts("log"),
                       "the log does not name " + path)
        self.assertIsNone(panel.text_of("error"))
        return path

    def test_every_mode_gives_the_viewers_window_after_the_last_change(self):
        panel = self.start()
        for key, mode, change, how in MODES:
            with self.subTest(mode=mode, how=how):
                panel.key(key)
                panel.wait_idle()
                before = pictures_in(self.folder)
                # The change and the request together: the picture must wait
                # until the hub has had what the change sent.
                if how == "key":
                    panel.key(*(change + ["F12"]))
                else:
                    panel.key(*change)
                    panel.click("save-picture")
                path = self.wait_saved(panel, before)
                self.assertRegex(os.path.basename(path),
                                 r"^plasticarium-\d{4}-\d\d-\d\d-\d{6}-%s(-\d+)?\.png$"
                                 % re.escape(mode))
                self.assertIn("asking the hub for a picture", panel.texts("log"))
                picture = harness.Image.load_png(path)
                screen = harness.steady(self.session.screenshot, 20, "the window did not settle")
                self.assertEqual(picture, screen)
                self.assertFalse(picture.blank())
        asked = [line for line in self.hub.text().splitlines() if "asks for a picture" in line]
        self.assertEqual(len(asked), len(MODES), self.hub.text())

    def test_a_picture_the_hub_cannot_take_is_said_and_no_file_left(self):
        # The hub's display holds no viewer's window: its capture fails.
        nowhere = harness.Display()
        self.addCleanup(nowhere.close)
        panel = self.start(hub_env=nowhere.env)
        panel.key("4", "F12")
        panel.wait_for(lambda p: (p.text_of("error") or "").startswith(
            "cannot save a picture: the hub could not take it: cannot read the viewer's window"),
            "the panel did not say why the picture failed")
        self.assertEqual(pictures_in(self.folder), [])
        self.assertFalse(any(line.startswith("saved picture") for line in panel.texts("log")))
        # It asks again (the press clears the old reason), and says so again.
        panel.key("F12")
        harness.wait_until(lambda: self.hub.text().count("asks for a picture") == 2, 20,
                           "the second picture was not asked: %r" % self.hub.text())
        panel.wait_for(lambda p: (p.text_of("error") or "").startswith(
            "cannot save a picture: the hub could not take it:"),
            "the panel did not say why the second picture failed")
        self.assertEqual(pictures_in(self.folder), [])

    def test_the_picture_waits_for_what_the_panel_had_queued(self):
        panel = self.start()
        panel.key("1", "w")
        panel.wait_idle()
        # A viewer that reads nothing for now: the panel's first step waits
        # for its reply, the others stay queued when F12 is pressed.
        start = code_in(panel.text_of("amount"))
        os.kill(self.session.program.pid, signal.SIGSTOP)
        resumed = False
        try:
            before = pictures_in(self.folder)
            panel.key("Page_Up", "Up", "Up", "F12")
            self.assertGreater(panel.state().get("queued", 0), 0, panel.state())
            os.kill(self.session.program.pid, signal.SIGCONT)
            resumed = True
            panel.wait_idle()
            self.assertEqual(code_in(panel.text_of("amount")), start + 12)
            path = self.wait_saved(panel, before)
            self.assertEqual(harness.Image.load_png(path),
                             harness.steady(self.session.screenshot, 20,
                                            "the window did not settle"))
        finally:
            if not resumed:
                os.kill(self.session.program.pid, signal.SIGCONT)
        # The hub was asked for the picture after every message the panel
        # sent, those queued at the press included.
        panel.stop()
        client = int(self.watcher.until(lambda line: line.startswith("leave "))[-1].split()[1])
        sent = sum(1 for line in self.watcher.seen
                   if line.split()[:2] in (["send", str(client)], ["refuse", str(client)]))
        asked = [line for line in self.hub.text().splitlines() if "asks for a picture" in line]
        self.assertEqual(len(asked), 1, self.hub.text())
        self.assertIn("once client %d's first %d messages are drawn" % (client, sent), asked[0])

    def test_the_panel_keeps_drawing_while_a_picture_is_on_its_way(self):
        panel = self.start()
        panel.key("2", "w")
        panel.wait_idle()
        # A hub that answers nothing for now: the picture waits.
        os.kill(self.hub.program.pid, signal.SIGSTOP)
        resumed = False
        try:
            before = pictures_in(self.folder)
            # Straight to the display: the panel must take these keys (and
            # draw the frame after each) while the picture is pending.
            panel.activate()
            panel._xdotool("key", "--delay", 40, "F12", "F2", "F2", "F2")
            panel.inputs_sent += 8
            panel.wait_taken(timeout=10)
            self.assertEqual(panel.texts("log").count("asking the hub for a picture"), 1)
            self.assertEqual(pictures_in(self.folder), before)
            self.assertIsNone(panel.text_of("error"))
            os.kill(self.hub.program.pid, signal.SIGCONT)
            resumed = True
            path = self.wait_saved(panel, before)
            picture = harness.Image.load_png(path)
            self.assertEqual(picture, harness.steady(self.session.screenshot, 20,
                                                     "the window did not settle"))
        finally:
            if not resumed:
                os.kill(self.hub.program.pid, signal.SIGCONT)


if __name__ == "__main__":
    unittest.main()
