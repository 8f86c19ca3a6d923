"""The Windows installer, as a user runs it: under wine on Xvfb.

Each test installs silently (setup.exe /S /D=FOLDER, typed as at a Windows
prompt) into a scratch folder whose name has a space, in a wine prefix of
its own, and then:
- the folder holds what the zip holds, and the uninstaller; the Start menu
  has its four entries and the system its uninstall entry;
- the installed viewer, started from another folder, reads its shaders from
  its own and answers the status query with 499;
- the Start menu's Plasticarium entry (the panel's --launch) brings up the
  viewer's window and the panel's, and its tour entry the viewer's, which
  opens once the tour's client has connected;
- the installed panel drives the installed viewer, and its keys change the
  picture;
- the silent uninstall removes every file, entry and key it put down, and
  leaves a file of the user's in the folder (and so the folder) alone;
- README.txt's silent install and uninstall lines, typed as they stand,
  return only once they are done.

Environment (set by the Windows build's CTest):
    PLASTICARIUM_WINDOWS_SETUP  build-windows/plasticarium-VERSION-setup.exe
    PLASTICARIUM_WINDOWS_ZIP    build-windows/plasticarium-VERSION-windows.zip
    PLASTICARIUM_WINEPREFIX     the wine prefix to copy
"""

import glob
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import unittest
import zipfile

import harness

SETUP = os.environ.get("PLASTICARIUM_WINDOWS_SETUP", "")
ZIP = os.environ.get("PLASTICARIUM_WINDOWS_ZIP", "")
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Plasticarium"
# What the folder must hold whatever else it holds: the programs, the
# shaders, the tour, the documents a user opens first, the licence and the
# notices of the libraries linked into the programs.
FOLDER_HOLDS = {"plasticarium.exe", "plasticarium-panel.exe", "plasticarium-remote.exe",
                "plasticarium-hub.exe", "plasticarium-export.exe", "DejaVuSans.ttf",
                "README.txt", "LICENSE", "THIRD-PARTY-NOTICES.txt", "tour.cmd",
                "examples/tour.txt", "examples/presets/README.md", "docs/index.html",
                "docs/README.html", "docs/protocol.html", "docs/panel.html",
                "docs/python.html"} | set(harness.SHADER_NAMES)
# Each program's PE subsystem: the panel a window program, the rest console
# programs, whose console output a prompt shows.
SUBSYSTEMS = {"plasticarium.exe": 3, "plasticarium-panel.exe": 2, "plasticarium-remote.exe": 3,
              "plasticarium-hub.exe": 3, "plasticarium-export.exe": 3}
PUBLISHER = "The Plasticarium developers"
# What a Windows user must not be told in the folder's documents.
LINUX_ONLY = ["apt-get", "sudo ", ".deb", "man plasticarium", "manual pages", "docs/man"]
NOTICES = ["freeglut", "GLEW", "Mesa GLU", "SGI FREE SOFTWARE LICENSE B", "Dear ImGui",
           "libpng", "zlib", "giflib", "tinygltf", "JSON for Modern C++", "Assimp", "UTF8-CPP",
           "winpthreads", "mingw-w64 runtime", "DejaVu"]
MENU_ENTRIES = {"Plasticarium.lnk", "Plasticarium tour.lnk", "Plasticarium documentation.lnk",
                "Uninstall Plasticarium.lnk"}


def files_under(folder):
    """The files below `folder`, as paths relative to it with / between."""
    found = set()
    for root, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    return found


def zip_files():
    """The files of the zip, relative to its one folder."""
    with zipfile.ZipFile(ZIP) as package:
        names = [name for name in package.namelist() if not name.endswith("/")]
    folders = {name.split("/", 1)[0] for name in names}
    if len(folders) != 1:
        raise RuntimeError("the zip holds %s, not one folder" % sorted(folders))
    return {name.split("/", 1)[1] for name in names}


