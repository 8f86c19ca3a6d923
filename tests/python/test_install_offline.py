"""The library installed as a user would without a network: Debian's
python3 makes a fresh venv that sees the system's packages, Debian's pip
installs tools/python into it with no index and no build isolation (the
setuptools and wheel of python3-setuptools and python3-wheel), and the
installed copy drives the real viewer. This file runs in a network
namespace of its own, which has no way out, so nothing can come from the
network."""

import os
import shutil
import subprocess
import tempfile
import unittest

import harness

SOURCE = os.environ["PLASTICARIUM_SOURCE"]
DEBIAN_PYTHON = "/usr/bin/python3"

def clean_env():
    """The environment without anything that would find the source tree's copy."""
    return {key: value for key, value in os.environ.items()
            if not key.startswith(("PYTHON", "PIP_", "VIRTUAL_ENV", "PYENV"))}


class OfflineInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="plasticarium-venv-")
        cls.venv = os.path.join(cls.scratch, "venv")
        # A copy, so that the build leaves nothing in the source tree.
        cls.package = os.path.join(cls.scratch, "python")
        shutil.copytree(os.path.join(SOURCE, "tools", "python"), cls.package,
                        ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
        subprocess.run([DEBIAN_PYTHON, "-m", "venv", "--system-site-packages", cls.venv],
                       check=True, capture_output=True, env=clean_env(), timeout=300)
        cls.python = os.path.join(cls.venv, "bin", "python")
        cls.install = subprocess.run(
            [cls.python, "-m", "pip", "install", "--no-index", "--no-build-isolation",
             cls.package], capture_output=True, text=True, env=clean_env(), cwd=cls.scratch,
            timeout=300)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def test_pip_installs_it_and_the_installed_copy_drives_the_viewer(self):
        self.assertEqual(self.install.returncode, 0, self.install.stdout + self.install.stderr)
        with harness.Session() as session:
            done = subprocess.run([self.python, "-c", harness.LIBRARY_SESSION], capture_output=True, text=True,
                                  env=clean_env(), cwd=self.scratch, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr)
            replies, location = done.stdout.splitlines()[:2], done.stdout.splitlines()[2]
            self.assertEqual(replies, harness.LIBRARY_REPLIES)
            self.assertEqual(session.wait_exit(), 0)
        self.assertTrue(location.startswith(os.path.join(self.venv, "lib")), location)
        installed = os.path.dirname(location)
        self.assertTrue(os.path.exists(os.path.join(installed, "py.typed")))

    def test_its_manual_reads_with_pydoc(self):
        self.assertEqual(self.install.returncode, 0, self.install.stdout + self.install.stderr)
        done = subprocess.run([self.python, "-m", "pydoc", "plasticarium"],
                              capture_output=True, text=True, env=clean_env(), cwd=self.scratch,
                              timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        for name in ("class Viewer", "connect(host: str = '127.0.0.1', port: int = 55555",
                     "class NoReply", "class ConnectionLost", "query(self) -> int",
                     "select(self, point: int"):
            self.assertIn(name, done.stdout)
        self.assertNotIn("Union = typing.Union", done.stdout)


if __name__ == "__main__":
    unittest.main()
