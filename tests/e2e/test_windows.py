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
import re
import shutil
import subprocess
import time
import unittest

import harness
from plasticarium import codes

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


class PortHeldInTheWineSessionTest(unittest.TestCase):
    def test_a_second_viewer_says_the_port_is_held_and_what_to_do(self):
        # The port's holder is a Windows program of the same wine session:
        # wine refuses the second exclusive claim with the access error
        # (10013), where Windows gives 10048 (test_spine's case), and the
        # line after says what it means.
        with WINDOWS.session() as first:
            first.wait_for_text(harness.WAITING)
            done = subprocess.run(["wine", WINDOWS.exe("plasticarium.exe")],
                                  capture_output=True, text=True, timeout=120,
                                  env=dict(first.display.env, **WINDOWS.env))
            self.assertEqual((done.returncode, unix_lines(done.stdout)),
                             (1, "Bind failed: 10013.\nport 55555 is held by another program (a "
                              "viewer already running?) or kept by Windows for itself; end that "
                              "program, or start this one with --port N\n"), done.stderr)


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


def readme_commands(text):
    """The command lines of README.txt: lines indented as its examples are
    (four blanks or more) that begin with a program (a word ending in .exe)
    or with one of the prompt's commands it shows."""
    return [line.strip() for line in text.splitlines()
            if line.startswith("    ") and
            re.match(r"\s+(\S+\.exe|start|del|rmdir|certutil|py)(\s|$)", line)]


class ReadmeTxtCommands(unittest.TestCase):
    """Every command of the zip's README.txt, typed at a prompt in the
    unpacked folder as the README says, against the Linux build's viewer (a
    viewer like any other to the client)."""

    # The commands no case here runs (as patterns), and the test that runs them.
    ELSEWHERE = {
        r'start /wait "" plasticarium-\S+-setup\.exe /S /D=C:\\Tools\\Plasticarium':
            "package.test_windows_installer ReadmeInstallTest runs it as it stands, and "
            "InstalledTest installs silently with /D= last, unquoted, into a folder with spaces "
            "in its name",
        r'start /wait "" C:\\Tools\\Plasticarium\\Uninstall\.exe /S '
        r'_\?=C:\\Tools\\Plasticarium':
            "package.test_windows_installer ReadmeInstallTest runs it and finds all gone but the "
            "uninstaller once it returns",
        r"del C:\\Tools\\Plasticarium\\Uninstall\.exe|rmdir C:\\Tools\\Plasticarium":
            "package.test_windows_installer ReadmeInstallTest runs them after the uninstall",
        r"certutil -hashfile plasticarium-\S+-setup\.exe SHA256":
            "wine's certutil prints nothing; package.test_windows_installer ZipTest checks the "
            "sums in SHA256SUMS against the files",
        r"py -m pip install plasticarium-\S+-py3-none-any\.whl":
            "no Windows Python here; package.test_windows_installer ZipTest checks the wheel "
            "and pip installs it into a virtual environment",
        r'plasticarium-remote\.exe "mode twist" "solid on" "film twist\.gif" .*"film end"':
            "e2e.test_capture.RemotePicturesOnEitherSystem films a sweep with the remote under "
            "wine, one frame a step, as a GIF",
    }

    def setUp(self):
        with open(WINDOWS.exe("README.txt"), encoding="utf-8") as readme:
            self.commands = readme_commands(readme.read())
        self.display = harness.Display()
        self.addCleanup(self.display.close)
        wine = WINDOWS.prefix.running(self.display)
        wine.__enter__()
        self.addCleanup(wine.__exit__, None, None, None)

    def run_line(self, line, timeout=120):
        return WINDOWS.prefix.run_line(line, self.display, timeout=timeout,
                                       cwd=os.path.dirname(WINDOWS.exe("README.txt")),
                                       capture_output=True, text=True)

    def test_each_command_is_run_here_or_named_where_it_is(self):
        elsewhere = [c for c in self.commands
                     if any(re.fullmatch(pattern, c) for pattern in self.ELSEWHERE)]
        self.assertEqual([c for c in self.commands if c not in elsewhere],
                         [c for c in self.commands if self.case_for(c) is not None])
        for pattern in self.ELSEWHERE:
            self.assertTrue(any(re.fullmatch(pattern, c) for c in self.commands),
                            "ELSEWHERE names a command the README lacks: " + pattern)

    def case_for(self, command):
        if command.startswith("plasticarium-remote.exe \"mode surface\""):
            return self.exchange
        if "examples\\presets\\" in command:
            return self.preset
        if "examples\\tour.txt" in command:
            return self.through_the_session
        return None

    def test_each_command_does_what_the_readme_says(self):
        for command in self.commands:
            case = self.case_for(command)
            if case is None:
                continue
            with self.subTest(command=command):
                case(command)

    def exchange(self, command):
        # "shows the surface patch, prints 499, raises point 5 and prints 519"
        with harness.Session(argv=[LINUX_VIEWER], display=self.display) as viewer:
            viewer.wait_for_text(harness.WAITING)
            done = self.run_line(command)
            self.assertEqual((done.returncode, unix_lines(done.stdout)), (0, "499\n519\n"),
                             done.stderr)

    def preset(self, command):
        with harness.Session(argv=[LINUX_VIEWER], display=self.display) as viewer:
            viewer.wait_for_text(harness.WAITING)
            done = self.run_line(command)
            self.assertEqual(done.returncode, 0, done.stderr)

    def through_the_session(self, command):
        # A session as the Start menu launches it: the hub on 55555 in front
        # of the viewer on 127.0.0.1:55554. The script joins through the hub
        # on the port every client knows and plays: its first messages reach
        # the hub (the whole tour takes over a minute, so it is ended there).
        viewer_argv = [LINUX_VIEWER, "--port", str(codes.SESSION_VIEWER_PORT), "--bind",
                       "127.0.0.1"]
        with harness.Session(argv=viewer_argv, display=self.display) as viewer:
            viewer.wait_for_text(harness.WAITING)
            hub = harness.Program(["wine", WINDOWS.exe("plasticarium-hub.exe"), "--port",
                                   str(codes.SESSION_VIEWER_PORT), "--listen", str(codes.PORT)],
                                  env=dict(self.display.env, **WINDOWS.env))
            self.addCleanup(hub.stop)
            hub.wait_for_text("plasticarium-hub ready", 60)
            watcher = harness.Watcher()
            self.addCleanup(watcher.close)
            watcher.lines_until_ready()
            batch = os.path.join(WINDOWS.prefix.scratch, "tour.cmd")
            with open(batch, "w", newline="\r\n") as script:
                script.write("@cd /d %s\n@%s\n" % (harness.windows_path(
                    os.path.dirname(WINDOWS.exe("README.txt"))), command))
            remote = harness.Program(["wine", "cmd", "/c", harness.windows_path(batch)],
                                     env=dict(self.display.env, **WINDOWS.env))
            self.addCleanup(remote.stop)
            joined = watcher.until(lambda line: line.startswith("join "), timeout=60)[-1]
            client = joined.split()[1]
            # The tour's first line: the elevation swept from 0.
            watcher.until(lambda line: line == "send %s 3000" % client, timeout=60)


if __name__ == "__main__":
    unittest.main()