def code_in(text):
    """The code a panel control's label shows ("... (code 520)")."""
    match = re.search(r"\(code (\d+)\)", text or "")
    return int(match.group(1)) if match else None


def zip_text(name, crlf=True):
    """A text file of the zip's folder, its CR LF line ends read as LF; with
    `crlf`, one that is meant for Notepad and cmd, whose every line must end
    so."""
    with zipfile.ZipFile(ZIP) as package:
        folder = package.namelist()[0].split("/", 1)[0]
        data = package.read(folder + "/" + name)
    text = data.decode("utf-8")
    if crlf and "\n" in text.replace("\r\n", ""):
        raise AssertionError("%s has a line end without CR" % name)
    return text.replace("\r\n", "\n")


class ZipTest(unittest.TestCase):
    def test_the_zip_holds_the_programs_the_documents_and_every_notice(self):
        files = zip_files()
        self.assertEqual(FOLDER_HOLDS - files, set())
        for mode in ("taper", "twist", "bend", "surface", "ffd"):
            with self.subTest(presets=mode):
                self.assertTrue([name for name in files if name.startswith(
                    "examples/presets/%s-" % mode) and name.endswith(".txt")],
                    "no preset of the %s mode" % mode)
        notices = zip_text("THIRD-PARTY-NOTICES.txt")
        for name in NOTICES:
            with self.subTest(notice=name):
                self.assertTrue(name in notices, "THIRD-PARTY-NOTICES.txt lacks %s" % name)
        self.assertIn("MIT", zip_text("LICENSE"))
        version = os.path.basename(ZIP).split("-")[1]
        self.assertIn("plasticarium-%s-setup.exe" % version, zip_text("README.txt"))


    def test_every_link_of_the_documents_finds_its_file_and_its_anchor(self):
        files = zip_files()
        pages = sorted(name for name in files if name.endswith(".html"))
        self.assertIn("docs/index.html", pages)
        for page in pages:
            text = zip_text(page, crlf=False)
            with self.subTest(page=page):
                self.assertNotIn('.md"', text)
                for word in LINUX_ONLY:
                    self.assertFalse(word in text, "%s speaks of %s" % (page, word))
        problems, followed = harness.link_problems(
            {page: zip_text(page, crlf=False) for page in pages}, files)
        self.assertEqual(problems, [])
        # The index reaches every page, and the pages their pictures.
        index = zip_text("docs/index.html", crlf=False)
        for page in pages:
            if page != "docs/index.html":
                self.assertIn('href="%s"' % os.path.basename(page), index)
        self.assertGreater(followed, 50)

    def test_each_file_the_documents_windows_commands_name_is_in_the_folder(self):
        # The docs' commands for a Windows prompt (```bat not-run blocks) run
        # in this folder: what they name must be there as they spell it.
        source = os.path.join(os.path.dirname(__file__), "..", "..")
        pages = [os.path.join(source, "README.md")] + sorted(
            glob.glob(os.path.join(source, "docs", "*.md")))
        files = zip_files()
        named = []
        for page in pages:
            with open(page, encoding="utf-8") as text:
                for body in re.findall(r"^```bat not-run\n(.*?)^```", text.read(), re.S | re.M):
                    named += [(os.path.basename(page), word)
                              for word in re.findall(r"[\w.-]+\.(?:whl|exe)\b", body)]
        self.assertTrue(named, "no document names a file of the folder in a Windows command")
        for page, word in named:
            with self.subTest(page=page, file=word):
                self.assertIn(word, files)

    def test_the_programs_are_window_or_console_programs_with_a_manifest_each(self):
        # Every program of the folder, a new one too.
        self.assertEqual({name for name in zip_files() if name.endswith(".exe")},
                         set(SUBSYSTEMS))
        with zipfile.ZipFile(ZIP) as package:
            folder = package.namelist()[0].split("/", 1)[0]
            for exe, subsystem in sorted(SUBSYSTEMS.items()):
                data = package.read(folder + "/" + exe)
                with self.subTest(exe):
                    self.assertEqual(harness.pe_subsystem(data), subsystem)
                    manifest = harness.pe_resources(data, 24).get(1, b"").decode("utf-8")
                    self.assertIn('name="Plasticarium.%s"' % exe[:-4], manifest)
                    self.assertIn("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/"
                                  "WindowsSettings\">true/pm</dpiAware>", manifest)
                    self.assertIn(">PerMonitorV2, PerMonitor</dpiAwareness>", manifest)
                    self.assertIn('requestedExecutionLevel level="asInvoker"', manifest)
                    # Windows Vista, 7, 8, 8.1 and 10/11.
                    for guid in ("e2011457-1546-43c5-a5fe-008deee3d3f0",
                                 "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                                 "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                                 "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                                 "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"):
                        self.assertIn('<supportedOS Id="{%s}"/>' % guid, manifest)
                    version = harness.pe_resources(data, 16).get(1, b"").decode("utf-16-le",
                                                                             "replace")
                    # Each value follows its name after the NULs that align it.
                    self.assertRegex(version, "CompanyName\0+%s\0" % PUBLISHER)
                    self.assertRegex(version,
                                     r"LegalCopyright\0+Copyright \(c\) 2026 %s\0" % PUBLISHER)

    def test_the_wheel_installs_the_python_library(self):
        version = os.path.basename(ZIP).split("-")[1]
        wheel_name = "plasticarium-%s-py3-none-any.whl" % version
        self.assertIn(wheel_name, zip_files())
        with zipfile.ZipFile(ZIP) as package:
            folder = package.namelist()[0].split("/", 1)[0]
            wheel_bytes = package.read(folder + "/" + wheel_name)
        with zipfile.ZipFile(io.BytesIO(wheel_bytes)) as wheel:
            names = set(wheel.namelist())
            source = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "python",
                                  "plasticarium")
            shipped = {"plasticarium/" + name for name in os.listdir(source)
                       if name.endswith(".py") or name == "py.typed"}
            info = "plasticarium-%s.dist-info/" % version
            self.assertEqual(names - {info + name for name in
                                      ("METADATA", "WHEEL", "RECORD", "top_level.txt")},
                             shipped)
            metadata = wheel.read(info + "METADATA").decode("utf-8")
            for line in ("Name: plasticarium", "Version: " + version,
                         "Requires-Python: >=3.9", "License: MIT"):
                self.assertIn(line + "\n", metadata)
            self.assertIn("Tag: py3-none-any", wheel.read(info + "WHEEL").decode("utf-8"))
        # pip installs it from the file alone, as docs/python.md tells a
        # Windows user to (Debian's python3 standing in for py).
        scratch = harness.scratch_dir()
        self.addCleanup(shutil.rmtree, scratch, True)
        wheel_file = os.path.join(scratch, wheel_name)
        with open(wheel_file, "wb") as copy:
            copy.write(wheel_bytes)
        venv = os.path.join(scratch, "venv")
        python = os.path.join(venv, "bin", "python")
        for argv in ([sys.executable, "-m", "venv", venv],
                     [python, "-m", "pip", "install", "--quiet", "--no-index", wheel_file],
                     [python, "-c", "import plasticarium; print(plasticarium.__file__)"]):
            done = subprocess.run(argv, cwd=scratch, capture_output=True, text=True, timeout=300)
            self.assertEqual(done.returncode, 0, "%s: %s" % (argv, done.stdout + done.stderr))
        self.assertTrue(done.stdout.strip().startswith(os.path.join(venv, "lib")), done.stdout)

    def test_the_sums_beside_the_packages_match_them(self):
        sums = os.path.join(os.path.dirname(ZIP), "SHA256SUMS")
        with open(sums) as listed:
            lines = dict(reversed(line.split()) for line in listed if line.strip())
        self.assertEqual(set(lines), {os.path.basename(SETUP), os.path.basename(ZIP)})
        for name, digest in lines.items():
            with open(os.path.join(os.path.dirname(ZIP), name), "rb") as package:
                self.assertEqual(hashlib.sha256(package.read()).hexdigest(), digest, name)


