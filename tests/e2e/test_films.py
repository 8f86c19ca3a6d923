"""Films of the viewer's window, end to end: a sweep of 20 steps filmed by
the remote (film ... film end) and by the Python library (with
viewer.film(...)) gives 20 frames, each different from the one before, as an
animated GIF and, where the ffmpeg program is installed, as an MP4 video;
--fps sets every frame's time; without ffmpeg an MP4 is refused at once
with a word on what to install; a film that cannot be written leaves no
file.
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
FFMPEG = shutil.which("ffmpeg")
CONVERT = shutil.which("convert")
FORMATS = [".gif"] + ([".mp4"] if FFMPEG else [])
# 50, 100, ..., 950 and 999: twenty twists, each unlike the one before.
SWEEP = "sweep value 50 999 50 0"
STEPS = 20


def frames_of(path, folder):
    """The film's frames as pictures, in order."""
    os.makedirs(folder)
    if path.endswith(".gif"):
        subprocess.run([CONVERT, path, "-coalesce", "-define", "png:color-type=2",
                        "PNG24:" + os.path.join(folder, "f-%03d.png")], check=True, timeout=120)
    else:
        subprocess.run([FFMPEG, "-nostdin", "-loglevel", "error", "-i", path, "-fps_mode",
                        "passthrough", os.path.join(folder, "f-%03d.png")], check=True,
                       timeout=120)
    names = sorted(os.listdir(folder))
    return [harness.Image.load_png(os.path.join(folder, name)) for name in names]


def frame_times(path):
    """Each frame's time in seconds, as the file holds it."""
    if path.endswith(".gif"):
        done = subprocess.run(["identify", "-format", "%T\n", path], capture_output=True,
                              text=True, check=True, timeout=60)
        return [int(value) / 100 for value in done.stdout.split()]
    done = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                           "packet=duration_time", "-of", "csv=p=0", path],
                          capture_output=True, text=True, check=True, timeout=60)
    return [float(value) for value in done.stdout.split()]


def remote(args, env, timeout=120):
    return subprocess.run([REMOTE, "--connect-timeout", "20"] + args, env=env,
                          capture_output=True, text=True, timeout=timeout)


class FilmCase(unittest.TestCase):
    def setUp(self):
        self.folder = harness.scratch_dir()

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def assert_sweep_film(self, path, steps=STEPS):
        frames = frames_of(path, os.path.join(self.folder, "frames-" + os.path.basename(path)))
        self.assertEqual(len(frames), steps)
        for at in range(1, len(frames)):
            self.assertGreater(frames[at].difference(frames[at - 1], 8), 100,
                               "frame %d is frame %d again" % (at, at - 1))
        self.assertEqual((frames[0].width, frames[0].height), (600, 360))


