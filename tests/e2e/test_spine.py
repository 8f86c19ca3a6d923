"""The viewer's spine, end to end: start-up order, the window and its
placement, the control link's framing and lifetime, the ways out, and the
fatal start-up failures.

Each test runs the real viewer on an Xvfb display of its own, driven by a
real TCP client on port 55555 inside a private network namespace. The same
cases run against the Linux viewer and, in the Windows stage of
scripts/test, against the Windows one under wine (harness.viewer_under_test:
PLASTICARIUM_WINDOWS_ZIP set); what differs between the two is the
viewer's to say (console line ends, error numbers, window placement).
"""

import os
import shutil
import socket
import subprocess
import threading
import unittest

import harness

TITLE = "Plasticarium"
WAITING = "Waiting for a client to connect...\n"
CONNECTED = "Client Connected!\n"

VIEWER = harness.viewer_under_test()
native_only = unittest.skipIf(VIEWER.windows, "the X toolkit's behaviour, not the Windows viewer's")


def setUpModule():
    VIEWER.prepare()


def tearDownModule():
    VIEWER.clean()


# Helpers beyond the harness ------------------------------------------------

def window_property(display, window_id, name):
    return display.run(["xprop", "-id", window_id, name]).strip()


def cardinals(text):
    """The numbers of an xprop line such as 'NAME(CARDINAL) = 1, 1, 20, 5'."""
    return [int(value) for value in text.split("=", 1)[1].split(",")]


class RootWatch:
    """Records every window created on the root of a display (xev)."""

    PROBE = "_PLASTICARIUM_WATCH_PROBE"

    def __init__(self, display):
        self.process = subprocess.Popen(
            ["xev", "-root", "-event", "substructure", "-event", "property"], env=display.env,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        # xev watches once it reports a change of a root property of ours.
        harness.wait_until(lambda: self._probe(display), 10, "xev did not start watching")

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line)

    def _probe(self, display):
        display.run(["xprop", "-root", "-f", self.PROBE, "8s", "-set", self.PROBE, "1"],
                    check=True)
        return any(self.PROBE in line for line in self.lines)

    def count(self, event):
        """How many times `event` (CreateNotify, MapNotify) came, once the
        watch is ended."""
        self.process.terminate()
        self.process.wait(10)
        self.reader.join(10)
        return sum(line.count(event) for line in self.lines)


# Start-up order and the window ---------------------------------------------

class StartupOrderTest(unittest.TestCase):
    def test_no_window_while_waiting_then_window_at_top_left(self):
        with VIEWER.session() as s:
            s.wait_for_text(WAITING)
            # Blocked in the wait for its client: no window until one comes.
            harness.wait_until(lambda: VIEWER.waiting_for_client(s), 20,
                               "the viewer never blocked in its wait for a client")
            self.assertTrue(s.alive())
            self.assertNotIn('"%s"' % TITLE, s.display.run(["xwininfo", "-root", "-tree"]))
            self.assertEqual(s.text(), WAITING)
            self.assertTrue(s.program.text().endswith(VIEWER.line_end))

            s.connect(wait_window=False)
            s.wait_for_text(CONNECTED)
            s.wait_for_window()
            self.assertTrue(s.text().startswith(WAITING + CONNECTED))
            self.assertEqual(len(s.window_ids()), 1)
            x, y, width, height = s.window_geometry()
            self.assertEqual((width, height), (600, 360))
            self.assertTrue(VIEWER.placed((x, y), (x, y)), "window at %d, %d" % (x, y))
            # Placed by now (before the main loop). No manager runs here, so
            # nothing keeps the window above and its state must not say so.
            s.send(b"S000")
            self.assertEqual(s.reply(), b"499")
            state = window_property(s.display, s.window_ids()[0], "_NET_WM_STATE")
            self.assertNotIn("_NET_WM_STATE_ABOVE", state)

    def test_messages_sent_during_startup_wait_and_are_taken_in_order(self):
        with VIEWER.session() as s:
            s.connect(wait_window=False)
            # Sent before the window is up; they wait in the socket.
            s.send(b"0300")
            s.send(b"6520")
            s.send(b"S052")
            s.wait_for_window()
            # Point 5 z was edited before it was selected: still at rest.
            self.assertEqual(s.reply(), b"499")
            s.send(b"6520")
            s.send(b"S052")
            self.assertEqual(s.reply(), b"519")