class WineTest(unittest.TestCase):
    """A wine prefix of the test's own, running on a display with a window
    manager; what the installer puts down is looked for in it."""

    def setUp(self):
        missing = [path for path in (SETUP, ZIP) if not os.path.isfile(path)]
        if missing:
            raise RuntimeError("missing %s: scripts/windows makes them" % ", ".join(missing))
        self.prefix = harness.WinePrefix(os.environ.get("PLASTICARIUM_WINEPREFIX", ""))
        self.addCleanup(self.prefix.remove)
        self.display = harness.Display(window_manager=True)
        self.addCleanup(self.display.close)
        running = self.prefix.running(self.display)
        running.__enter__()
        self.addCleanup(running.__exit__, None, None, None)

    def menu_folder(self):
        found = glob.glob(os.path.join(
            self.prefix.path, "drive_c", "users", "*", "AppData", "Roaming", "Microsoft",
            "Windows", "Start Menu", "Programs", "Plasticarium"))
        return found[0] if found else None

    def uninstall_entry(self):
        """The uninstall key's UninstallString as reg.exe prints it, or None."""
        done = self.prefix.run(["wine", "reg", "query", UNINSTALL_KEY, "/v", "UninstallString"],
                               self.display, capture_output=True, text=True)
        return done.stdout if done.returncode == 0 else None