@unittest.skipUnless(REMOTE and CONVERT, "plasticarium-remote and ImageMagick are needed")
class RemoteFilmTest(FilmCase):
    def test_a_sweep_of_20_steps_is_20_frames(self):
        for extension in FORMATS:
            for loop in ([], ["--sleep-when-idle"]):
                with self.subTest(format=extension, loop=loop):
                    path = os.path.join(self.folder, "sweep%s%s" % ("".join(loop), extension))
                    with harness.Session(argv=[VIEWER] + loop) as s:
                        s.wait_for_text(harness.WAITING)
                        done = remote(["mode twist", "solid on", "film " + path, SWEEP,
                                       "film end"], s.display.env)
                        self.assertEqual(done.returncode, 0, done.stderr)
                        self.assertIn("film %s: %d frames" % (path, STEPS), done.stderr)
                    self.assert_sweep_film(path)

    def test_a_rate_gives_every_frame_its_time(self):
        for extension in FORMATS:
            with self.subTest(format=extension):
                path = os.path.join(self.folder, "paced" + extension)
                with harness.Session() as s:
                    s.wait_for_text(harness.WAITING)
                    done = remote(["mode bend", "film %s --fps 10" % path, SWEEP, "film end"],
                                  s.display.env)
                    self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(frame_times(path), [0.1] * STEPS)

    def test_the_sessions_own_pace_by_default(self):
        path = os.path.join(self.folder, "paced.gif")
        with harness.Session() as s:
            s.wait_for_text(harness.WAITING)
            done = remote(["mode taper", "film " + path, "value 300", "wait 600", "value 600",
                           "wait 200", "value 900", "film end"], s.display.env)
            self.assertEqual(done.returncode, 0, done.stderr)
        first, second, last = frame_times(path)
        # Each lasts its wait and the work around it; the last a second.
        self.assertGreaterEqual(first, 0.6)
        self.assertGreaterEqual(second, 0.2)
        self.assertLess(second, first)
        self.assertEqual(last, 1.0)

    def test_mp4_without_ffmpeg_is_refused_before_filming(self):
        path = os.path.join(self.folder, "none.mp4")
        with harness.Session() as s:
            s.wait_for_text(harness.WAITING)
            env = dict(s.display.env, PATH=self.folder)
            done = remote(["mode twist", "film " + path, SWEEP, "film end"], env)
        self.assertEqual(done.returncode, 1)
        self.assertIn("line 2: film %s: cannot write %s: an MP4 video is made by the ffmpeg "
                      "program (ffmpeg: not found); install it" % (path, path), done.stderr)
        self.assertEqual(os.listdir(self.folder), [])

    def test_a_film_that_cannot_be_written_leaves_nothing(self):
        path = os.path.join(self.folder, "missing", "f.gif")
        with harness.Session() as s:
            s.wait_for_text(harness.WAITING)
            done = remote(["mode twist", "film " + path, SWEEP, "film end"], s.display.env)
        self.assertEqual(done.returncode, 1)
        self.assertIn("cannot write %s: No such file or directory" % path, done.stderr)
        self.assertEqual(os.listdir(self.folder), [])

    def test_film_lines_out_of_order_are_refused_before_connecting(self):
        for lines, why in [(["film end"], "no film is being made"),
                           (["film a.gif", "film b.gif"], "a film is being made already"),
                           (["film a.gif --fps 0"], "--fps takes 1 ... 100")]:
            with self.subTest(lines=lines):
                done = remote(lines, os.environ)
                self.assertEqual(done.returncode, 2)
                self.assertIn(why, done.stderr)


@unittest.skipUnless(EXPORT and SOURCE and CONVERT,
                     "plasticarium-export, the library's source and ImageMagick are needed")
class PythonFilmTest(FilmCase):
    PROGRAM = """
import sys, plasticarium
with plasticarium.connect(timeout=20) as viewer:
    viewer.mode("twist")
    viewer.solid(True)
    with viewer.film(sys.argv[1]) as film:
        for code in list(range(50, 1000, 50)) + [999]:
            viewer.value(code)
    print(film.frames)
    try:
        with viewer.film(sys.argv[2]):
            viewer.value(10)
            raise KeyError("stop")
    except KeyError:
        print("stopped")
"""

    def test_a_sweep_of_20_steps_is_20_frames(self):
        for extension in FORMATS:
            with self.subTest(format=extension):
                path = os.path.join(self.folder, "python" + extension)
                dropped = os.path.join(self.folder, "dropped" + extension)
                with harness.Session() as s:
                    s.wait_for_text(harness.WAITING)
                    env = dict(s.display.env, PLASTICARIUM_EXPORT=EXPORT,
                               PYTHONPATH=os.path.join(SOURCE, "tools", "python"))
                    done = subprocess.run([sys.executable, "-c", self.PROGRAM, path, dropped],
                                          env=env, capture_output=True, text=True, timeout=120)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout.split(), [str(STEPS), "stopped"])
                self.assertFalse(os.path.exists(dropped))
                self.assert_sweep_film(path)


if __name__ == "__main__":
    unittest.main()
