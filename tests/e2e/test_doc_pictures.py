"""scripts/pictures, end to end: the pictures it makes of the real viewer
are the ones docs/pictures holds, for each way it waits for the viewer to
have drawn (after an answered query, after a selection query, and in the
twist, which answers none), and the README's script makes the picture and
the 20-frame film the README shows."""

import os
import shutil
import subprocess
import unittest

import harness

SOURCE = os.environ.get("PLASTICARIUM_SOURCE", "")
SCRIPT = os.path.join(SOURCE, "scripts", "pictures")
# One picture per way of waiting, with a model change before it.
CONVERT = shutil.which("convert")
NAMES = ["start", "taper-cube-solid", "twist-torus-wire", "surface-wire", "ffd-torus-rest"]
# The README's script: the remote's own picture of it.
SCRIPT_PICTURES = ["script-picture"]


def load_any_png(path, folder):
    """A PNG of any colour type (docs/pictures keeps them small) as RGB."""
    rgb = os.path.join(folder, "rgb-" + os.path.basename(path))
    subprocess.run([CONVERT, path, "-define", "png:color-type=2", "PNG24:" + rgb], check=True,
                   timeout=60)
    return harness.Image.load_png(rgb)


@unittest.skipUnless(os.path.isfile(SCRIPT) and CONVERT,
                     "the source's scripts/pictures and ImageMagick are needed")
class DocPicturesTest(unittest.TestCase):
    def test_the_script_makes_the_documents_pictures(self):
        folder = harness.scratch_dir()
        env = dict(os.environ, PLASTICARIUM_PICTURES_FOLDER=folder)
        done = subprocess.run([SCRIPT] + NAMES + ["script"], env=env, capture_output=True, text=True,
                              timeout=100)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        for name in NAMES + SCRIPT_PICTURES:
            with self.subTest(picture=name):
                made = harness.Image.load_png(os.path.join(folder, name + ".png"))
                kept = load_any_png(os.path.join(SOURCE, "docs", "pictures", name + ".png"),
                                    folder)
                self.assertEqual((made.width, made.height), (kept.width, kept.height))
                # Rasterising may round a few edge pixels apart, no more.
                self.assertLess(made.difference(kept), 40)
        frames = subprocess.run(["identify", os.path.join(folder, "script-film.gif")],
                                capture_output=True, text=True, check=True, timeout=60)
        self.assertEqual(len(frames.stdout.splitlines()), 20, frames.stdout)


if __name__ == "__main__":
    unittest.main()
