"""The Python library through the real session hub: the viewer on the
harness, plasticarium-hub as its one client, and the library's Viewers on
the hub's port 55556 as users' programs would connect, with a watcher on
55557. The exchange works as on a direct link; a Viewer that joins starts
from the session's state and follows the others' messages, so absolute
toggles from two programs give the picture they ask for; the watch tells
who sent what; a quit from one program ends everything."""

import os
import signal
import unittest

import harness
import plasticarium
from plasticarium import codes

HUB = os.environ.get("PLASTICARIUM_HUB")
CHANGED = 1000   # pixels that differ when the picture has changed
SAME = 40        # at most this many differ when it is the same picture


def is_yellow(c):
    return c[0] > 160 and c[1] > 160 and c[2] < 80


def picture(viewer, session):
    """The window once it shows all that was sent: two queries answered in
    turn mean a frame of this state has reached the screen (taper keeps
    its edited parameter over a pair, the nets keep the selection)."""
    for _ in range(2):
        viewer.query()
    return session.screenshot()


@unittest.skipUnless(HUB, "plasticarium-hub is not built")
class ThroughTheHub(unittest.TestCase):
    def setUp(self):
        self.session = harness.Session()
        self.addCleanup(self.session.close)
        self.hub = harness.Program([HUB, "--connect-timeout", "30"])
        self.addCleanup(self.hub.stop)
        self.hub.wait_for_text("plasticarium-hub ready", 30)
        self.session.wait_for_window()

    def connect(self):
        viewer = plasticarium.connect(port=codes.HUB_PORT, timeout=30, reply_timeout=10)
        self.addCleanup(viewer.close)
        return viewer

    def test_a_program_leaves_the_session_as_it_made_it_beside_a_flood(self):
        # Another client floods, so that what needs no reply queues in the
        # hub; close() returns once the hub has forwarded it all.
        flood = harness.Flooder(codes.HUB_PORT, codes.message(codes.SET_AZIMUTH, 45))
        self.addCleanup(flood.close)
        with plasticarium.watch(timeout=30) as session:
            for event in session:
                if event.kind == "send":
                    break
        with plasticarium.connect(port=codes.HUB_PORT, timeout=30) as viewer:
            viewer.mode("surface")
            for degrees in range(10, 130, 10):
                viewer.elevation(degrees)
        with plasticarium.watch(timeout=30) as after:
            self.assertEqual((after.state.mode_name, after.state.elevation), ("surface", 120))

    def test_a_program_leaving_a_slow_viewer_is_told_and_nothing_is_lost(self):
        # A viewer that takes nothing (stopped) holds the hub's forwarding
        # at its few unhandled messages, longer than close() waits.
        os.kill(self.session.process.pid, signal.SIGSTOP)
        self.addCleanup(os.kill, self.session.process.pid, signal.SIGCONT)
        viewer = plasticarium.connect(port=codes.HUB_PORT, timeout=30, reply_timeout=1)
        viewer.mode("bend")
        for degrees in range(10, 130, 10):
            viewer.elevation(degrees)
        with plasticarium.watch(timeout=30) as session:
            with self.assertWarnsRegex(RuntimeWarning, "had not forwarded all this link sent"):
                viewer.close()
            os.kill(self.session.process.pid, signal.SIGCONT)
            # The hub ends the departed link once all it sent is on.
            for event in session:
                if event.kind == "leave":
                    break
        with plasticarium.watch(timeout=30) as after:
            self.assertEqual((after.state.mode_name, after.state.elevation), ("bend", 120))

    def test_the_exchange_as_on_a_direct_link(self):
        viewer = self.connect()
        self.assertTrue(viewer.follows_session)
        viewer.mode("surface")
        self.assertEqual(viewer.select(5, "z"), 499)
        viewer.value(codes.displacement(0.21))
        self.assertEqual(viewer.select(5, "z"), 519)
        viewer.mode("bend")
        self.assertEqual(viewer.query(), 499)           # the centre first
        viewer.value(codes.bend_centre(-1.5))
        self.assertEqual(viewer.query(), 0)             # then the rate
        self.assertEqual(viewer.query(), codes.bend_centre(-1.5))
        viewer.mode("twist")
        with self.assertRaises(ValueError):
            viewer.query()
        # Raw bytes through the hub: the watch shows what they did.
        self.assertEqual(viewer.raw(b"03"), b"")
        self.assertEqual(viewer.raw(b"00S152"), b"499")
        viewer.value(600)
        self.assertTrue(viewer.state.known)
        self.assertEqual(viewer.state.net_code(15, "z"), 600)
        rest = codes.surface_rest(15)[2]
        self.assertEqual(viewer.query(),
                         codes.displacement_reply(rest, codes.net_coordinate(rest, 600)))

    def test_two_programs_share_one_session(self):
        first = self.connect()
        first.mode("surface")
        first.solid(True)
        first.select(5, "y")
        first.value(codes.displacement(1.0))
        solid = picture(first, self.session)

        # A program that joins now starts from that state: solid, point 5 raised.
        second = self.connect()
        state = second.state
        self.assertEqual((state.mode_name, state.solid, state.point, state.coord),
                         ("surface", True, 5, 1))
        self.assertEqual(state.net_code(5, "y"), codes.displacement(1.0))
        second.solid(True)                   # already solid: nothing is sent
        self.assertLessEqual(picture(second, self.session).difference(solid), SAME)

        # What the second does, the first follows from the watch.
        second.controls(False)
        harness.wait_until(lambda: first.state.controls is False, 10,
                           "the first program never saw the overlay go")
        first.controls(False)                # so this sends nothing
        no_overlay = picture(first, self.session)
        self.assertGreater(solid.count(is_yellow), 30)
        self.assertEqual(no_overlay.count(is_yellow), 0)
        second.solid(False)
        harness.wait_until(lambda: first.state.solid is False, 10,
                           "the first program never saw the wireframe")
        first.solid(False)
        self.assertGreaterEqual(picture(first, self.session).difference(no_overlay), CHANGED)

    def test_the_watch_tells_who_did_what_and_the_owners_quit_ends_all(self):
        with plasticarium.watch(timeout=30) as session:
            self.assertEqual(session.state, plasticarium.State())
            first, second = self.connect(), self.connect()
            names = {first.local_address: "first", second.local_address: "second"}
            first.mode("surface")
            # The second sees it once the watch has told it.
            harness.wait_until(lambda: second.state.mode == codes.SURFACE, 10,
                               "the second program never saw the mode")
            self.assertEqual(second.select(3, "x"), 499)
            # The first client owns the session: the second's quit is
            # refused, and the link stays.
            with self.assertRaises(plasticarium.Refused):
                second.quit()
            self.assertFalse(second.state.ended)
            first.quit()
            clients = {}
            told = []
            for event in session:
                if event.kind == "join":
                    clients[event.client] = names.get(event.address, event.address)
                else:
                    told.append((event.kind, clients.get(event.client), event.data))
        self.assertEqual(told, [("owner", "first", b""), ("send", "first", b"0300"),
                                ("send", "second", b"S030"), ("reply", "second", b"499"),
                                ("refuse", "second", b"Q000"), ("send", "first", b"Q000"),
                                ("end", None, b"")])
        self.assertTrue(session.state.ended)
        self.assertEqual(self.session.wait_exit(), 0)
        self.assertEqual(self.hub.wait(20), 0)
        with self.assertRaises(plasticarium.ConnectionLost):
            first.mode("taper")

if __name__ == "__main__":
    unittest.main()
