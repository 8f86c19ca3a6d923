"""Every command block of README.md and docs/*.md, run as a user would run
it against the real programs, or marked as what it is.

A fenced block says what it is by its info string:

    ```console     a transcript: each "$ " line (a line ending in "\\" goes on
                   on the next) runs in bash, and what follows it, up to the
                   next "$ ", is what it must print (standard output and error
                   together, as a terminal shows them; a line "..." stands for
                   any lines)
    ```sh          commands that must all succeed, run as one bash script; a
                   job it leaves running ("&") is ended afterwards
    ```python      a program: tests/python/test_docs_examples.py runs it, and
                   a ```text block right after it is what it must print
    ```text        output, a formula, a listing: never run
    ```sh not-run  commands a person runs that no test here can run as they
                   stand (the two commands themselves, an install with sudo,
                   the long checks): every program of the project they name
                   (scripts/..., build/bin/..., plasticarium...) must be
                   there, and know every --option given it
    ```bat not-run commands for a Windows prompt: the same check on the
                   programs (plasticarium-remote.exe is the Linux build's
                   plasticarium-remote); the Windows stage's package test
                   checks that each file they name is in the Windows folder

A block with no info string, or another, fails the test.

Blocks run in a folder of their own where build/ is the build under test and
examples/, tools/, scripts/ and docs/ are the source's, with a HOME of their
own, build/bin first on PATH (for the installed names) and an Xvfb as
DISPLAY. A block that starts the viewer itself, or reaches no viewer, runs
once, with nothing more. One that reaches the viewer on the port every
client knows runs three times: against the viewer alone (scripts/run
--viewer), in a fresh session laid out as a launched one (the hub on that
port, the viewer behind it, the owner's link first, as scripts/run on a
desktop has the panel), and in that session once others have made its state
(every toggle, the camera, the mode and both nets away from a fresh
viewer's). It must print what the page shows each time, and leave what it
sets (each part of the state it changes in the fresh session) the same in
both sessions: an example whose result depends on what ran before fails
here.
"""

import contextlib
import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import unittest

import harness
from plasticarium import codes

SOURCE = os.environ["PLASTICARIUM_SOURCE"]
BUILD = os.environ["PLASTICARIUM_BUILD"]
HUB = os.environ.get("PLASTICARIUM_HUB", "")
PANEL = os.environ.get("PLASTICARIUM_PANEL", "")
REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")
PAGES = ["README.md"] + sorted(os.path.join("docs", name)
                               for name in os.listdir(os.path.join(SOURCE, "docs"))
                               if name.endswith(".md"))
FENCE = re.compile(r"^```([^\n]*)\n(.*?)^```[ \t]*$", re.S | re.M)
KINDS = ("console", "sh", "python", "text", "sh not-run", "bat not-run")
# What the source tree lends the folder a block runs in.
LENT = ("examples", "tools", "scripts", "docs", "packaging")

# Where a block that reaches the viewer runs.
ALONE, FRESH, NOT_FRESH_SESSION = "the viewer alone", "a fresh session", "a session not fresh"
# A session that is not fresh: every toggle, the camera, both nets and the
# mode away from where a fresh viewer has them.
NOT_FRESH = """mode surface
select 5 y
value 700
select 10 z
value 300
mode ffd
select 21 x
value 650
mode bend
value 800
query
value 300
solid on
object cube
controls off
elevation 120
azimuth 200
"""


def blocks(text):
    """(line, info string, body) of each fenced block of a page."""
    return [(text.count("\n", 0, block.start()) + 1, block.group(1).strip(), block.group(2))
            for block in FENCE.finditer(text)]


def transcript(body):
    """[(command, expected lines)] of a console block."""
    steps = []
    lines = body.splitlines()
    at = 0
    while at < len(lines):
        line = lines[at]
        at += 1
        if not line.startswith("$ "):
            if steps:
                steps[-1][1].append(line)
                continue
            raise ValueError("a console block must begin with a \"$ \" line: %r" % line)
        command = line[2:]
        while command.endswith("\\") and at < len(lines):
            command += "\n" + lines[at]
            at += 1
        steps.append((command, []))
    return steps


