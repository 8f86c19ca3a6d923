"""A session's record: plasticarium-hub --record FILE writes every client's
messages down as a plasticarium-remote script, and the script played into a
fresh viewer ends on the session's picture. A record never writes over a
file, and is whole however the hub ends. All real programs, on an Xvfb of
the test's own, in its own network namespace.
"""

import contextlib
import os
import shutil
import signal
import subprocess
import unittest

import harness
from plasticarium import codes

HUB = harness.HUB
REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")

# The selection the session ends on: a query of it leaves the state as it
# is, so it shows that the viewer has drawn (Session.frame_on_screen's way).
LAST_SELECTION = codes.selection_message(1, codes.coord_number("y"))


def drawn(client):
    """Returns once the viewer behind `client` shows a frame of everything
    handled before: two queries, each sent once the one before is answered."""
    for _ in range(2):
        client.sendall(LAST_SELECTION)
        if harness.receive_exactly(client, 3, 20) is None:
            raise AssertionError("no reply to %r" % LAST_SELECTION)


def remote(*args):
    return subprocess.run([REMOTE, "--connect-timeout", "20"] + list(args),
                          capture_output=True, text=True, timeout=300)


@unittest.skipUnless(HUB and REMOTE, "the hub or the remote is not built")
class RecordedSession(unittest.TestCase):

    def setUp(self):
        self.scratch = harness.scratch_dir()
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.record = os.path.join(self.scratch, "session.txt")

    def session_and_hub(self, cleanup=None):
        """A viewer and a hub that records into self.record; `cleanup` (a
        subtest's ExitStack.callback) ends them, else the test's end."""
        cleanup = cleanup or self.addCleanup
        session = harness.Session()
        cleanup(session.close)
        session.wait_for_text(harness.WAITING)
        hub = harness.Hub(["--record", self.record])
        cleanup(hub.close)
        return session, hub

    def test_two_clients_session_replayed_into_a_fresh_viewer_gives_the_same_picture(self):
        session, hub = self.session_and_hub()
        owner = hub.client()
        self.addCleanup(owner.close)
        # The owner, a plain socket, and a guest, the remote, take turns.
        owner.sendall(codes.mode_message(codes.mode_number("surface"))
                      + codes.selection_message(10, codes.coord_number("y"))
                      + codes.message(codes.SET_VALUE, 800))
        self.assertIsNotNone(harness.receive_exactly(owner, 3, 20))
        done = remote("--port", str(codes.HUB_PORT), "select 6 z", "value 200",
                      "elevation 40", "solid on")
        self.assertEqual(done.returncode, 0, done.stderr)
        owner.sendall(codes.message(codes.SET_AZIMUTH, codes.azimuth(60))
                      + codes.message(codes.TOGGLE_CONTROLS) + LAST_SELECTION)
        self.assertIsNotNone(harness.receive_exactly(owner, 3, 20))
        drawn(owner)
        made = session.screenshot()
        owner.sendall(codes.QUIT_MESSAGE)
        self.assertEqual(hub.wait_exit(), 0, hub.text())
        self.assertEqual(session.wait_exit(), 0)
        self.assertIn("plasticarium-hub: the session's record: %s\n" % self.record, hub.text())
        with open(self.record) as recorded:
            text = recorded.read()
        for line in ("mode surface", "select 10 y", "select 6 z", "solid on", "controls off",
                     "# quit: the session ended here"):
            self.assertIn("\n" + line + "\n", text)
        self.assertEqual(os.listdir(self.scratch), ["session.txt"])

        # The viewer takes one client: the replay goes through a hub of its
        # own, so that a client can ask it afterwards whether it has drawn.
        with harness.Session() as fresh:
            fresh.wait_for_text(harness.WAITING)
            with harness.Hub() as replay_hub:
                done = remote("--port", str(codes.HUB_PORT), "-f", self.record)
                self.assertEqual(done.returncode, 0, done.stderr)
                asker = replay_hub.client()
                self.addCleanup(asker.close)
                drawn(asker)
                self.assertLess(fresh.screenshot().difference(made), 50,
                                "the replayed picture differs from the session's:\n" + text)

    def test_the_record_is_whole_however_the_hub_ends(self):
        # (how the session ends, whether the viewer ends with it)
        cases = [
            ("the owner's quit", lambda hub, client: client.sendall(codes.QUIT_MESSAGE), True),
            ("a TERM signal to the hub",
             lambda hub, client: os.kill(hub.program.pid, signal.SIGTERM), False),
            ("Ctrl-C at the hub's terminal",
             lambda hub, client: os.kill(hub.program.pid, signal.SIGINT), False),
        ]
        for name, end, viewer_ends in cases:
            with self.subTest(name), contextlib.ExitStack() as stack:
                if os.path.exists(self.record):
                    os.remove(self.record)
                session, hub = self.session_and_hub(stack.callback)
                client = hub.client()
                stack.callback(client.close)
                client.sendall(codes.mode_message(codes.mode_number("bend")) + codes.QUERY_MESSAGE)
                self.assertIsNotNone(harness.receive_exactly(client, 3, 20))
                end(hub, client)
                self.assertEqual(hub.wait_exit(), 0, hub.text())
                with open(self.record) as recorded:
                    self.assertIn("\nmode bend\n", recorded.read())
                self.assertEqual(os.listdir(self.scratch), ["session.txt"])
                if viewer_ends:
                    self.assertEqual(session.wait_exit(), 0)
                else:
                    # The hub ends what it started alone: the viewer runs on.
                    self.assertIn("asked to stop", hub.text())
                    self.assertTrue(harness.end_of_stream(client, skip_unread=True))
                    self.assertTrue(session.alive())

    def test_a_record_never_writes_over_a_file_and_leaves_the_viewer_free(self):
        for name in ("a file", "a link to nothing"):
            with self.subTest(name), harness.Session() as session:
                session.wait_for_text(harness.WAITING)
                if os.path.lexists(self.record):
                    os.remove(self.record)
                if name == "a file":
                    with open(self.record, "w") as kept:
                        kept.write("kept\n")
                else:
                    os.symlink(os.path.join(self.scratch, "nothing"), self.record)
                try:
                    done = subprocess.run([HUB, "--record", self.record], capture_output=True,
                                          text=True, timeout=60)
                except subprocess.TimeoutExpired:
                    self.fail("the hub started with its record over what was there")
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn("plasticarium-hub: --record: %s is there already (this file is "
                              "never written over)\n" % self.record, done.stderr)
                self.assertEqual(os.listdir(self.scratch), ["session.txt"])
                if name == "a file":
                    with open(self.record) as kept:
                        self.assertEqual(kept.read(), "kept\n")
                self.assertNotIn(harness.CONNECTED, session.text())
                session.connect()
                session.send(codes.QUERY_MESSAGE)
                self.assertEqual(session.reply(), b"499")


if __name__ == "__main__":
    unittest.main()
