"""The Windows client against both viewers, and the Linux client against
the Windows viewer, under wine on Xvfb: the protocol is the same bytes.

What is tested is what a Windows user gets: the zip that scripts/windows
packs, unpacked into a scratch folder, its exes run under wine in a copy of
the build's prefix (harness.WineViewer). The Windows viewer's own cases are
test_spine's, which the Windows stage runs against it too; here are what
only the zip's layout gives it.

Environment (set by the Windows build's CTest):
    PLASTICARIUM_WINDOWS_ZIP  build-windows/plasticarium-VERSION-windows.zip
    PLASTICARIUM_WINEPREFIX   the wine prefix to copy
    PLASTICARIUM_VIEWER, PLASTICARIUM_REMOTE  the Linux build's programs
"""

import os
import shutil
import subprocess
import unittest

import harness

LINUX_VIEWER = os.environ.get("PLASTICARIUM_VIEWER", "")
LINUX_REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")

# The typical exchange as plasticarium-remote commands, and what it prints.
EXCHANGE = ["mode surface", "select 5 z", "value 520", "select 5 z", "quit"]
EXCHANGE_OUTPUT = "499\n519\n"

WINDOWS = harness.WineViewer()


def setUpModule():
    missing = [path for path in (LINUX_VIEWER, LINUX_REMOTE) if not os.path.isfile(path)]
    if missing:
        raise RuntimeError("the Linux build is needed (missing: %s); scripts/test makes it"
                           % ", ".join(missing))
    WINDOWS.prepare()


def tearDownModule():
    WINDOWS.clean()


def unix_lines(text):
    """Console text with Windows line ends (CR LF) read as LF."""
    return text.replace("\r\n", "\n")


def run_windows_remote(args, timeout=120):
    return subprocess.run(["wine", WINDOWS.exe("plasticarium-remote.exe")] + args,
                          capture_output=True, text=True, timeout=timeout,
                          env=dict(os.environ, **WINDOWS.env))


def run_linux_remote(args, timeout=120):
    return subprocess.run([LINUX_REMOTE] + args, capture_output=True, text=True,
                          timeout=timeout)


class ZipFolderTest(unittest.TestCase):
    def test_started_from_another_folder_it_reads_the_shaders_beside_it(self):
        # The unpacked zip's folder holds the shaders; the working directory
        # holds none, as when started by a shortcut or from a console
        # elsewhere.
        elsewhere = harness.scratch_dir()
        try:
            with WINDOWS.session(workdir=elsewhere) as s:
                s.connect()
                s.send(b"0300S052")
                self.assertEqual(s.reply(), b"499")
                s.send(b"Q000")
                self.assertEqual(s.wait_exit(), 0)
        finally:
            shutil.rmtree(elsewhere, ignore_errors=True)


class AcrossSystemsTest(unittest.TestCase):
    """The protocol is the same bytes: either client drives either viewer."""

    def test_windows_client_drives_linux_viewer(self):
        with harness.Display() as d, WINDOWS.prefix.running(d), \
                harness.Session(argv=[LINUX_VIEWER], display=d) as viewer:
            viewer.wait_for_text("Waiting")
            done = run_windows_remote(EXCHANGE)
            self.assertEqual((done.returncode, unix_lines(done.stdout), done.stderr),
                             (0, EXCHANGE_OUTPUT, ""))
            self.assertEqual(viewer.wait_exit(), 0)

    def test_linux_client_drives_windows_viewer(self):
        with WINDOWS.session() as viewer:
            viewer.wait_for_text("Waiting")
            done = run_linux_remote(["--connect-timeout", "20"] + EXCHANGE)
            self.assertEqual((done.returncode, done.stdout, done.stderr),
                             (0, EXCHANGE_OUTPUT, ""))
            self.assertEqual(viewer.wait_exit(), 0)

    def test_windows_client_drives_windows_viewer(self):
        # The viewer's wine session serves the Windows client too.
        with WINDOWS.session() as viewer:
            viewer.wait_for_text("Waiting")
            done = run_windows_remote(EXCHANGE)
            self.assertEqual((done.returncode, unix_lines(done.stdout)), (0, EXCHANGE_OUTPUT))
            self.assertEqual(viewer.wait_exit(), 0)

    def test_windows_client_exit_statuses(self):
        # Nothing listens, so the connection is refused until the timeout
        # (status 1); a bad script is refused before connecting (status 2).
        cases = [
            ("no viewer", ["--connect-timeout", "1", "mode surface"], 1, "could not connect"),
            ("bad script", ["mode seven"], 2, "line 1: mode seven"),
        ]
        with harness.Display() as d, WINDOWS.prefix.running(d):
            for label, args, status, said in cases:
                with self.subTest(label):
                    done = run_windows_remote(args)
                    self.assertEqual(done.returncode, status, done.stderr)
                    self.assertIn(said, done.stderr)


if __name__ == "__main__":
    unittest.main()