# Places a window titled Plasticarium elsewhere, whatever position it asks for.
OPENBOX_PLACING_ELSEWHERE = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications>
    <application title="Plasticarium">
      <position force="yes"><x>200</x><y>150</y></position>
    </application>
  </applications>
</openbox_config>
"""

COVER = "cover"   # the title of the ordinary window mapped over the viewer


def placement(session):
    """Where the viewer's frame (the client area less the manager's borders)
    and its client area stand, and the client area's size."""
    x, y, width, height = session.window_geometry()
    extents = window_property(session.display, session.window_ids()[0], "_NET_FRAME_EXTENTS")
    left, _, top, _ = cardinals(extents) if "=" in extents else (0, 0, 0, 0)
    return (x - left, y - top), (x, y), (width, height)


def placed_at_the_corner(session):
    frame, client, size = placement(session)
    return size == (600, 360) and VIEWER.placed(frame, client)


def activate_and_raise(display, window):
    """Makes `window` the active window and raises it, and returns once the
    manager has handled both: a state request sent after them must show."""
    display.run(["xdotool", "windowactivate", "--sync", window], check=True)
    state = window_property(display, window, "_NET_WM_STATE")
    display.run(["xdotool", "windowraise", window], check=True)
    display.run(["wmctrl", "-i", "-r", window, "-b", "toggle,skip_taskbar"], check=True)
    harness.wait_until(lambda: window_property(display, window, "_NET_WM_STATE") != state, 10,
                       "the window manager did not handle the requests")


