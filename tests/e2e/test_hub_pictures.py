"""Pictures the session's hub takes for its clients, end to end: a client
with no access to the viewer's display (no DISPLAY at all) asks the hub,
which runs beside the viewer, and gets the PNG on the watch (`picture ID
SENT`). In every mode, from the remote and from the Python library, the
picture equals the viewer's window once the client has left: taken before
the hub had forwarded and the viewer drawn the client's last message, it
would show the state before it. A picture that cannot be taken is said,
with no file left; a watcher that reads a big answer slowly is not dropped.
"""

import base64
import os
import shutil
import socket
import subprocess
import sys
import time
import unittest

import harness
import test_pictures

VIEWER = harness.VIEWER
HUB = harness.hub.HUB
REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")
EXPORT = os.environ.get("PLASTICARIUM_EXPORT", "")
SOURCE = os.environ.get("PLASTICARIUM_SOURCE", "")
PYTHON_LIBRARY = os.path.join(SOURCE, "tools", "python")
CLIENT_PORT = str(harness.hub.CLIENT_PORT)
# Room for the largest window.
SCREEN = "2048x1200x24"

# Each mode moved away from its reset, as the direct pictures' test sets it.
MODES = test_pictures.MODES


def without_display():
    """Our environment with no display to reach, nor plasticarium-export to
    run: the client's machine in another room."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "PLASTICARIUM_EXPORT"):
        env.pop(name, None)
    return env


def remote(args, env=None, timeout=60):
    return subprocess.run([REMOTE, "--connect-timeout", "20", "--port", CLIENT_PORT] + args,
                          env=env or without_display(), capture_output=True, text=True,
                          timeout=timeout)


def python_env():
    env = without_display()
    env["PYTHONPATH"] = PYTHON_LIBRARY + os.pathsep + env.get("PYTHONPATH", "")
    return env


def steady_screen(session):
    return harness.steady(session.screenshot, 20, "the window did not settle")


def assert_asked_after_all_it_sent(test, hub, watcher):
    """The hub's console names the request of the client that has just left
    with its number and the count of every message it sent."""
    lines = watcher.until(lambda line: line.startswith("leave "))
    client = int(lines[-1].split()[1])
    sent = sum(1 for line in lines if line.split()[:2] in (["send", str(client)],
                                                           ["refuse", str(client)]))
    asked = [line for line in hub.text().splitlines() if "asks for a picture" in line]
    test.assertTrue(asked, hub.text())
    test.assertIn("once client %d's first %d messages are drawn" % (client, sent), asked[-1])


def viewer_and_hub(test, size=None, hub_env=None, hub_args=(), display=None):
    """A viewer (at `size`) and a hub in front of it on the viewer's display
    (or `hub_env`'s); both end with the test."""
    argv = [VIEWER] + (["--size", size] if size else [])
    session = harness.Session(argv=argv, display=display)
    test.addCleanup(session.close)
    session.wait_for_text(harness.WAITING)
    hub = harness.Hub(list(hub_args), env=hub_env or session.display.env)
    test.addCleanup(hub.close)
    return session, hub


@unittest.skipUnless(REMOTE and HUB and EXPORT, "the remote, the hub and the exporter are needed")
class RemoteThroughTheHubTest(unittest.TestCase):
    def setUp(self):
        self.folder = harness.scratch_dir()
        self.addCleanup(shutil.rmtree, self.folder, True)

    def test_every_mode_gives_the_window_after_the_last_message(self):
        session, hub = viewer_and_hub(self)
        watcher = hub.watcher()
        self.addCleanup(watcher.close)
        watcher.lines_until_ready()
        for name, lines in MODES:
            with self.subTest(mode=name):
                path = os.path.join(self.folder, name + ".png")
                done = remote(lines + ["picture " + path])
                self.assertEqual(done.returncode, 0, done.stderr)
                assert_asked_after_all_it_sent(self, hub, watcher)
                self.assertIn("picture %s: 600 x 360" % path, done.stderr)
                picture = harness.Image.load_png(path)
                self.assertEqual(picture, steady_screen(session))
                self.assertFalse(picture.blank())
        self.assertNotIn("dropped", hub.text())

    def test_at_another_size_the_picture_has_it(self):
        with harness.Display(screen_size=SCREEN) as display:
            session, _ = viewer_and_hub(self, size="1200x720", display=display)
            path = os.path.join(self.folder, "big.png")
            done = remote(MODES[3][1] + ["picture " + path])
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn("picture %s: 1200 x 720" % path, done.stderr)
            self.assertEqual(harness.Image.load_png(path), steady_screen(session))

    def test_a_picture_that_cannot_be_taken_is_said_and_no_file_left(self):
        # The hub's display holds no viewer's window: its capture fails.
        with harness.Display() as elsewhere:
            viewer_and_hub(self, hub_env=elsewhere.env)
            path = os.path.join(self.folder, "none.png")
            done = remote(["mode surface", "picture " + path])
            self.assertEqual(done.returncode, 1, done.stderr)
            self.assertIn("line 2: picture %s: the hub could not take the picture: cannot "
                          "read the viewer's window: " % path, done.stderr)
            self.assertEqual(os.listdir(self.folder), [])


@unittest.skipUnless(HUB and EXPORT and SOURCE, "the hub, the exporter and the library are needed")
class PythonThroughTheHubTest(unittest.TestCase):
    def test_every_mode_gives_the_window_after_the_last_message(self):
        folder = harness.scratch_dir()
        self.addCleanup(shutil.rmtree, folder, True)
        session, hub = viewer_and_hub(self)
        watcher = hub.watcher()
        self.addCleanup(watcher.close)
        watcher.lines_until_ready()
        code = test_pictures.PICTURE_PROGRAM % ([lines for _, lines in MODES],)
        program = subprocess.Popen(
            [sys.executable, "-c", code, CLIENT_PORT, folder, "through-hub"], env=python_env(),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(harness.stop_process, program)
        for name, _ in MODES:
            said = program.stdout.readline().strip()
            self.assertEqual(said, name, program.stderr.read() if not said else "")
            self.assertEqual(harness.Image.load_png(os.path.join(folder, name + ".png")),
                             session.screenshot(), name)
            program.stdin.write("\n")
            program.stdin.flush()
        self.assertEqual(program.wait(30), 0, program.stderr.read())
        assert_asked_after_all_it_sent(self, hub, watcher)
        self.assertNotIn("dropped", hub.text())

    def test_a_picture_that_cannot_be_taken_raises_and_no_file_is_left(self):
        folder = harness.scratch_dir()
        self.addCleanup(shutil.rmtree, folder, True)
        with harness.Display() as elsewhere:
            viewer_and_hub(self, hub_env=elsewhere.env)
            done = subprocess.run([sys.executable, "-c", """
import sys, plasticarium
with plasticarium.connect(port=int(sys.argv[1]), timeout=20) as viewer:
    viewer.mode("surface")
    try:
        viewer.picture(sys.argv[2])
    except plasticarium.ExportFailed as error:
        print("ExportFailed", error)
""", CLIENT_PORT, os.path.join(folder, "none.png")], env=python_env(), capture_output=True,
                                  text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("ExportFailed the hub could not take the picture: cannot read the "
                      "viewer's window: ", done.stdout)
        self.assertEqual(os.listdir(folder), [])


@unittest.skipUnless(HUB and EXPORT, "the hub and the exporter are needed")
class WatchPictureTest(unittest.TestCase):
    """The request on the watch itself, as any watcher may send it."""

    def test_a_slow_watcher_gets_a_big_answer_whole_and_stays(self):
        with harness.Display(screen_size=SCREEN) as display:
            session, hub = viewer_and_hub(self, size="1920x1080", display=display,
                                          hub_args=["--client-buffer", "2048"])
            watcher = hub.watcher()
            self.addCleanup(watcher.close)
            watcher.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 2048)
            watcher.lines_until_ready()
            client = hub.client()
            self.addCleanup(client.close)
            number = int(watcher.until(lambda line: line.startswith("join "))[-1].split()[1])
            client.sendall(b"0300S052")
            self.assertEqual(harness.receive_replies(client, 1, 10), [b"499"])
            watcher.socket.sendall(b"picture %d 2\n" % number)
            # A couple of kilobytes at a time, slower than the hub writes,
            # with the other client's lines coming meanwhile.
            pending, start, reads = watcher.pending, -1, 0
            while start < 0 or pending.find(b"\n", start + 1) < 0:
                piece = watcher.socket.recv(2048)
                self.assertTrue(piece, "the hub closed the watcher: %s" % hub.text())
                if start < 0:
                    found = (b"\n" + pending + piece).find(b"\npicture ")
                    start = found if found >= 0 else -1
                pending += piece
                reads += 1
                if reads < 30:
                    client.sendall(b"S052")
                time.sleep(0.0005)
            answer = pending[start:pending.find(b"\n", start + 1)]
            self.assertTrue(answer.startswith(b"picture %d 2 png " % number), answer[:60])
            # Far past what the hub holds for a watcher's lines.
            self.assertGreater(len(answer), 2048 * 4)
            folder = harness.scratch_dir()
            self.addCleanup(shutil.rmtree, folder, True)
            png = os.path.join(folder, "slow.png")
            with open(png, "wb") as out:
                out.write(base64.b64decode(answer.split()[4], validate=True))
            picture = harness.Image.load_png(png)
            self.assertEqual((picture.width, picture.height), (1920, 1080))
            self.assertEqual(picture, steady_screen(session))
            self.assertNotIn("dropped", hub.text())

    def test_a_client_not_connected_gets_a_failure(self):
        _, hub = viewer_and_hub(self)
        watcher = hub.watcher()
        self.addCleanup(watcher.close)
        watcher.lines_until_ready()
        watcher.socket.sendall(b"picture 77 0\n")
        answer = watcher.until(lambda line: line.startswith("picture "))[-1]
        self.assertTrue(answer.startswith("picture 77 0 failed client\\x2077\\x20is\\x20not"),
                        answer)


if __name__ == "__main__":
    unittest.main()
