"""plasticarium-remote against the real viewer, and scripts/run's guided tour
under Xvfb with no display set.

The viewer runs on an Xvfb display of its own (the harness's Session); the
client is the real plasticarium-remote, run as a subprocess in the same
private network namespace.
"""

import os
import re
import shutil
import subprocess
import time
import unittest

import harness

REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")
HUB = os.environ.get("PLASTICARIUM_HUB", "")
SOURCE = os.environ.get("PLASTICARIUM_SOURCE", "")
WAITING = "Waiting for a client to connect..."
CONNECTED = "Client Connected!"
MESSAGE_LENGTH = 4


def run_remote(args, timeout=120):
    """Runs the client to its end; returns the CompletedProcess (text)."""
    return subprocess.run([REMOTE, "--connect-timeout", "20"] + args,
                          capture_output=True, text=True, timeout=timeout)


def either(code):
    """A value set with `code` reads back as the code or one below it."""
    return {"%03d" % code, "%03d" % (code - 1)}


def exactly(code):
    return {"%03d" % code}


@unittest.skipUnless(REMOTE, "plasticarium-remote is not built")
class ClientAgainstViewer(unittest.TestCase):

    # Each script ends with quit: the viewer serves one client per run.
    EXCHANGES = [
        ("the typical exchange: point 5 of the patch raised by 0.21",
         ["mode surface", "select 5 z", "value 520", "select 5 z"],
         [exactly(499), exactly(519)]),
        ("taper queries alternate centre, amount, centre",
         ["mode taper", "query", "query", "query"],
         [exactly(499), exactly(0), exactly(499)]),
        ("taper amount and centre each keep their own value",
         ["mode taper", "value 600", "query", "value 800", "query", "query"],
         [exactly(499), either(600), either(800)]),
        ("bend rate and centre each keep their own value",
         ["mode bend", "value 250", "query", "value 100", "query", "query"],
         [exactly(499), either(250), either(100)]),
        ("two lattice points moved, then both read back",
         ["mode ffd", "select 63 z", "value 800", "select 0 x", "value 300",
          "select 63 z", "select 0 x"],
         [exactly(499), exactly(499), either(800), either(300)]),
        ("a sweep leaves the point at its last code",
         ["mode surface", "select 10 y", "sweep value 499 700 50 10", "select 10 y"],
         [exactly(499), either(700)]),
        ("setting the surface mode again puts the net back to rest",
         ["mode surface", "select 5 z", "value 900", "mode surface", "select 5 z"],
         [exactly(499), exactly(499)]),
    ]

    def test_scripts_set_values_and_read_them_back(self):
        for name, commands, expected in self.EXCHANGES:
            with self.subTest(name), harness.Session() as session:
                session.wait_for_text(WAITING)
                done = run_remote(commands + ["quit"])
                self.assertEqual(done.returncode, 0, done.stderr)
                replies = done.stdout.split()
                self.assertEqual(len(replies), len(expected), done.stdout)
                for reply, allowed in zip(replies, expected):
                    self.assertIn(reply, allowed, done.stdout)
                self.assertEqual(session.wait_exit(), 0, session.text())
                self.assertIn(CONNECTED, session.text())

    def test_wait_holds_the_next_message_back_at_the_viewer(self):
        # When each message reached the viewer, from the kernel's count of
        # the bytes that arrived at its end. The first wait gives this test
        # time to find the connection before the first message comes.
        with harness.Session() as session:
            session.wait_for_text(WAITING)
            started = time.monotonic()
            remote = subprocess.Popen(
                [REMOTE, "--connect-timeout", "20", "wait 500", "mode surface", "wait 500",
                 "mode taper", "quit"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.addCleanup(remote.communicate)
            self.addCleanup(remote.kill)
            port = harness.wait_until(lambda: harness.client_port_of(remote.pid), 20,
                                      "plasticarium-remote did not connect")
            end = harness.ViewerEnd(client_port=port)
            self.addCleanup(end.close)
            # Bounds that hold however late a poll runs: the first message
            # came after the last poll that saw none of it began, the
            # second before the first poll that saw it ended. A poll that
            # finds the connection gone saw it too: the viewer ends it only
            # on the quit that follows both (the statuses below confirm it).
            before_first = started

            def second_arrived():
                nonlocal before_first
                polled = time.monotonic()
                try:
                    arrived = end.counts()[0]
                except FileNotFoundError:
                    return time.monotonic()
                if arrived < MESSAGE_LENGTH:
                    before_first = polled
                return arrived >= 2 * MESSAGE_LENGTH and time.monotonic()
            second = harness.wait_until(second_arrived, 20, "the second message never came",
                                        interval=0.001)
            self.assertGreaterEqual(second - before_first, 0.5,
                                    "wait 500 kept the messages %.0f ms apart at most"
                                    % (1000 * (second - before_first)))
            self.assertEqual(remote.wait(20), 0)
            self.assertEqual(session.wait_exit(), 0, session.text())

    # (arguments, or the lines of a file; the line the client must name)
    BAD_SCRIPTS = [
        (["mode surface", "select 16 z"], "line 2: select 16 z"),
        (["mode ffd", "select 5 y", "select 64 x"], "line 3: select 64 x"),
        (["mode taper", "value 1000"], "line 2: value 1000"),
        (["mode twist", "query"], "line 2: query"),
        (["mode surface", "frobnicate", "select 5 z"], "line 2: frobnicate"),
        (["sweep value 0 1000 10 10"], "line 1: sweep value 0 1000 10 10"),
        (["mode 7"], "line 1: mode 7"),
    ]

    def test_bad_scripts_are_refused_before_connecting(self):
        scratch = harness.scratch_dir()
        self.addCleanup(shutil.rmtree, scratch)
        script = os.path.join(scratch, "bad.txt")
        with open(script, "w") as out:
            # Comments and blank lines count as lines of the file.
            out.write("# raise one point\nmode surface\n\nselect 5 y\nvalue 1200\nquit\n")
        refusals = list(self.BAD_SCRIPTS)
        refusals.append((["-f", script], "line 5: value 1200"))

        with harness.Session() as session:
            session.wait_for_text(WAITING)
            for args, line in refusals:
                with self.subTest(line=line):
                    done = run_remote(args)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertEqual(done.stdout, "")
                    self.assertIn(line, done.stderr)
                    # Nothing connected: the viewer is still waiting for its client.
                    self.assertTrue(session.alive(), session.text())
                    self.assertNotIn(CONNECTED, session.text())

            done = run_remote(["mode surface", "select 15 z", "value 400", "select 15 z",
                               "quit"])
            self.assertEqual(done.returncode, 0, done.stderr)
            replies = done.stdout.split()
            self.assertEqual(len(replies), 2, done.stdout)
            self.assertEqual(replies[0], "499")
            self.assertIn(replies[1], either(400))
            self.assertEqual(session.wait_exit(), 0, session.text())


@unittest.skipUnless(REMOTE, "plasticarium-remote is not built")
class NothingOnThePort(unittest.TestCase):

    def test_a_refused_connect_says_what_to_do_on_the_next_line(self):
        done = subprocess.run([REMOTE, "--port", "55550", "--connect-timeout", "0", "query"],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual((done.returncode, done.stdout), (1, ""), done.stderr)
        self.assertEqual(done.stderr,
                         "plasticarium-remote: could not connect to 127.0.0.1:55550 within 0 s: "
                         "Connection refused\n"
                         "nothing listens on port 55550 of 127.0.0.1: start the viewer or its "
                         "hub first, or give the --host and --port it listens on\n")

    def test_a_connect_that_meets_itself_is_no_viewer(self):
        # Without the check the remote read its own "S000" back as the reply
        # and exited 0, and the hub said it was ready.
        cases = [("plasticarium-remote", [REMOTE, "--port", "55550", "--connect-timeout", "1",
                                          "query"], "could not connect to 127.0.0.1:55550")]
        if HUB:
            cases.append(("plasticarium-hub", [HUB, "--port", "55550", "--connect-timeout", "1"],
                          "could not reach the viewer at 127.0.0.1:55550"))
        for name, argv, said in cases:
            with self.subTest(name):
                meeting = harness.meeting_itself_argv(55550, argv)
                if meeting is None:
                    self.skipTest("this machine allows no network namespace")
                done = subprocess.run(meeting, capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertIn(said, done.stderr)


    def test_a_wait_for_the_viewer_is_said_once_and_a_name_not_found_named_as_such(self):
        # No viewer: a second in, it says once what it waits for; the
        # failure's next line then says to start the viewer.
        done = subprocess.run([REMOTE, "--connect-timeout", "3", "mode surface"],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 1)
        waiting = "waiting for the viewer at 127.0.0.1:%d (up to 3 s)" % harness.PORT
        self.assertEqual(done.stderr.count(waiting), 1, done.stderr)
        self.assertIn("\nnothing listens on port %d of 127.0.0.1: start the viewer first, "
                      "or give the --host and --port it listens on\n" % harness.PORT, done.stderr)
        # A host whose name no lookup finds: no hint at a viewer.
        done = subprocess.run([REMOTE, "--host", "no-such-host.invalid", "--connect-timeout", "2",
                               "mode surface"], capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertIn("plasticarium-remote: could not look up the host no-such-host.invalid: ",
                      done.stderr)
        self.assertNotIn("viewer", done.stderr)
        self.assertIn("\nno-such-host.invalid could not be looked up: check its spelling, or give "
                      "its address (127.0.0.1 for this machine)\n", done.stderr)
        self.assertNotIn("waiting for the viewer", done.stderr)

    def test_a_viewer_that_comes_late_is_waited_for_and_one_there_at_once_is_not(self):
        remote = harness.Program([REMOTE, "--connect-timeout", "60", "mode surface",
                                  "select 5 z", "quit"])
        self.addCleanup(remote.stop)
        remote.wait_for_text("waiting for the viewer at 127.0.0.1:%d" % harness.PORT, 30)
        with harness.Session() as session:
            self.assertEqual(remote.wait(60), 0, remote.text())
            self.assertEqual(session.wait_exit(), 0)
        self.assertEqual(remote.text().count("waiting for the viewer"), 1, remote.text())
        self.assertIn("499", remote.text())
        with harness.Session() as session:
            session.wait_for_text(harness.WAITING)
            done = run_remote(["mode surface", "quit"])
            self.assertEqual((done.returncode, done.stderr), (0, ""))
            self.assertEqual(session.wait_exit(), 0)


# scripts/run ----------------------------------------------------------------

def read_png(path):
    """(width, height, RGB bytes) of an 8-bit RGB PNG, any filter types."""
    with open(path, "rb") as source:
        return harness.png_pixels(source.read())


def picture_summary(width, rgb):
    """(lit pixels, their centre (x, y), red pixels) of a picture."""
    lit = red = sum_x = sum_y = 0
    for index in range(0, len(rgb), 3):
        r, g, b = rgb[index], rgb[index + 1], rgb[index + 2]
        if max(r, g, b) > 8:
            lit += 1
            sum_x += (index // 3) % width
            sum_y += (index // 3) // width
        if r > 120 and g < 90 and b < 90:
            red += 1
    centre = (sum_x / lit, sum_y / lit) if lit else (None, None)
    return lit, centre, red


def tour_marks():
    with open(os.path.join(SOURCE, "examples", "tour.txt")) as tour:
        return [m.group(1) for m in (re.match(r"\s*mark\s+(\S+)", line) for line in tour) if m]


@unittest.skipUnless(REMOTE and SOURCE, "plasticarium-remote or the source tree is not known")
class ScriptsRunWithoutDisplay(unittest.TestCase):

    def test_tour_saves_a_picture_of_every_stage(self):
        # The build this test runs from: PLASTICARIUM_VIEWER is BUILD/bin/plasticarium.
        build = os.path.dirname(os.path.dirname(os.path.abspath(harness.VIEWER)))
        self.assertTrue(os.path.exists(os.path.join(build, "CMakeCache.txt")), build)
        out = harness.scratch_dir()
        self.addCleanup(shutil.rmtree, out)
        # What an earlier tour left goes; other files stay.
        for name in ("07-old-stage.png", "99-gone.png", "tour.gif", "notes.txt"):
            with open(os.path.join(out, name), "wb") as stale:
                stale.write(b"old")
        env = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
        env.update(PLASTICARIUM_BUILD_DIR=build, PLASTICARIUM_TOUR_OUT=out)

        done = subprocess.run([os.path.join(SOURCE, "scripts", "run")], env=env,
                              cwd=SOURCE, capture_output=True, text=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("pictures of the tour are in %s/" % out, done.stdout)

        marks = tour_marks()
        self.assertEqual(len(marks), 16)
        expected = ["%02d-%s.png" % (n + 1, mark) for n, mark in enumerate(marks)]
        pictures = sorted(name for name in os.listdir(out) if name.endswith(".png"))
        self.assertEqual(pictures, expected + ["panel.png"])
        self.assertTrue(os.path.exists(os.path.join(out, "notes.txt")))

        previous = None
        for name in expected:
            with self.subTest(name):
                width, height, rgb = read_png(os.path.join(out, name))
                self.assertEqual((width, height), (harness.WINDOW_WIDTH, harness.WINDOW_HEIGHT))
                lit, (x, y), red = picture_summary(width, rgb)
                # A model on the dark background: neither empty nor one flat colour.
                self.assertGreater(lit, 1000, "%s is (nearly) black" % name)
                self.assertLess(lit, width * height - 1000, "%s has no background" % name)
                # The camera looks at the model's centre, and the model is red:
                # a picture read with the wrong pixel layout fails both.
                self.assertLess(abs(x - width / 2), 50, "%s: drawing centred at x %d" % (name, x))
                self.assertLess(abs(y - height / 2), 50, "%s: drawing centred at y %d" % (name, y))
                self.assertGreater(red, 1000, "%s shows no red model" % name)
                # Each stage shows something new.
                self.assertNotEqual(rgb, previous, "%s repeats the stage before" % name)
                previous = rgb

        # After the tour, the panel beside a fresh viewer: wider than the
        # viewer's window, the viewer's red model at the left.
        width, height, rgb = read_png(os.path.join(out, "panel.png"))
        self.assertGreater(width, harness.WINDOW_WIDTH + 300)
        self.assertGreater(height, harness.WINDOW_HEIGHT)
        viewer_part = b"".join(rgb[row * width * 3:(row * width + harness.WINDOW_WIDTH) * 3]
                               for row in range(harness.WINDOW_HEIGHT))
        self.assertGreater(picture_summary(harness.WINDOW_WIDTH, viewer_part)[2], 1000)
        self.assertIn("the viewer and the panel: ", done.stdout)

        gif = os.path.join(out, "tour.gif")
        if shutil.which("convert") or shutil.which("magick"):
            with open(gif, "rb") as animation:
                self.assertIn(animation.read(6), (b"GIF87a", b"GIF89a"))
        else:
            self.assertFalse(os.path.exists(gif))


if __name__ == "__main__":
    unittest.main()
