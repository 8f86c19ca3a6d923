"""A launched session end to end: plasticarium-panel --launch starts the hub
on 55555, the port every client knows, the viewer behind it on
127.0.0.1:55554, and the panel on the hub as the session's owner. All real
programs, on an Xvfb of the test's own, in its own network namespace.
"""

import os
import re
import shutil
import socket
import subprocess
import unittest

import harness
from plasticarium import codes

PANEL = harness.PANEL
HUB = harness.HUB
REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")


def either(code):
    """A value set with `code` reads back as the code or one below it."""
    return {b"%03d" % code, b"%03d" % (code - 1)}


def one_user(test):
    """The environment of panels that are one user's: one runtime folder,
    where the session's key lies."""
    runtime = harness.scratch_dir()
    os.chmod(runtime, 0o700)
    test.addCleanup(shutil.rmtree, runtime, True)
    return {"XDG_RUNTIME_DIR": runtime}


@unittest.skipUnless(PANEL and HUB, "the panel or the hub is not built")
class LaunchedSessionTest(unittest.TestCase):

    def setUp(self):
        self.display = harness.Display()
        self.addCleanup(self.display.close)

    def launch(self, env=None):
        session = harness.LaunchedSession(self.display, env=env)
        self.addCleanup(session.close)
        return session

    def test_a_plain_socket_client_on_55555_drives_the_viewer_and_the_panel_follows(self):
        session = self.launch()
        self.assertIn("plasticarium-panel: started ", session.text())
        self.assertIsNotNone(self.display.viewable_window(harness.TITLE))
        # What any program written to the protocol alone does: connect to
        # 55555, send, read three digits.
        client = socket.create_connection(("127.0.0.1", codes.PORT), timeout=20)
        self.addCleanup(client.close)
        client.sendall(b"0300S052")
        self.assertEqual(harness.receive_exactly(client, 3, 20), b"499")
        client.sendall(b"6520S052")
        self.assertIn(harness.receive_exactly(client, 3, 20), either(520))
        session.panel.wait_for(lambda p: p.text_of("mode-surface") == "on",
                               "the panel did not follow the client's mode")
        # The viewer itself is on the loopback address's private port only.
        for address in ("127.0.0.2",):
            with self.assertRaises(ConnectionRefusedError):
                socket.create_connection((address, codes.SESSION_VIEWER_PORT), timeout=10)
        watcher = session.watcher()
        self.addCleanup(watcher.close)
        greeting = watcher.line()
        self.assertEqual(greeting, "plasticarium-hub 2 viewer 127.0.0.1:%d"
                         % codes.SESSION_VIEWER_PORT)

    def test_a_guests_quit_is_refused_then_the_owners_ends_all_three(self):
        session = self.launch()
        watcher = session.watcher()
        self.addCleanup(watcher.close)
        start = watcher.lines_until_ready()
        panel_id = [line.split()[1] for line in start if line.startswith("client ")]
        self.assertEqual(len(panel_id), 1, start)
        self.assertIn("owner " + panel_id[0], start)
        guest = session.client()
        self.addCleanup(guest.close)
        guest_id = watcher.until(lambda line: line.startswith("join "))[-1].split()[1]
        guest.sendall(b"Q000")
        watcher.until(lambda line: line == "refuse %s Q000" % guest_id)
        harness.wait_until(lambda: "client %s: its quit was refused: only the session's owner "
                           "may end it (client %s is)" % (guest_id, panel_id[0])
                           in session.text(), 20, "the hub did not say it refused the quit")
        # Nothing ended: the guest's next query is answered.
        guest.sendall(b"S000")
        self.assertEqual(harness.receive_exactly(guest, 3, 20), b"499")
        self.assertTrue(session.running())
        # The remote's quit, as a guest's, fails: refused is not done.
        if REMOTE:
            done = subprocess.run([REMOTE, "quit"], capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 1, done.stderr)
            self.assertIn("line 1: quit: the session did not end: its hub refuses a guest's quit",
                          done.stderr)
            self.assertTrue(session.running())
        # The owner's Quit viewer ends the viewer, the hub and the panel.
        session.panel.click("quit")
        session.panel.click("quit-yes")
        self.assertEqual(session.panel.program.wait(30), 0)
        session.wait_ended()
        harness.wait_until(lambda: not self.display.window_ids(harness.TITLE), 20,
                           "the viewer's window stayed")
        self.assertTrue(harness.end_of_stream(guest, skip_unread=True))
        watcher.until(lambda line: line == "end")

    def test_a_second_launch_brings_the_panel_to_the_front_and_opens_no_other(self):
        display = harness.Display(window_manager=True)
        self.addCleanup(display.close)
        user = one_user(self)
        first = harness.LaunchedSession(display, env=user)
        self.addCleanup(first.close)
        panel = int(first.panel.window, 16)
        viewer = display.viewable_window(harness.TITLE)
        # Where a second panel over the first would leave it hidden, and
        # nothing would seem to happen: the panel minimized, or the viewer
        # the active window.
        away = [("minimized", ["xdotool", "windowminimize", "--sync", first.panel.window]),
                ("the viewer active", ["xdotool", "windowactivate", "--sync", viewer])]
        for what, argv in away:
            with self.subTest(what):
                display.run(argv, check=True)
                self.assertNotEqual(int(display.active_window() or "0", 16), panel)
                second = harness.Panel(display, args=["--launch"], env=user)
                self.addCleanup(second.stop)
                self.assertEqual(second.program.wait(60), 0, second.program.text())
                self.assertIn("joining the session that runs on port 55555",
                              second.program.text())
                self.assertIn("the session's panel is open already: brought to the front",
                              second.program.text())
                harness.wait_until(lambda: display.viewable_window(harness.PANEL_TITLE), 30,
                                   "the panel was not brought back")
                harness.wait_until(lambda: int(display.active_window() or "0", 16) == panel, 30,
                                   "the panel was not made the active window")
                self.assertEqual(len(display.window_ids(harness.PANEL_TITLE)), 1)
                self.assertEqual(len(display.window_ids(harness.TITLE)), 1)
                self.assertTrue(first.panel.alive())

    def test_the_session_is_recorded_into_the_users_data_folder_and_saved_from_the_panel(self):
        session = self.launch()
        sessions = os.path.join(session.panel.data_home, "plasticarium", "sessions")
        said = re.search(r"plasticarium-panel: the session is recorded into (\S+) ",
                         session.text())
        self.assertIsNotNone(said, session.text())
        record = said.group(1)
        self.assertEqual(os.path.dirname(record), sessions)
        # Another client drives; the panel's Save session has its part too.
        client = session.client()
        self.addCleanup(client.close)
        client.sendall(codes.mode_message(codes.mode_number("surface"))
                       + codes.selection_message(10, codes.coord_number("y"))
                       + codes.message(codes.SET_VALUE, 800))
        session.panel.wait_for(lambda p: p.text_of("mode-surface") == "on",
                               "the panel did not follow the client's mode")
        session.panel.click("save-session")
        saved = session.panel.wait_for(
            lambda p: next((line for line in p.texts("log")
                            if line.startswith("saved the session as ")), None),
            "Save session saved nothing")
        saved = saved[len("saved the session as "):]
        self.assertEqual(os.path.dirname(saved), sessions)
        with open(saved) as text:
            lines = text.read().splitlines()
        self.assertIn("mode surface", lines)
        self.assertIn("select 10 y", lines)
        # The record is written when the session ends.
        session.panel.click("quit")
        session.panel.click("quit-yes")
        self.assertEqual(session.panel.program.wait(30), 0)
        session.wait_ended()
        harness.wait_until(lambda: "plasticarium-hub: the session's record: %s\n" % record
                           in session.text(), 20, "the hub never put its record in place")
        with open(record) as text:
            lines = text.read().splitlines()
        for line in ("mode surface", "select 10 y", "# quit: the session ended here"):
            self.assertIn(line, lines)

    def test_a_second_launch_takes_the_owners_place_back_once_the_panel_closed(self):
        user = one_user(self)
        first = self.launch(env=user)
        first.panel.click("mode-bend")
        first.panel.wait_idle()
        # The owner's panel closes; the session runs on.
        first.panel.stop()
        self.assertTrue(first.running())
        second = self.launch(env=user)
        self.assertIn("joining the session that runs on port 55555", second.text())
        self.assertEqual(len(self.display.window_ids(harness.TITLE)), 1)
        self.assertEqual(second.panel.text_of("mode-bend"), "on")
        # The same user's panel takes the owner's place, and its quit ends all.
        second.panel.wait_for(lambda p: any("this panel owns the session" in line
                                            for line in p.texts("log")),
                              "the second panel did not take the owner's place")
        second.panel.click("quit")
        second.panel.click("quit-yes")
        self.assertEqual(second.panel.program.wait(30), 0)
        second.wait_ended()

    def test_the_owner_keeps_its_panel_and_starts_a_new_session(self):
        session = self.launch()
        session.panel.click("mode-bend")
        session.panel.wait_idle()
        session.panel.click("quit")
        session.panel.click("quit-keep-panel")
        session.wait_ended()
        self.assertTrue(session.panel.alive())
        session.panel.wait_for(lambda p: p.places("start-viewer"), "no Start viewer button")
        session.panel.click("start-viewer")
        session.panel.wait_ready_link(60)
        harness.wait_until(lambda: self.display.viewable_window(harness.TITLE), 30,
                           "Start viewer brought no viewer")
        self.assertEqual(session.panel.text_of("mode-taper"), "on")
        # The new session is this panel's too.
        watcher = session.watcher()
        self.addCleanup(watcher.close)
        start = watcher.lines_until_ready()
        owner = [line for line in start if line.startswith("owner ")]
        self.assertEqual(owner, ["owner " + [line.split()[1] for line in start
                                             if line.startswith("client ")][0]], start)

    def test_another_users_panel_joins_as_a_guest(self):
        first = self.launch(env=one_user(self))
        other = self.launch(env=one_user(self))
        self.assertIn("(as a guest: its key is not this user's)", other.text())
        # Even once the owner's place is free, a guest cannot take it.
        first.panel.stop()
        watcher = other.watcher()
        self.addCleanup(watcher.close)
        start = watcher.lines_until_ready()
        self.assertIn("owner none", start)
        other.panel.key("q")
        other.panel.key("y")
        other.panel.wait_for(lambda p: "refused this panel's quit" in (p.text_of("error") or ""),
                             "another user's panel ended the session")
        self.assertTrue(other.running())

    def test_a_launch_beside_a_hub_started_by_hand_starts_nothing(self):
        with harness.Session(display=self.display) as viewer:
            viewer.wait_for_text(harness.WAITING)
            hub = harness.Hub()
            self.addCleanup(hub.close)
            panel = harness.Panel(self.display, args=["--launch"])
            self.addCleanup(panel.stop)
            panel.wait_ready()
            panel.wait_for(lambda p: "taken by the watch of a hub started by hand"
                           in (p.text_of("error") or ""), "the panel did not name the hub")
            self.assertNotIn("plasticarium-panel: started ", panel.program.text())
            self.assertFalse(harness.port_taken(codes.SESSION_VIEWER_PORT))


if __name__ == "__main__":
    unittest.main()
