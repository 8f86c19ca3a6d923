"""The viewer with --sleep-when-idle, end to end: an idle viewer costs next
to no CPU (and the default loop still draws flat out), a query is answered
from its sleep, a burst is taken whole, and a change, an expose included,
is drawn at once and looks as the flat-out viewer draws it.

"Asleep" is read from the kernel: the viewer's main thread blocked in poll.
"""

import time
import unittest

import harness

VIEWER = harness.VIEWER
SLEEPING = [VIEWER, "--sleep-when-idle"]
IDLE_SECONDS = 5.0


def wait_asleep(session):
    """Waits until the viewer's main thread is blocked in poll()."""
    harness.wait_until(lambda: harness.blocked_in_poll(session.process.pid), 20,
                       "the viewer never went to sleep; console %r" % session.text())


def idle_cpu(session):
    """CPU seconds of the viewer and of its Xvfb over IDLE_SECONDS with
    nothing sent."""
    pids = (session.process.pid, session.display.server.pid)
    before = [harness.cpu_seconds(pid) for pid in pids]
    time.sleep(IDLE_SECONDS)
    return [harness.cpu_seconds(pid) - used for pid, used in zip(pids, before)]


def started(argv):
    s = harness.Session(argv=argv)
    s.connect()
    s.send(b"S000")
    if s.reply() != b"499":
        s.close()
        raise AssertionError("the viewer did not answer its first query")
    return s


class IdleCostTest(unittest.TestCase):
    def test_idle_costs_next_to_nothing_and_the_default_still_runs_flat_out(self):
        with started(SLEEPING) as s:
            wait_asleep(s)
            viewer, server = idle_cpu(s)
            print("asleep for %.0f s: viewer %.3f s, Xvfb %.3f s of CPU"
                  % (IDLE_SECONDS, viewer, server))
            # Drawing or polling without a wait would take seconds.
            self.assertLess(viewer + server, 0.2)
            # Still awake to the link after all that sleep.
            s.send(b"S000")
            self.assertEqual(s.reply(), b"000")
        with started([VIEWER]) as s:
            viewer, server = idle_cpu(s)
            print("flat out for %.0f s: viewer %.3f s, Xvfb %.3f s of CPU"
                  % (IDLE_SECONDS, viewer, server))
            self.assertGreater(viewer, 1.0)


class SleepingLinkTest(unittest.TestCase):
    def test_query_from_sleep_and_a_burst_taken_whole(self):
        with started(SLEEPING) as s:
            s.send(b"0300S052")
            self.assertEqual(s.reply(), b"499")
            wait_asleep(s)
            s.send(b"S052")
            self.assertEqual(s.reply(), b"499")
            wait_asleep(s)
            # One write; it ends in a message with no reply, so only the
            # kernel's count shows that the last one was read too.
            burst = b"6520S052S102S1026800S102S0523030"
            s.send(burst)
            self.assertEqual([s.reply() for _ in range(5)],
                             [b"519", b"499", b"499", b"800", b"519"])
            end = harness.ViewerEnd(s.client)
            try:
                end.wait_read(len(b"S000" b"0300S052" b"S052") + len(burst), 20, s.alive)
            finally:
                end.close()
            self.assertTrue(s.no_reply(0.2))

    def test_a_link_that_ends_leaves_the_viewer_asleep_and_drawing(self):
        with started(SLEEPING) as s:
            s.client.close()
            s.client = None
            # A closed link reads as ready for ever; it must not keep the
            # viewer awake.
            wait_asleep(s)
            viewer, server = idle_cpu(s)
            self.assertLess(viewer + server, 0.2)
            self.assertTrue(s.alive())


class SleepingPictureTest(unittest.TestCase):
    STATE = b"0300" b"1000" b"S052" b"6800" b"S102" b"6300" b"3030" b"4040"

    def picture_of_state(self, argv, sleeping):
        with started(argv) as s:
            s.send(self.STATE + b"S052")
            self.assertEqual([s.reply() for _ in range(3)], [b"499", b"499", b"799"])
            if sleeping:
                # Asleep again means the pass after the last message has
                # drawn its frame and sent it to the server.
                wait_asleep(s)
            else:
                s.frame_on_screen(b"S052")
            shot = s.screenshot()
            exposed = None
            if sleeping:
                # An expose: the window unmapped and mapped again comes back
                # black unless the viewer draws it anew.
                window = s.wait_for_window()
                s.display.run(["xdotool", "windowunmap", "--sync", window], check=True)
                s.display.run(["xdotool", "windowmap", "--sync", window], check=True)
                wait_asleep(s)
                exposed = s.screenshot()
            return shot, exposed

    def test_a_change_is_drawn_at_once_as_the_flat_out_viewer_draws_it(self):
        sleeping, exposed = self.picture_of_state(SLEEPING, True)
        flat_out, _ = self.picture_of_state([VIEWER], False)
        self.assertGreater(flat_out.lit(), 1000)
        self.assertTrue(sleeping == flat_out, "the change was not drawn as the flat-out viewer "
                        "draws it")
        self.assertTrue(exposed == sleeping, "the expose was not drawn")


if __name__ == "__main__":
    unittest.main()
