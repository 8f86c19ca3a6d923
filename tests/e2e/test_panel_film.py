"""The panel's Record animation, end to end: the button and its key (f)
start a film of the viewer's window into the pictures folder and stop it;
each change the panel made meanwhile is one frame of the animated GIF.
"""

import contextlib
import os
import re
import shutil
import subprocess
import unittest

import harness

CONVERT = shutil.which("convert")


def gif_frames(path, folder):
    subprocess.run([CONVERT, path, "-coalesce", "-define", "png:color-type=2",
                    "PNG24:" + os.path.join(folder, "f-%03d.png")], check=True, timeout=60)
    return [harness.Image.load_png(os.path.join(folder, name))
            for name in sorted(os.listdir(folder))]


@contextlib.contextmanager
def panel_beside_a_viewer(test, what):
    """A viewer and a panel linked to it on a desktop of their own, the
    panel saving into a fresh folder named `what`; yields the display, the
    viewer, the panel and that folder."""
    scratch = harness.scratch_dir()
    test.addCleanup(shutil.rmtree, scratch)
    folder = os.path.join(scratch, what)
    with harness.Display(window_manager=True) as display, \
            harness.Session(display=display) as viewer:
        viewer.wait_for_text(harness.WAITING)
        with harness.Panel(display, args=["--pictures", folder]) as panel:
            panel.wait_ready()
            viewer.wait_for_window()
            panel.wait_ready_link()
            yield display, viewer, panel, folder


def wait_saved(folder, extension, message):
    # Written whole by one move: there once it is done, never half.
    harness.wait_until(lambda: os.path.isdir(folder) and any(
        name.endswith(extension) and not name.startswith(".")
        for name in os.listdir(folder)), 30, message)


@unittest.skipUnless(harness.panel.PANEL and CONVERT, "the panel and ImageMagick are needed")
class RecordAnimationTest(unittest.TestCase):
    def test_the_button_and_the_key_record_each_change_as_a_frame(self):
        for start, stop in (("click", "click"), ("key", "key")):
            with self.subTest(start=start):
                with panel_beside_a_viewer(self, "films") as (display, viewer, panel, folder):
                    inside = viewer.window_geometry()
                    # The film starts from the window as the panel's
                    # start left it, drawn and steady.
                    harness.steady(lambda: display.screenshot(*inside), 20,
                                   "the window did not settle")
                    self.act(panel, start)
                    panel.wait_for(lambda p: p.text_of("record-animation") == "0 frames",
                                   "the recording did not start")
                    # Three changes of the picture (the patch, the
                    # lattice, the solid model in it), each waited for
                    # on the panel's count.
                    for frames, key in enumerate(("4", "5", "w"), start=1):
                        panel.key(key)
                        panel.wait_idle()
                        panel.wait_for(
                            lambda p, n=frames: p.text_of("record-animation")
                            == "%d frames" % n,
                            "the change to mode %s made no frame" % key)
                    last = harness.steady(lambda: display.screenshot(*inside), 20,
                                          "the window did not settle")
                    self.act(panel, stop)
                    wait_saved(folder, ".gif", "the animation was not saved")
                    self.assertEqual(panel.text_of("record-animation"), "off")
                saved = os.listdir(folder)
                self.assertEqual(len(saved), 1, saved)
                self.assertRegex(saved[0], r"^plasticarium-\d{4}-\d\d-\d\d-\d{6}-taper\.gif$")
                frames = gif_frames(os.path.join(folder, saved[0]),
                                    harness.scratch_dir())
                self.assertEqual(len(frames), 3)
                for at in range(1, 3):
                    self.assertGreater(frames[at].difference(frames[at - 1]), 100)
                self.assertLess(frames[-1].difference(last), 600)

    @staticmethod
    def act(panel, how):
        if how == "click":
            panel.click("record-animation")
        else:
            panel.key("f")


@unittest.skipUnless(harness.panel.PANEL, "the panel is needed")
class SaveShapeTest(unittest.TestCase):
    def test_the_button_and_the_key_save_the_model_as_drawn(self):
        for how in ("click", "key"):
            with self.subTest(how=how):
                with panel_beside_a_viewer(self, "shapes") as (_, _, panel, folder):
                    panel.key("2")
                    panel.key("w")
                    panel.wait_idle()
                    if how == "click":
                        panel.click("save-shape")
                    else:
                        panel.key("j")
                    wait_saved(folder, ".obj", "the shape was not saved")
                saved = [name for name in os.listdir(folder) if name.endswith(".obj")]
                self.assertRegex(saved[0], r"^plasticarium-\d{4}-\d\d-\d\d-\d{6}-twist\.obj$")
                with open(os.path.join(folder, saved[0])) as shape:
                    lines = shape.read().splitlines()
                # The solid torus: the toolkit's 100 x 100 vertices.
                self.assertEqual(sum(line.startswith("v ") for line in lines), 10000)
                self.assertEqual(sum(line.startswith("f ") for line in lines), 20000)


if __name__ == "__main__":
    unittest.main()