def matches(expected, printed):
    """Whether the printed lines are the expected ones, a "..." line
    standing for any lines (none included)."""
    if not expected:
        return not printed
    if expected[0] == "...":
        return any(matches(expected[1:], printed[skip:]) for skip in range(len(printed) + 1))
    return bool(printed) and printed[0] == expected[0] and matches(expected[1:], printed[1:])


def commands_of(body):
    """The command lines of a block, continuations joined, comments and
    blank lines left out."""
    joined = body.replace("\\\n", " ")
    found = []
    for line in joined.splitlines():
        line = line.strip()
        if line and not line.startswith("#"):
            found.append(line)
    return found


# The panel's default recording, in a HOME of the block's own.
PANEL_RECORDING = os.path.join(".local", "share", "plasticarium", "plasticarium-session.txt")


def starts_the_viewer(body):
    return re.search(r"(^|\s)(build/bin/)?plasticarium\s*&", body, re.M) is not None


def reaches_the_viewer(body):
    return re.search(r"plasticarium-remote\b(?!\s+--help)|\bnc\b", body) is not None


def watched_state():
    """The hub's session state as its watch tells it: {name: value} of the
    state line, with "surface" and "lattice" the nets' codes."""
    watcher = harness.Watcher(codes.SESSION_WATCH_PORT)
    try:
        lines = watcher.lines_until_ready()
    finally:
        watcher.close()
    state = {}
    for line in lines:
        words = line.split()
        if words[0] == "state":
            state.update(zip(words[1::2], words[2::2]))
        elif words[0] in ("surface", "lattice"):
            state[words[0]] = words[1:]
    return state


