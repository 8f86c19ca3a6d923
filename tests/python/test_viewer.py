"""The Python library against the real viewer: the viewer on an Xvfb of its
own through the harness, in a network namespace of this file's own, driven
by plasticarium.connect() as a user's program would; and against no viewer
at all, where a connect meets itself."""

import os
import subprocess
import sys
import unittest

import harness
import plasticarium
from plasticarium import codes

# A picture "changes" when at least CHANGED pixels differ; it is "the same"
# when at most SAME do (edge pixels where rounding differs).
CHANGED = 1000
SAME = 40


def is_yellow(c):
    return c[0] > 160 and c[1] > 160 and c[2] < 80


def picture(viewer, session):
    """The window once it shows every message sent so far: each pass of the
    viewer's loop draws, then takes one message, so two queries answered
    one after the other mean a frame of this state has reached the screen.
    In taper a pair of queries leaves the edited parameter as it was; in
    the nets a query keeps the selection."""
    for _ in range(2):
        viewer.query()
    return session.screenshot()


class ViewerSession(unittest.TestCase):
    def setUp(self):
        self.session = harness.Session()
        self.addCleanup(self.session.close)

    def connect(self):
        # No wait for the viewer's "Waiting..." line: connect keeps trying.
        viewer = plasticarium.connect(timeout=30, reply_timeout=10)
        self.addCleanup(viewer.close)
        self.session.wait_for_window()
        return viewer


class TypicalExchange(ViewerSession):
    def test_the_surface_exchange_then_quit(self):
        viewer = self.connect()
        viewer.mode("surface")
        self.assertEqual(viewer.select(5, "z"), 499)
        viewer.value(520)
        self.assertEqual(viewer.select(5, "z"), 519)
        self.assertEqual(viewer.query(), 519)
        viewer.value(codes.displacement(-4.99))
        self.assertEqual(viewer.query(), 0)
        viewer.quit()
        self.assertEqual(self.session.wait_exit(), 0)
        with self.assertRaises(plasticarium.ConnectionLost):
            viewer.select(5, "z")

    def test_raw_bytes_reach_the_viewer_as_they_are(self):
        viewer = self.connect()
        # Two whole messages in one write: surface, then point 15's y.
        self.assertEqual(viewer.raw(b"0300S151"), b"499")
        self.assertFalse(viewer.state.known)
        with self.assertRaises(plasticarium.StateUnknown):
            viewer.solid(True)
        # The mode brings the selection back; a select outside the net is
        # refused again, and the link is still in step.
        viewer.mode("ffd")
        with self.assertRaises(ValueError):
            viewer.select(64, "x")
        self.assertEqual(viewer.select(63, "z"), 499)


class ParameterQueries(ViewerSession):
    def test_taper_and_bend_read_back_what_was_set(self):
        viewer = self.connect()
        cases = [("taper", codes.taper_amount, codes.taper_amount_value, codes.taper_amount_reply,
                  codes.taper_centre, codes.taper_centre_value, codes.taper_centre_reply,
                  0.5, 1.2),
                 ("bend", codes.bend_rate, codes.bend_rate_value, codes.bend_rate_reply,
                  codes.bend_centre, codes.bend_centre_value, codes.bend_centre_reply,
                  0.25, -1.5)]
        for (mode, amount, amount_value, amount_reply, centre, centre_value, centre_reply,
             set_amount, set_centre) in cases:
            with self.subTest(mode):
                viewer.mode(mode)
                # A query after a mode change reports and selects the centre.
                self.assertEqual(viewer.query(), 499)
                self.assertEqual(viewer.state.editing, "centre")
                self.assertEqual(viewer.query(), 0)
                self.assertEqual(viewer.state.editing, "amount")
                viewer.value(amount(set_amount))
                self.assertEqual(viewer.query(), 499)
                viewer.value(centre(set_centre))
                self.assertEqual(viewer.query(),
                                 amount_reply(amount_value(amount(set_amount))))
                self.assertEqual(viewer.query(),
                                 centre_reply(centre_value(centre(set_centre))))
        # Twist never answers: refused before sending, and the link stays in step.
        viewer.mode("twist")
        with self.assertRaises(ValueError):
            viewer.query()
        viewer.value(codes.twist_angle(0.7))
        viewer.mode(0)
        self.assertEqual(viewer.query(), 499)


class AbsoluteToggles(ViewerSession):
    def test_each_state_is_set_once_whatever_it_was(self):
        viewer = self.connect()
        wire_torus = picture(viewer, self.session)
        viewer.solid(True)
        solid_torus = picture(viewer, self.session)
        self.assertGreaterEqual(solid_torus.difference(wire_torus), CHANGED)
        viewer.solid(True)
        self.assertLessEqual(picture(viewer, self.session).difference(solid_torus), SAME)

        viewer.cube(True)
        solid_cube = picture(viewer, self.session)
        self.assertGreaterEqual(solid_cube.difference(solid_torus), CHANGED)
        viewer.cube(True)
        viewer.solid(True)
        self.assertLessEqual(picture(viewer, self.session).difference(solid_cube), SAME)
        viewer.solid(False)
        viewer.cube(False)
        viewer.cube(False)
        self.assertLessEqual(picture(viewer, self.session).difference(wire_torus), SAME)

        viewer.mode("ffd")
        viewer.select(0, "x")
        self.assertGreater(picture(viewer, self.session).count(is_yellow), 30 * 25)
        for _ in range(2):
            viewer.controls(False)
            self.assertEqual(picture(viewer, self.session).count(is_yellow), 0)
        viewer.controls(True)
        self.assertGreater(picture(viewer, self.session).count(is_yellow), 30 * 25)


class NothingOnThePort(unittest.TestCase):
    def test_a_connect_that_meets_itself_is_no_viewer(self):
        # Without the check, query() met the library's own "S000" as the
        # reply, and watch() read its own bytes as the hub's greeting.
        library = os.path.dirname(os.path.dirname(plasticarium.__file__))
        cases = [("connect(port=55550, timeout=1).query()", "no viewer at 127.0.0.1:55550"),
                 ("watch(port=55550, timeout=1)", "no hub's watch at 127.0.0.1:55550")]
        for call, said in cases:
            with self.subTest(call):
                program = ("import plasticarium\ntry:\n    plasticarium.%s\n"
                           "except ConnectionError as error:\n    print(error)\n" % call)
                meeting = harness.meeting_itself_argv(55550, [sys.executable, "-c", program])
                if meeting is None:
                    self.skipTest("this machine allows no network namespace")
                done = subprocess.run(meeting, capture_output=True, text=True, timeout=60,
                                      env=dict(os.environ, PYTHONPATH=library))
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(said, done.stdout)


if __name__ == "__main__":
    unittest.main()
