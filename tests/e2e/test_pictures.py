"""Pictures of the viewer's window from the clients, end to end: the
remote's picture command and the Python library's Viewer.picture, straight
to the viewer and through the session hub, in every mode and both loops of
the viewer. Each picture is taken right after the messages that set the
state, and must equal the window as the screen then shows it: taken any
earlier, it would show the state before them. Bad files are refused with
a message and leave nothing behind.
"""

import os
import shutil
import subprocess
import sys
import unittest

import harness

VIEWER = harness.VIEWER
REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")
EXPORT = os.environ.get("PLASTICARIUM_EXPORT", "")
SOURCE = os.environ.get("PLASTICARIUM_SOURCE", "")
PYTHON_LIBRARY = os.path.join(SOURCE, "tools", "python")

# Each mode, set and moved away from its reset, so a picture taken before
# the messages were drawn shows another state.
MODES = [
    ("taper", ["mode taper", "solid on", "value 800"]),
    ("twist", ["mode twist", "solid on", "value 700"]),
    ("bend", ["mode bend", "object cube", "solid on", "value 900"]),
    ("surface", ["mode surface", "solid on", "select 5 z", "value 800"]),
    ("ffd", ["mode ffd", "solid on", "select 63 y", "value 900"]),
]
LOOPS = [[], ["--sleep-when-idle"]]


# A program of the Python library's: each script of `lines` sent, then its
# picture saved as ARG2/MODE.png; it says the mode and waits for a line, so
# the test compares the picture with the screen before the next script.
PICTURE_PROGRAM = """
import sys, plasticarium
with plasticarium.connect(port=int(sys.argv[1]), timeout=20) as viewer:
    if sys.argv[3:] == ["through-hub"]:
        assert viewer.follows_session
    for script in %r:
        for line in script:
            word, *rest = line.split()
            if word == "mode":
                viewer.mode(rest[0])
            elif word == "solid":
                viewer.solid(True)
            elif word == "object":
                viewer.cube(True)
            elif word == "select":
                viewer.select(int(rest[0]), rest[1])
            elif word == "value":
                viewer.value(int(rest[0]))
        picture = viewer.picture(sys.argv[2] + "/" + script[0].split()[1] + ".png")
        assert picture._repr_png_() == bytes(picture)
        assert (picture.width, picture.height) == (600, 360)
        sys.stdout.write(script[0].split()[1] + "\\n")
        sys.stdout.flush()
        sys.stdin.readline()
"""


def remote(args, env, timeout=60):
    return subprocess.run([REMOTE, "--connect-timeout", "20"] + args, env=env,
                          capture_output=True, text=True, timeout=timeout)


def library_env(display):
    env = dict(display.env, PLASTICARIUM_EXPORT=EXPORT)
    env["PYTHONPATH"] = PYTHON_LIBRARY + os.pathsep + env.get("PYTHONPATH", "")
    return env


def python(program, env, timeout=60):
    return subprocess.run([sys.executable, "-c", program], env=env, capture_output=True,
                          text=True, timeout=timeout)


def steady_screen(session):
    """The window once two screenshots agree (the client has left)."""
    return harness.steady(session.screenshot, 20, "the window did not settle")