class Place:
    """The folder a block runs in, its HOME and its environment."""

    def __init__(self, display):
        self.path = tempfile.mkdtemp(prefix="plasticarium-docs-")
        os.symlink(BUILD, os.path.join(self.path, "build"))
        for name in LENT:
            os.symlink(os.path.join(SOURCE, name), os.path.join(self.path, name))
        # A pip install builds in the package's folder: a copy of its own,
        # so that nothing is left in the source tree.
        os.remove(os.path.join(self.path, "tools"))
        os.mkdir(os.path.join(self.path, "tools"))
        for name in os.listdir(os.path.join(SOURCE, "tools")):
            if name != "python":
                os.symlink(os.path.join(SOURCE, "tools", name),
                           os.path.join(self.path, "tools", name))
        shutil.copytree(os.path.join(SOURCE, "tools", "python"),
                        os.path.join(self.path, "tools", "python"),
                        ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
        self.home = os.path.join(self.path, "home")
        os.mkdir(self.home)
        self.env = harness.viewer_env(display, {
            "HOME": self.home,
            "PATH": os.path.join(BUILD, "bin") + os.pathsep + os.environ["PATH"],
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
        })

    def run(self, script, timeout=120):
        """Runs a bash script in its own process group, which is ended after
        it (the jobs it left running too); (status, what it printed). The
        output goes to a file, which a job left running does not hold open
        for the script's end to be seen."""
        with tempfile.TemporaryFile(mode="w+") as output:
            process = subprocess.Popen(["bash", "-c", script], cwd=self.path, env=self.env,
                                       stdout=output, stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL, start_new_session=True)
            try:
                status = process.wait(timeout)
            finally:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(process.pid, signal.SIGTERM)
                process.wait()
            output.seek(0)
            return status, output.read()

    def close(self):
        shutil.rmtree(self.path, ignore_errors=True)


def console_script(steps):
    """A bash script that runs each command and marks where its output ends,
    keeping $? for the next command as a terminal would."""
    lines = ["status=0"]
    for command, _ in steps:
        lines += ["(exit $status)", command, "status=$?", "printf '\\036\\n'"]
    return "\n".join(lines) + "\n"


def console_outputs(printed):
    return [part.splitlines() for part in printed.split("\x1e\n")[:-1]]


def help_of(program, place, told={}):
    """What `program --help` prints (asked once a run)."""
    if program in told:
        return told[program]
    done = subprocess.run([program, "--help"], cwd=place.path, env=place.env,
                          capture_output=True, text=True, timeout=60)
    told[program] = done.stdout + done.stderr
    return told[program]


class DocExamples(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.found = []
        for page in PAGES:
            with open(os.path.join(SOURCE, page), encoding="utf-8") as text:
                cls.found += [(page, line, info, body) for line, info, body in blocks(text.read())]

    def setUp(self):
        self.display = harness.Display()
        self.addCleanup(self.display.close)

    def place(self, stack, body=""):
        """The folder the block runs in, with the panel's recording in its
        HOME when the block plays that."""
        place = Place(self.display)
        stack.callback(place.close)
        if PANEL_RECORDING.split(os.sep)[-1] in body:
            saved = os.path.join(place.home, PANEL_RECORDING)
            os.makedirs(os.path.dirname(saved))
            shutil.copy(self.panel_recording(), saved)
        return place

    def panel_recording(self):
        """A recording the panel saved: the patch, point 5 raised, solid."""
        if not PANEL:
            self.skipTest("plasticarium-panel is not built")
        if getattr(DocExamples, "recording", None):
            return DocExamples.recording
        with contextlib.ExitStack() as stack:
            viewer = stack.enter_context(harness.Session(display=self.display))
            viewer.wait_for_text(harness.WAITING)
            panel = stack.enter_context(harness.Panel(self.display))
            panel.wait_ready()
            panel.wait_ready_link()
            for key in ("4", "w", "bracketright", "y", "Page_Up", "s"):
                panel.key(key)
                panel.wait_idle()
            panel.wait_for(lambda p: any("saved" in n for n in p.texts("notice")),
                           "the panel saved no recording")
            DocExamples.recording = os.path.join(tempfile.mkdtemp(prefix="plasticarium-rec-"),
                                                 "recording.txt")
            shutil.copy(panel.default_script(), DocExamples.recording)
        return DocExamples.recording

    def of_kind(self, kind):
        return [(page, line, body) for page, line, info, body in self.found if info == kind]

    def test_the_reader_of_blocks(self):
        page = ("prose\n```console\n$ a \\\n  b\nout\n...\n$ c\n```\n```text\nx\n```\n"
                "```sh not-run\nscripts/test\n```\n")
        self.assertEqual(blocks(page), [(2, "console", "$ a \\\n  b\nout\n...\n$ c\n"),
                                        (9, "text", "x\n"), (12, "sh not-run", "scripts/test\n")])
        self.assertEqual(transcript(blocks(page)[0][2]),
                         [("a \\\n  b", ["out", "..."]), ("c", [])])
        self.assertTrue(matches(["a", "...", "d"], ["a", "b", "c", "d"]))
        self.assertTrue(matches(["a", "..."], ["a"]))
        self.assertFalse(matches(["a", "...", "d"], ["a", "b"]))
        self.assertFalse(matches(["499"], ["499", "499"]))

    def test_every_block_says_what_it_is(self):
        unmarked = ["%s:%d: ```%s" % (page, line, info) for page, line, info, _ in self.found
                    if info not in KINDS]
        self.assertEqual(unmarked, [], "blocks that are neither run nor marked as output")
        self.assertGreater(len(self.of_kind("console")), 0)

    def test_each_transcript_prints_what_the_page_shows(self):
        for page, line, body in self.of_kind("console"):
            with self.subTest(page=page, line=line):
                self.check_transcript(body)

    def test_each_command_block_succeeds(self):
        for page, line, body in self.of_kind("sh"):
            with self.subTest(page=page, line=line), contextlib.ExitStack() as stack:
                place = self.place(stack, body)
                if reaches_the_viewer(body) and not starts_the_viewer(body):
                    self.meet(NOT_FRESH_SESSION, stack)
                status, printed = place.run("set -e\n" + body)
                self.assertEqual(status, 0, printed)

    def test_what_is_not_run_names_programs_and_options_that_exist(self):
        with contextlib.ExitStack() as stack:
            place = self.place(stack)
            for page, line, body in self.of_kind("sh not-run") + self.of_kind("bat not-run"):
                for command in commands_of(body):
                    words = shlex.split(command, comments=True)
                    if words and words[0] == "sudo":
                        words = words[1:]
                    if words and re.fullmatch(r"plasticarium(-[a-z]+)?\.exe", words[0]):
                        words[0] = words[0][:-len(".exe")]
                    if words and re.fullmatch(r"plasticarium(-[a-z]+)?", words[0]):
                        words[0] = "build/bin/" + words[0]
                    if not words or not re.match(r"(scripts|build/bin)/", words[0]):
                        continue
                    with self.subTest(page=page, line=line, command=command):
                        program = os.path.join(place.path, words[0])
                        self.assertTrue(os.access(program, os.X_OK), program + " is not there")
                        told = help_of(program, place)
                        for option in (w.split("=")[0] for w in words[1:] if w.startswith("--")):
                            self.assertIn(option, told, "%s --help knows no %s"
                                          % (words[0], option))

    # A transcript, where the viewer is met as the block needs ---------------
    def check_transcript(self, body):
        steps = transcript(body)
        script = console_script(steps)
        if starts_the_viewer(body) or not reaches_the_viewer(body):
            with contextlib.ExitStack() as stack:
                place = self.place(stack, body)
                status, printed = place.run(script)
                self.assertEqual(status, 0, printed)
                self.compare(steps, console_outputs(printed), "")
            return
        with contextlib.ExitStack() as stack:
            place = self.place(stack, body)
            self.meet(ALONE, stack)
            status, printed = place.run(script)
            self.assertEqual(status, 0, "%s: %s" % (ALONE, printed))
            self.compare(steps, console_outputs(printed), " (%s)" % ALONE)
        # One session: first fresh, then as others left it.
        with contextlib.ExitStack() as stack:
            place = self.place(stack, body)
            self.meet(FRESH, stack)
            states = {}
            for where in (FRESH, NOT_FRESH_SESSION):
                if where == NOT_FRESH_SESSION:
                    self.unfresh()
                before = watched_state()
                status, printed = place.run(script)
                self.assertEqual(status, 0, "%s: %s" % (where, printed))
                self.compare(steps, console_outputs(printed), " (%s)" % where)
                states[where] = (before, watched_state())
        (fresh_before, fresh_after), (_, after) = states[FRESH], states[NOT_FRESH_SESSION]
        changed = {name for name in fresh_after if fresh_after[name] != fresh_before[name]}
        self.assertEqual({name: after[name] for name in changed},
                         {name: fresh_after[name] for name in changed},
                         "the example ends elsewhere in a session that is not fresh")

    def compare(self, steps, outputs, where):
        self.assertEqual(len(outputs), len(steps), outputs)
        for (command, expected), printed in zip(steps, outputs):
            self.assertTrue(matches(expected, printed),
                            "%s printed%s\n%s\nwhere the page shows\n%s"
                            % (command, where, "\n".join(printed), "\n".join(expected)))

    def meet(self, where, stack):
        """The viewer alone, or a session laid out as a launched one (the
        hub on the port every client knows, the viewer behind it on the
        loopback, the owner's link first), fresh or not."""
        if where == ALONE:
            viewer = stack.enter_context(harness.Session(display=self.display))
            viewer.wait_for_text(harness.WAITING)
            return
        if not HUB or not REMOTE:
            self.skipTest("the hub or the remote is not built")
        viewer_port = str(codes.SESSION_VIEWER_PORT)
        viewer = stack.enter_context(harness.Session(
            display=self.display, argv=[harness.VIEWER, "--bind", "127.0.0.1",
                                        "--port", viewer_port]))
        viewer.wait_for_text(harness.WAITING)
        # On the viewer's display, as a launched session's hub: it takes the
        # pictures of the clients joined to it.
        stack.enter_context(harness.Hub(["--port", viewer_port, "--listen", str(codes.PORT)],
                                        listen=codes.PORT, watch=codes.SESSION_WATCH_PORT,
                                        env=self.display.env))
        # The owner, as the panel is in a launched session: a script's quit
        # is a guest's.
        owner = harness.connect_client(20, port=codes.PORT)
        stack.callback(owner.close)
        if where == NOT_FRESH_SESSION:
            self.unfresh()

    def unfresh(self):
        done = subprocess.run([REMOTE, "-f", "-"], input=NOT_FRESH, capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)


if __name__ == "__main__":
    unittest.main()