class ReadmeInstallTest(WineTest):
    """README.txt's silent install and uninstall, typed at a prompt as it
    shows them: each returns once it is done."""

    def test_the_silent_install_and_uninstall_are_done_when_they_return(self):
        lines = [line.strip() for line in zip_text("README.txt").splitlines()
                 if re.match(r"    +(start|del|rmdir) ", line)]
        install = [line for line in lines if "-setup.exe /S" in line]
        uninstall = [line for line in lines if "Uninstall.exe /S" in line]
        after = [line for line in lines if re.match(r"(del|rmdir) ", line)]
        self.assertEqual((len(install), len(uninstall), len(after)), (1, 1, 2), lines)
        folder = os.path.join(self.prefix.path, "drive_c", "Tools", "Plasticarium")
        self.assertIn(" /D=C:\\Tools\\Plasticarium", install[0])
        # The prompt is in the folder that holds the installer.
        self.typed(install[0], cwd=os.path.dirname(SETUP))
        self.assertEqual(files_under(folder), zip_files() | {"Uninstall.exe"})
        self.assertIsNotNone(self.uninstall_entry())
        self.typed(uninstall[0])
        # Run in place, it cannot remove itself, nor so its folder.
        self.assertEqual(files_under(folder), {"Uninstall.exe"})
        self.assertIsNone(self.menu_folder())
        self.assertIsNone(self.uninstall_entry())
        for line in after:
            self.typed(line)
        self.assertFalse(os.path.exists(folder))

    def typed(self, line, cwd=None):
        """Runs a line at a prompt, and returns when the prompt does. Its
        output goes to a file: a program it starts and does not wait for
        would hold a pipe open, and so the wait for its end, until it ends."""
        said = os.path.join(self.prefix.scratch, "said.txt")
        with open(said, "w+") as output:
            done = self.prefix.run_line(line, self.display, cwd=cwd, stdout=output,
                                        stderr=subprocess.STDOUT)
            output.seek(0)
            self.assertEqual(done.returncode, 0, line + ": " + output.read())