@unittest.skipUnless(REMOTE and EXPORT, "plasticarium-remote and plasticarium-export are needed")
class RemotePictureTest(unittest.TestCase):
    def setUp(self):
        self.folder = harness.scratch_dir()

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_the_picture_is_the_window_after_every_message_before_it(self):
        for loop in LOOPS:
            for name, lines in MODES:
                with self.subTest(mode=name, loop=loop):
                    path = os.path.join(self.folder, "%s%s.png" % (name, "".join(loop)))
                    with harness.Session(argv=[VIEWER] + loop) as s:
                        s.wait_for_text(harness.WAITING)
                        done = remote(lines + ["picture " + path], s.display.env)
                        self.assertEqual(done.returncode, 0, done.stderr)
                        self.assertIn("picture %s: 600 x 360" % path, done.stderr)
                        picture = harness.Image.load_png(path)
                        self.assertEqual(picture, steady_screen(s))
                        self.assertFalse(picture.blank())

    def test_through_the_hub_as_straight(self):
        path = os.path.join(self.folder, "hub.png")
        with harness.Session() as s:
            s.wait_for_text(harness.WAITING)
            with harness.Hub(env=s.display.env):
                done = remote(["--port", str(harness.hub.CLIENT_PORT)] + MODES[3][1]
                              + ["picture " + path], s.display.env)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(harness.Image.load_png(path), steady_screen(s))

    def test_a_file_that_cannot_be_written_is_named_and_nothing_is_left(self):
        blocker = os.path.join(self.folder, "a-file")
        with open(blocker, "w") as out:
            out.write("not a folder\n")
        for path, why in [(os.path.join(self.folder, "missing", "p.png"),
                           "No such file or directory"),
                          (os.path.join(blocker, "p.png"), "Not a directory")]:
            with self.subTest(path=path), harness.Session() as s:
                s.wait_for_text(harness.WAITING)
                done = remote(["mode surface", "picture " + path], s.display.env)
                self.assertEqual(done.returncode, 1)
                self.assertIn("line 2: picture %s: cannot write %s: %s" % (path, path, why),
                              done.stderr)
        self.assertEqual(sorted(os.listdir(self.folder)), ["a-file"])

    def test_an_unknown_extension_is_refused_before_connecting(self):
        for line in ["picture p.jpg", "picture p", "film f.avi", "shape s.dae", "picture"]:
            with self.subTest(line=line):
                done = remote(["mode surface", line], os.environ)
                self.assertEqual(done.returncode, 2)
                self.assertIn("line 2: %s: " % line, done.stderr)
        self.assertIn("picture writes a .png file, not p.jpg",
                      remote(["picture p.jpg"], os.environ).stderr)


@unittest.skipUnless(EXPORT and SOURCE, "plasticarium-export and the library's source are needed")
class PythonPictureTest(unittest.TestCase):
    def pictures(self, port, hub=False, modes=MODES):
        folder = harness.scratch_dir()
        try:
            with harness.Session() as s:
                s.wait_for_text(harness.WAITING)
                hub_run = harness.Hub(env=s.display.env) if hub else None
                try:
                    program = subprocess.Popen(
                        [sys.executable, "-c", PICTURE_PROGRAM % ([lines for _, lines in modes],),
                         str(port), folder],
                        env=library_env(s.display), stdin=subprocess.PIPE,
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                    try:
                        for name, _ in modes:
                            said = program.stdout.readline().strip()
                            self.assertEqual(said, name, program.stderr.read()
                                             if not said else "")
                            screen = s.screenshot()
                            self.assertEqual(harness.Image.load_png(
                                os.path.join(folder, name + ".png")), screen, name)
                            program.stdin.write("\n")
                            program.stdin.flush()
                        self.assertEqual(program.wait(30), 0, program.stderr.read())
                    finally:
                        harness.stop_process(program)
                finally:
                    if hub_run:
                        hub_run.close()
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def test_in_every_mode_straight(self):
        self.pictures(harness.PORT)

    def test_through_the_hub(self):
        # The modes whose queries the hub routes back; the twist mode
        # answers none, and the kernel's count is of what the hub read.
        self.pictures(harness.hub.CLIENT_PORT, hub=True,
                      modes=[mode for mode in MODES if mode[0] != "twist"])

    def test_bad_files_raise_and_leave_nothing(self):
        folder = harness.scratch_dir()
        try:
            with harness.Session() as s:
                s.wait_for_text(harness.WAITING)
                done = python("""
import plasticarium
with plasticarium.connect(timeout=20) as viewer:
    viewer.mode("surface")
    for path in (%r, %r):
        try:
            viewer.picture(path)
        except (ValueError, plasticarium.ExportFailed) as error:
            print(type(error).__name__, error)
""" % (os.path.join(folder, "p.jpg"), os.path.join(folder, "missing", "p.png")),
                    library_env(s.display))
                self.assertEqual(done.returncode, 0, done.stderr)
                lines = done.stdout.splitlines()
                self.assertIn("ValueError a picture is written as a .png file", lines[0])
                self.assertIn("ExportFailed cannot write", lines[1])
                self.assertIn("No such file or directory", lines[1])
            self.assertEqual(os.listdir(folder), [])
        finally:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
