"""Windows programs under wine, each test in a wine prefix of its own.

``WinePrefix(source)`` copies the prefix that scripts/test made (in a
scratch folder, removed by ``remove()``); ``env`` is what every wine command
of the test runs with. Its wineserver starts with the first wine command,
inside the caller's network namespace: wine's sockets live in the
wineserver, so port 55555 is then this test's alone. wine's menu builder is
off, so that an installer's Start-menu entries never reach the desktop of
the machine running the tests.

``with prefix.running(display):`` makes wine ready on a display and ends
every wine process of the prefix afterwards. ``run_line(line)`` runs a
command line as typed at a Windows prompt, unchanged: wine's own launcher
quotes each argument that holds a space, and some programs (an NSIS
installer's /D=FOLDER) read the line themselves. ``windows_path(path)`` is a
Linux path as a Windows program names it (wine's drive Z: is /).
"""

import contextlib
import os
import re
import shutil
import subprocess

from .session import scratch_dir


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def passing_files(folder, names):
    """What a prefix's copy leaves out: what comes and goes in it while the
    source prefix is in use (the unit tests run in it at the same time), so
    that no file vanishes under the copy: the contents of its temporary
    folders (drive_c/windows/temp, drive_c/users/NAME/Temp) and the scratch
    files the wineserver writes a registry file to before it moves it into
    place (regNNNN.tmp)."""
    parts = os.path.normpath(folder).split(os.sep)
    if parts[-1].lower() == "temp" and len(parts) >= 3 and (
            parts[-2].lower() == "windows" or parts[-3].lower() == "users"):
        return set(names)
    return {name for name in names if re.fullmatch(r"reg[0-9a-f]+\.tmp", name)}


class WinePrefix:
    def __init__(self, source):
        if not os.path.isfile(os.path.join(source, "system.reg")):
            raise RuntimeError("%s is no wine prefix; scripts/test makes it" % source)
        self.scratch = scratch_dir()
        self.path = os.path.join(self.scratch, "wine-prefix")
        shutil.copytree(source, self.path, symlinks=True, ignore=passing_files)
        self.env = {"WINEPREFIX": self.path, "WINEDEBUG": "-all",
                    "WINEDLLOVERRIDES": "winemenubuilder.exe=d"}

    def run(self, argv, display=None, timeout=120, **options):
        """Runs `argv` (wine ...) to its end; the CompletedProcess."""
        env = dict(display.env if display else os.environ, **self.env)
        return subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, timeout=timeout,
                              **options)

    def run_line(self, line, display=None, timeout=120, **options):
        """Runs `line` through cmd.exe from a batch file, as a person at a
        prompt would type it; cmd waits for a windowed program there too.
        The CompletedProcess, with the line's exit status."""
        batch = os.path.join(self.scratch, "line.cmd")
        with open(batch, "w", newline="\r\n") as script:
            script.write("@%s\n@exit /b %%errorlevel%%\n" % line)
        return self.run(["wine", "cmd", "/c", windows_path(batch)], display, timeout, **options)

    @contextlib.contextmanager
    def running(self, display):
        """wine ready on `display`, and every wine process gone afterwards.

        The first program of a wine session starts wine's own services (and
        its desktop process, on that program's display), which inherit its
        console and outlive it: a trivial program with no console of ours
        starts them first.
        """
        # On a loaded machine the services' first start now and then loses a
        # race of wine's own and the trivial program fails; a session started
        # again from nothing is as good as the first.
        for attempt in range(3):
            # No pipe: the services would hold it open for as long as they run.
            started = self.run(["wine", "cmd", "/c", "exit", "0"], display,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if started.returncode == 0:
                break
            self.run(["wineserver", "-k"], display)
            self.run(["wineserver", "-w"], display)
        else:
            raise RuntimeError("wine did not start on its display (status %d three times)"
                               % started.returncode)
        try:
            yield self
        finally:
            self.run(["wineserver", "-k"], display)
            self.run(["wineserver", "-w"], display)

    def remove(self):
        shutil.rmtree(self.scratch, ignore_errors=True)