class InstalledTest(WineTest):
    def setUp(self):
        super().setUp()
        self.folder = os.path.join(self.prefix.scratch, "Plasticarium Test")
        self.elsewhere = os.path.join(self.prefix.scratch, "elsewhere")
        os.mkdir(self.elsewhere)
        self.install(self.folder)

    def install(self, folder):
        # /D comes last and unquoted, spaces and all.
        done = self.prefix.run_line('"%s" /S /D=%s' % (harness.windows_path(SETUP),
                                                        harness.windows_path(folder)),
                                    self.display, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertTrue(os.path.isfile(os.path.join(folder, "Uninstall.exe")),
                        "nothing installed in %s" % folder)

    def installed(self, program):
        return os.path.join(self.folder, program)

    def viewer(self):
        """The installed viewer, started from another folder."""
        return harness.Session(argv=["wine", self.installed("plasticarium.exe")],
                               env=self.prefix.env, display=self.display,
                               workdir=self.elsewhere)

    def registry_values(self):
        """The uninstall key's values as reg.exe prints them: name -> (type,
        data). One reg run reads them all (each run is a wine process that
        can go wrong on a loaded machine)."""
        done = self.prefix.run(["wine", "reg", "query", UNINSTALL_KEY],
                               self.display, capture_output=True, text=True)
        # What the look said, for a failure's message.
        self.reg_said = "reg query: exit %d, out %r, err %r" % (
            done.returncode, done.stdout, done.stderr)
        self.assertEqual(done.returncode, 0, self.reg_said)
        return {match.group(1): (match.group(2), match.group(3)) for match in re.finditer(
            r"^\s*(\w+)\s+(REG_\w+)\s+(.*?)\s*$", done.stdout, re.M)}

    def test_the_folder_holds_the_zip_and_the_menu_its_entries(self):
        self.assertEqual(files_under(self.folder), zip_files() | {"Uninstall.exe"})
        self.assertIsNotNone(self.menu_folder(), "no Start-menu folder")
        self.assertEqual(set(os.listdir(self.menu_folder())), MENU_ENTRIES)
        entry = self.uninstall_entry()
        self.assertIsNotNone(entry, "no uninstall entry")
        self.assertIn(harness.windows_path(self.folder) + "\\Uninstall.exe", entry)
        # What Apps & Features shows of it.
        folder = harness.windows_path(self.folder)
        version = os.path.basename(ZIP).split("-")[1]
        expected = {
            "DisplayName": ("REG_SZ", "Plasticarium"),
            "DisplayVersion": ("REG_SZ", version),
            "Publisher": ("REG_SZ", PUBLISHER),
            "HelpLink": ("REG_SZ", folder + "\\docs\\index.html"),
            "InstallLocation": ("REG_SZ", folder),
            "QuietUninstallString": ("REG_SZ", '"%s\\Uninstall.exe" /S' % folder),
        }
        values = self.registry_values()
        for name, value in expected.items():
            with self.subTest(value=name):
                self.assertEqual(values.get(name), value, self.reg_said)
        kind, size = values["EstimatedSize"]
        self.assertEqual(kind, "REG_DWORD")
        # In kilobytes: the folder's files, give or take the rounding of each.
        on_disk = sum(os.path.getsize(os.path.join(root, name))
                      for root, _, names in os.walk(self.folder) for name in names) // 1024
        self.assertLess(abs(int(size, 0) - on_disk), 100, (size, on_disk))

    def test_the_viewer_started_from_another_folder_answers(self):
        self.assertEqual(os.listdir(self.elsewhere), [])
        with self.viewer() as session:
            session.connect()
            session.send(b"0300S052")
            self.assertEqual(session.reply(), b"499")
            session.send(b"Q000")
            self.assertEqual(session.wait_exit(60), 0)

    def start_menu_entry(self, name):
        """Starts a Start-menu entry as a click on it does (the shell opens
        the shortcut); returns at once."""
        # What it starts inherits the console: none of ours, or it would
        # hold our pipes open for as long as it runs.
        done = self.prefix.run(["wine", "start", "/unix", os.path.join(self.menu_folder(), name)],
                               self.display, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        self.assertEqual(done.returncode, 0)

    def wait_for_windows(self, titles, what):
        for title in titles:
            harness.wait_until(lambda: self.display.viewable_window(title), 60,
                               "no window %r after %s" % (title, what))

    def logs(self):
        found = glob.glob(os.path.join(self.prefix.path, "drive_c", "users", "*", "AppData",
                                       "Local", "plasticarium", "logs"))
        return found[0] if found else None

    def log_text(self, name):
        folder = self.logs()
        path = os.path.join(folder, name) if folder else ""
        if not os.path.isfile(path):
            return ""
        with open(path, encoding="utf-8", errors="replace") as log:
            return log.read().replace("\r\n", "\n")

    def test_the_plasticarium_entry_launches_the_viewer_and_the_panel(self):
        self.start_menu_entry("Plasticarium.lnk")
        self.wait_for_windows([harness.TITLE, harness.PANEL_TITLE], "plasticarium-panel --launch")
        # Every program writes its log, and the panel names its own.
        for name, line in (("plasticarium-panel.log", "plasticarium-panel: window 0x"),
                           ("plasticarium.log", "Client Connected!\n"),
                           ("plasticarium-hub.log", "plasticarium-hub ready: ")):
            harness.wait_until(lambda: line in self.log_text(name), 60,
                               "%s never said %r (it holds %r)" % (name, line,
                                                                   self.log_text(name)))
            self.assertTrue(self.log_text(name).startswith("---- " + name[:-4] + " "))
        self.assertIn("plasticarium-panel: started %s\\plasticarium\n"
                      % harness.windows_path(self.folder), self.log_text("plasticarium-panel.log"))
        # The window manager lists the viewer and the panel, and no console:
        # wine names a console window after the program that has it.
        self.assertEqual(self.window_titles(), sorted([harness.TITLE, harness.PANEL_TITLE]))

    def test_a_second_start_brings_the_panel_to_the_front_and_opens_no_other(self):
        self.start_menu_entry("Plasticarium.lnk")
        self.wait_for_windows([harness.TITLE, harness.PANEL_TITLE], "plasticarium-panel --launch")
        harness.wait_until(lambda: "plasticarium-panel: window 0x" in
                           self.log_text("plasticarium-panel.log"), 60, "the panel never got ready")
        panel = int(self.display.viewable_window(harness.PANEL_TITLE), 16)
        viewer = self.display.viewable_window(harness.TITLE)
        said = "the session's panel is open already: brought to the front"
        # Where a second panel over the first would leave it hidden: the
        # panel minimized, or the viewer the active window. Restored, the
        # panel is active again; made the foreground window while shown,
        # it is under Windows, but wine passes no such change on to the
        # window manager, so there only the one panel is looked for.
        away = [("minimized", ["xdotool", "windowminimize", "--sync", hex(panel)], True),
                ("the viewer active", ["xdotool", "windowactivate", "--sync", viewer], False)]
        for count, (what, argv, active) in enumerate(away, 1):
            with self.subTest(what):
                self.display.run(argv, check=True)
                harness.wait_until(lambda: int(self.display.active_window() or "0", 16) != panel,
                                   30, "the panel stayed active")
                self.start_menu_entry("Plasticarium.lnk")
                harness.wait_until(lambda: self.log_text("plasticarium-panel.log").count(said)
                                   == count, 60, "the second start did not say it: %r"
                                   % self.log_text("plasticarium-panel.log"))
                harness.wait_until(lambda: self.display.viewable_window(harness.PANEL_TITLE), 30,
                                   "the panel was not brought back")
                if active:
                    harness.wait_until(
                        lambda: int(self.display.active_window() or "0", 16) == panel, 30,
                        "the panel was not made the active window")
                self.assertEqual(self.window_titles(),
                                 sorted([harness.TITLE, harness.PANEL_TITLE]))

    def window_titles(self):
        """The titles of the windows the window manager lists."""
        managed = self.display.run(["wmctrl", "-l"]).splitlines()
        return sorted(line.split(None, 3)[3] if len(line.split(None, 3)) > 3 else ""
                      for line in managed)

    def test_the_tour_entry_plays_the_tour_into_the_viewer_and_names_its_stages(self):
        # A short tour of two stages, with replies the viewer gives on the
        # way, in place of the long one.
        with open(self.installed(os.path.join("examples", "tour.txt")), "w") as tour:
            tour.write("mark first-stage\nquery\nmode surface\nselect 5 z\nmark last-stage\n")
        # The viewer opens its window once a client has connected: the
        # tour's plasticarium-remote. It shares the tour's window: the only
        # console is the tour's own.
        self.start_menu_entry("Plasticarium tour.lnk")
        self.wait_for_windows([harness.TITLE], "the tour's entry")
        self.assertEqual(self.window_titles(), sorted([harness.TITLE, "Plasticarium tour"]))
        self.prefix.run(["wineserver", "-k"], self.display)
        self.prefix.run(["wineserver", "-w"], self.display)
        # What that window shows: the stages by name, and no reply.
        said = os.path.join(self.prefix.scratch, "tour-said.txt")
        with open(said, "w+") as output:
            done = self.prefix.run_line('"%s"' % harness.windows_path(self.installed("tour.cmd")),
                                        self.display, stdout=output, stderr=subprocess.STDOUT)
            output.seek(0)
            lines = output.read().splitlines()
        self.assertEqual(done.returncode, 0, lines)
        self.assertEqual([line for line in lines if line.startswith("stage ")],
                         ["stage 1 of 2: first-stage", "stage 2 of 2: last-stage"], lines)
        self.assertEqual([line for line in lines if re.fullmatch(r"\d{3}", line)], [], lines)
        self.assertIn("The tour is over.", "\n".join(lines))

    def test_the_panel_drives_the_viewer_and_its_keys_change_the_picture(self):
        session = self.viewer()
        self.addCleanup(session.close)
        session.wait_for_text(harness.WAITING, 60)
        panel = harness.Panel(self.display, argv=["wine", self.installed("plasticarium-panel.exe")],
                              cwd=self.elsewhere, env=self.prefix.env)
        self.addCleanup(panel.stop)
        panel.wait_ready(60)
        session.wait_for_window(60)
        panel.wait_ready_link(60)
        before = harness.steady(session.screenshot, 30, "the viewer's picture never settled")
        panel.key("5", "bracketright", "bracketright", "y")   # ffd, point 2, y
        panel.wait_idle(60)
        self.assertEqual(panel.text_of("reply"), "the viewer replied 499 to select 2 y")
        panel.key("Page_Up", "Page_Up", "Page_Up")
        panel.wait_idle(60)
        self.assertEqual(code_in(panel.text_of("displacement")), 529)   # 499 + 3 x 10
        harness.wait_until(lambda: session.screenshot().difference(before) >= 500, 30,
                           "the panel's keys did not change the viewer's picture")

    def test_the_silent_uninstall_removes_what_it_installed(self):
        for keep in (None, "my-session.txt"):
            with self.subTest(user_file=keep):
                installed = self.folder
                if keep is not None:
                    installed = self.folder + " again"
                    self.install(installed)
                    with open(os.path.join(installed, keep), "w") as mine:
                        mine.write("mode surface\n")
                done = self.prefix.run(["wine", os.path.join(installed, "Uninstall.exe"), "/S"],
                                       self.display)
                self.assertEqual(done.returncode, 0)
                # The uninstaller runs on from a copy of itself: the folder is
                # settled once every wine process of the prefix has ended.
                self.prefix.run(["wineserver", "-w"], self.display)
                if keep is None:
                    self.assertFalse(os.path.exists(installed), sorted(files_under(installed)))
                else:
                    self.assertEqual(files_under(installed), {keep})
                self.assertIsNone(self.menu_folder())
                self.assertIsNone(self.uninstall_entry())


if __name__ == "__main__":
    unittest.main()
