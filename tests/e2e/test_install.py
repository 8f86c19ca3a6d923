"""The installed programs: the build installed to a scratch prefix with
cmake --install, and its launcher started from / must find the shaders,
answer the installed client and pass its arguments on to the viewer."""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ["PLASTICARIUM_SOURCE"]
BUILD = os.environ["PLASTICARIUM_BUILD"]
CHECK = os.path.join(SOURCE, "tests", "package", "check_installed.py")


class InstalledPrograms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.prefix = os.path.join(cls.scratch.name, "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix],
                       check=True, capture_output=True, timeout=120)
        cls.bin = os.path.join(cls.prefix, "bin")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_launcher_started_from_root_answers_the_installed_client(self):
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ["PATH"])
        done = subprocess.run([sys.executable, CHECK], cwd="/", env=env,
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("answered and ended on quit", done.stdout)

    def test_launcher_passes_every_argument_on(self):
        # The toolkit names the display it was given when it cannot open it.
        env = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
        done = subprocess.run([os.path.join(self.bin, "plasticarium"), "-display", ":65123"],
                              cwd="/", env=env, capture_output=True, text=True, timeout=60)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("':65123'", done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
