"""scripts/run --tour --pictures DIR on a desktop: the tour plays in the
viewer's own window, and each stage is read back from that live window as
DIR/NN-STAGE.png, with DIR/tour.gif of them; the window stays open.

What scripts/run runs once it has built (scripts/lib/tour.py; the build is
left out, as test_panel's desktop case leaves it out), on this test's Xvfb
with a window manager as the desktop, and a short script of three stages in
place of the guided tour. And what scripts/run says of the option.
"""

import os
import subprocess
import sys
import tempfile
import unittest

import harness

SOURCE = os.environ.get("PLASTICARIUM_SOURCE", "")
# Written as the tour is: a pause before each mark for the stage to settle,
# and one after it, while the picture is taken.
STAGES = """mode surface
solid on
wait 400
mark patch
wait 800
select 5 y
value 800
wait 400
mark bulge
wait 800
mode ffd
wait 400
mark lattice
wait 800
"""


@unittest.skipUnless(SOURCE and harness.VIEWER, "the source tree or the viewer is not known")
class TourPicturesOnADesktop(unittest.TestCase):

    def test_each_stage_is_read_from_the_live_window_and_a_gif_made(self):
        bin_dir = os.path.dirname(os.path.abspath(harness.VIEWER))
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        script = os.path.join(scratch.name, "stages.txt")
        with open(script, "w") as out:
            out.write(STAGES)
        slides = os.path.join(scratch.name, "lecture", "slides")
        display = harness.Display(window_manager=True)
        self.addCleanup(display.close)
        desktop = dict(display.env)
        desktop.pop("LIBGL_ALWAYS_SOFTWARE", None)
        run = harness.Program([sys.executable, os.path.join(SOURCE, "scripts", "lib", "tour.py"),
                               "tour", bin_dir, script, "--pictures", slides],
                              cwd=SOURCE, env=desktop)
        self.addCleanup(run.stop)
        run.wait_for_text("the tour is over", 120)
        names = sorted(os.listdir(slides))
        self.assertEqual(names[:3], ["01-patch.png", "02-bulge.png", "03-lattice.png"])
        self.assertIn("the animation is", run.text())
        self.assertEqual(names[3:], ["tour.gif"])
        with open(os.path.join(slides, "tour.gif"), "rb") as gif:
            self.assertEqual(gif.read(4), b"GIF8")
        # The window's own pixels, inside the manager's frame: its size, and
        # each stage another picture.
        x, y, width, height = display.window_geometry(harness.TITLE)
        pictures = [harness.Image.load_png(os.path.join(slides, name)) for name in names[:3]]
        for name, picture in zip(names, pictures):
            self.assertEqual((picture.width, picture.height), (width, height), name)
            self.assertFalse(picture.blank(), name)
        self.assertGreater(pictures[0].difference(pictures[1]), 500)
        self.assertGreater(pictures[1].difference(pictures[2]), 500)
        # The window stays open on the last stage: what the screen shows
        # there is the last picture.
        shown = harness.steady(lambda: display.screenshot(x, y, width, height), 30,
                               "the window never held still")
        self.assertLess(shown.difference(pictures[2]), 50)
        display.move_pointer(x + width // 2, y + height // 2)
        display.run(["xdotool", "key", "Escape"], check=True)
        self.assertEqual(run.wait(30), 0, run.text())

    def test_scripts_run_takes_pictures_with_the_tour_alone(self):
        run = os.path.join(SOURCE, "scripts", "run")
        told = subprocess.run([run, "--help"], capture_output=True, text=True, timeout=60)
        self.assertEqual(told.returncode, 0)
        self.assertIn("scripts/run --tour --pictures DIR", told.stdout)
        cases = [
            (["--pictures", "slides"], "--pictures goes with --tour"),
            (["--viewer", "--pictures", "slides"], "--pictures goes with --tour"),
            (["--tour", "--pictures"], "--pictures needs a folder"),
            (["--tour", "--pictures", "slides", "--viewer"], "one option at most"),
        ]
        for args, said in cases:
            with self.subTest(args=args):
                done = subprocess.run([run] + args, capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(said, done.stderr)


if __name__ == "__main__":
    unittest.main()