class WindowManagerTest(unittest.TestCase):
    """The placement under window managers: the frame at the screen's corner,
    and the window kept above an ordinary window that is activated and raised
    over it, judged by the pixels where the two overlap."""

    def placed_and_kept_above(self, s):
        s.send(b"S000")
        self.assertEqual(s.reply(), b"499")
        harness.wait_until(lambda: placed_at_the_corner(s), 10,
                           "the frame is not at the corner with its size: %r"
                           % (placement(s),))
        x, y, _, _ = s.window_geometry()
        viewer = s.window_ids()[0]
        display = s.display
        before = display.screenshot()
        cover = subprocess.Popen(["xlogo", "-name", COVER, "-bg", "white", "-fg", "white",
                                  "-geometry", "300x200+150+80"], env=display.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = harness.wait_until(lambda: display.viewable_window(COVER), 20,
                                        "the cover window was not mapped")
            cx, cy, cw, ch = display.window_geometry(COVER)
            # The overlap of the two client areas, off their edges.
            left, top = max(x, cx) + 2, max(y, cy) + 2
            right, bottom = min(x + 600, cx + cw) - 2, min(y + 360, cy + ch) - 2
            self.assertGreater((right - left) * (bottom - top), 20000, "too small an overlap")

            def overlap(picture):
                return picture.crop(left, top, right - left, bottom - top)
            area = (right - left) * (bottom - top)
            activate_and_raise(display, window)
            self.assertLessEqual(overlap(display.screenshot()).difference(overlap(before)), 40,
                                 "the activated window covers the viewer")

            # The control: without keep-above the same steps cover the viewer.
            display.run(["wmctrl", "-i", "-r", viewer, "-b", "remove,above"], check=True)
            activate_and_raise(display, window)
            harness.wait_until(
                lambda: overlap(display.screenshot()).difference(overlap(before)) > 0.9 * area,
                10, "without keep-above the other window does not cover the viewer")
        finally:
            cover.kill()
            cover.wait()

    def test_frame_at_the_corner_and_kept_above_an_activated_window(self):
        scratch = harness.scratch_dir()
        config = os.path.join(scratch, "placing-elsewhere.xml")
        with open(config, "w") as out:
            out.write(OPENBOX_PLACING_ELSEWHERE)
        try:
            for manager, arguments in (("openbox", ()), ("icewm", ()),
                                       ("openbox", ("--config-file", config))):
                with self.subTest(manager=manager, arguments=arguments):
                    with harness.Display(window_manager=manager,
                                         window_manager_args=arguments) as display:
                        with VIEWER.session(display=display) as s:
                            s.connect()
                            self.placed_and_kept_above(s)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    @native_only
    def test_display_on_the_command_line_is_the_one_placed(self):
        # DISPLAY names a bare server; the command line the managed one,
        # where the window opens and must be placed.
        with harness.Display() as other, harness.Display(window_manager=True) as display:
            with VIEWER.session(display=display, env={"DISPLAY": other.name},
                                argv_tail=["-display", display.name]) as s:
                s.connect()
                self.assertEqual(other.window_ids(TITLE), [])
                self.placed_and_kept_above(s)


# The control link ----------------------------------------------------------

class ExchangeTest(unittest.TestCase):
    def test_typical_exchange_byte_for_byte(self):
        with VIEWER.session() as s:
            s.connect()
            s.send(bytes([0x30, 0x33, 0x30, 0x30]))
            s.send(bytes([0x53, 0x30, 0x35, 0x32]))
            self.assertEqual(s.reply(), bytes([0x34, 0x39, 0x39]))
            s.send(bytes([0x36, 0x35, 0x32, 0x30]))
            s.send(bytes([0x53, 0x30, 0x35, 0x32]))
            self.assertEqual(s.reply(), bytes([0x35, 0x31, 0x39]))
            self.assertTrue(s.no_reply(0.5))
            # The patch is drawn in red, its net overlaid.
            s.frame_on_screen(b"S052")
            self.assertGreater(s.screenshot().count(
                lambda c: c[0] > 120 and c[1] < 90 and c[2] < 90), 500)
            s.send(b"Q000")
            self.assertEqual(s.wait_exit(), 0)
            # The console holds the viewer's own messages and nothing of the
            # toolkit's (or wine's).
            self.assertEqual(s.text(), WAITING + CONNECTED)

    def test_eight_bytes_in_one_send_are_two_messages_in_order(self):
        with VIEWER.session() as s:
            s.connect()
            s.send(b"0300")
            # Query first (selects point 5 z, replies at rest), then the edit.
            s.send(b"S0526520")
            self.assertEqual(s.reply(), b"499")
            self.assertTrue(s.no_reply(0.5))
            s.send(b"S052")
            self.assertEqual(s.reply(), b"519")

    def test_split_message_is_two_messages(self):
        with VIEWER.session() as s:
            s.connect()
            # Taper mode: amount to 1.0, then two queries leave the amount
            # selected again (the first reports the centre, the second the amount).
            s.send(b"6999")
            s.send(b"S000")
            self.assertEqual(s.reply(), b"499")
            s.send(b"S000")
            self.assertEqual(s.reply(), b"999")

            # "6S00" whole would set the amount to 3.5 and send nothing. The
            # tail goes only once the viewer has read the lone byte (the
            # kernel's count of the connection), so that receive held it alone.
            end = harness.ViewerEnd(s.client)
            s.send(b"6")
            end.wait_read(13, 10, s.alive)
            end.close()
            s.send(b"S00")
            # The tail is a query of its own: it reports the centre ...
            self.assertEqual(s.reply(), b"499")
            # ... and the lone '6' was a set-value with its digits zero
            # (code -5328), which reads back clamped to 000.
            s.send(b"S000")
            self.assertEqual(s.reply(), b"000")


class ClientLifetimeTest(unittest.TestCase):
    def test_second_client_is_never_read(self):
        for first_leaves_before in (True, False):
            with self.subTest(first_leaves_before=first_leaves_before):
                with VIEWER.session() as s:
                    s.connect()
                    s.send(b"S000")
                    self.assertEqual(s.reply(), b"499")
                    if first_leaves_before:
                        s.client.close()
                        s.client = None
                        s.wait_passes()
                    second = harness.connect_client()
                    try:
                        second.sendall(b"S000Q000")
                        unaccepted = harness.ViewerEnd(second)
                        self.addCleanup(unaccepted.close)
                        harness.wait_until(lambda: unaccepted.counts()[0] == 8, 20,
                                           "the second client's bytes never arrived")
                        if first_leaves_before:
                            s.wait_passes()
                        else:
                            # The first client is still served, after them.
                            s.send(b"S000")
                            self.assertEqual(s.reply(), b"000")
                            s.frame_on_screen()
                        self.assertTrue(s.alive(), s.text())
                        # Arrived, none of them read, nothing answered.
                        self.assertEqual(unaccepted.counts()[:2], (8, 8))
                        second.setblocking(False)
                        with self.assertRaises(BlockingIOError):
                            second.recv(16)
                        s.press_key("Escape")
                        self.assertEqual(s.wait_exit(), 0)
                    finally:
                        second.close()

    def test_disconnected_client_leaves_the_viewer_running(self):
        with VIEWER.session() as s:
            s.connect()
            s.send(b"0300")
            s.client.close()
            s.client = None
            s.wait_passes()
            self.assertTrue(s.alive(), s.text())
            # Still drawing: the window is there and the loop takes keys.
            self.assertEqual(len(s.window_ids()), 1)
            s.press_key("Escape")
            self.assertEqual(s.wait_exit(), 0)

    def test_replies_to_a_vanished_client_do_not_end_the_viewer(self):
        with VIEWER.session() as s:
            s.connect()
            s.send(b"0300" + b"S052" * 200)
            s.client.close()
            s.client = None
            # A reply to the closed client draws a reset, and the one after
            # it goes to a reset connection: a few passes take both.
            s.wait_passes(redraws=4)
            self.assertTrue(s.alive(), s.text())
            s.press_key("Escape")
            self.assertEqual(s.wait_exit(), 0)


# The ways out --------------------------------------------------------------

class ShutdownTest(unittest.TestCase):
    def test_quit_message_ends_with_status_zero_and_end_of_stream(self):
        with VIEWER.session() as s:
            s.connect()
            s.send(b"Q000")
            self.assertEqual(s.wait_exit(), 0)
            self.assertTrue(harness.end_of_stream(s.client))

    def test_bytes_behind_quit_are_never_read(self):
        with VIEWER.session() as s:
            s.connect()
            # Whatever the three bytes after 'Q'; the query behind it would
            # reply 499 if it were read.
            s.send(b"Qxyz" + b"S000")
            self.assertEqual(s.wait_exit(), 0)
            self.assertTrue(harness.end_of_stream(s.client))

    def test_escape_ends_with_status_zero_and_end_of_stream(self):
        with VIEWER.session() as s:
            s.connect()
            s.press_key("Escape")
            self.assertEqual(s.wait_exit(), 0)
            self.assertTrue(harness.end_of_stream(s.client))

    def test_other_keys_do_nothing(self):
        with VIEWER.session() as s:
            s.connect()
            for key in ("q", "Q", "Return", "F1", "Up"):
                s.press_key(key)
            # Two more passes of the loop, each with its event handling,
            # have run once two queries sent after the keys are answered.
            s.frame_on_screen()
            self.assertTrue(s.alive(), s.text())
            s.send(b"S000")
            self.assertEqual(s.reply(), b"499")
            # The keys did reach the window: Escape, sent the same way, quits.
            s.press_key("Escape")
            self.assertEqual(s.wait_exit(), 0)

    def test_restart_right_after_quit_binds(self):
        display = harness.Display()
        try:
            with VIEWER.session(display=display) as first:
                first.connect()
                first.send(b"Q000")
                self.assertEqual(first.wait_exit(), 0)
                self.assertTrue(harness.end_of_stream(first.client))
            with VIEWER.session(display=display) as second:
                second.connect()
                second.send(b"S000")
                self.assertEqual(second.reply(), b"499")
                self.assertNotIn("Bind failed", second.text())
        finally:
            display.close()


# Fatal start-up failures ---------------------------------------------------

PORT_TAKEN_HINT = ("port %d is in use by another program (a viewer already running?); end it, "
                   "or start this one with --port N")


class PortTakenTest(unittest.TestCase):
    def test_port_held_by_another_listener(self):
        with harness.holding_port(), harness.Display() as display, VIEWER.ready_on(display):
            watch = RootWatch(display)
            with VIEWER.session(display=display) as s:
                self.assertEqual(s.wait_exit(), 1)
                # The fixed line callers read, then what it means and what to do.
                self.assertEqual(s.text(), "Bind failed: %d.\n%s\n"
                                 % (VIEWER.bind_error, PORT_TAKEN_HINT % 55555))
            self.assertEqual(watch.count(VIEWER.new_window_event), 0,
                             "a window was %s" % VIEWER.new_window_event)


class ShaderFailureTest(unittest.TestCase):
    def setUp(self):
        self.shaders = harness.ShaderFolder()
        self.addCleanup(self.shaders.remove)

    def path(self, name):
        return self.shaders.file(name)

    def run_failing(self, env=None):
        """Runs the viewer in the scratch folder to its exit; returns what it
        printed after the client connected."""
        with VIEWER.session(workdir=self.shaders.path, env=env) as s:
            s.connect(wait_window=False)
            self.assertEqual(s.wait_exit(), 1)
            self.assertTrue(harness.end_of_stream(s.client))
            after = s.text_after_connect()
            self.assertIsNotNone(after, s.text())
            return after

    def test_syntax_error_prints_that_shaders_log(self):
        with open(self.path("barrtwist.vert")) as source:
            lines = source.read().rstrip("\n").split("\n")
        lines.append("float broken = ;")
        with open(self.path("barrtwist.vert"), "w") as source:
            source.write("\n".join(lines) + "\n")
        after = self.run_failing()
        # Mesa's compile log places the error on the appended line.
        self.assertIn("0:%d(" % len(lines), after)
        self.assertIn("error", after)

    def test_link_failure_prints_the_programs_log(self):
        # Compiles, but a vertex shader without main cannot link.
        with open(self.path("barrbend.vert"), "w") as source:
            source.write("#version 110\nuniform float BendRate;\n")
        after = self.run_failing()
        self.assertIn("main", after)
        self.assertIn("error", after)

    def test_unreadable_shader_file_is_named(self):
        cases = [
            ("missing vertex shader", ["barrtwist.vert"], [], "barrtwist.vert"),
            ("missing fragment shader", ["fragment.frag"], [], "fragment.frag"),
            ("empty file", [], ["barrtaper.vert"], "barrtaper.vert"),
            ("first of two is named", ["fragment.frag", "ffd.vert"], [], "ffd.vert"),
        ]
        for label, missing, empty, named in cases:
            with self.subTest(label):
                self.shaders.reset()
                for name in missing:
                    os.remove(self.path(name))
                for name in empty:
                    open(self.path(name), "w").close()
                after = self.run_failing()
                self.assertEqual(after, 'Cannot read shader file "%s".\n' % named)

    def test_no_opengl_2(self):
        # No shaders in the folder: the version test comes before any read.
        for name in harness.SHADER_NAMES:
            os.remove(self.path(name))
        after = self.run_failing(env={"MESA_GL_VERSION_OVERRIDE": "1.4"})
        self.assertEqual(after, "OpenGL 2.0 not supported\n")


if __name__ == "__main__":
    unittest.main()
