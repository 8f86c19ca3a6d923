"""The panel (plasticarium-panel), started on a display and driven as a
person drives it: the mouse and the keys, through xdotool.

The panel prints "window 0x... ready" once its window is up, and, with
PLASTICARIUM_PANEL_PLACES naming a file, keeps in that file where each of
its controls lies and what it shows (one "NAME X Y W H TEXT" line each, in
window pixels), after a first line "state phase=P known=K queued=Q due=D
playing=S input=N" that says how far its link is and how many clicks and
keys it has handled. ``Panel`` reads both, so a test clicks a control where
a person sees it and waits on what the panel shows. Each click, drag and key
returns once the panel has handled it (its count of input has come to what
was sent), so what the panel shows next is what that input made.

    panel = harness.Panel(display)            # PLASTICARIUM_PANEL by default
    panel.wait_ready()
    panel.click("mode-surface")
    panel.wait_idle()
    panel.drag("displacement", 0.5, 0.8)
    panel.key("Page_Up")
    panel.text_of("displacement")             # "point 0 x +0.30 (code 529)"
    panel.stop()

``picture_beside_viewer(display, viewer_argv, panel_argv)`` poses both for
the pictures of scripts/run and scripts/pictures.
"""

import os
import re
import shutil
import tempfile

from .program import Program
from .session import WAITING, Session, sanitizer_report, viewer_env
from .waiting import steady, wait_until

PANEL = os.environ.get("PLASTICARIUM_PANEL", "")
PANEL_TITLE = "Plasticarium panel"
READY = re.compile(r"window (0x[0-9a-fA-F]+) ready")
# The values of LinkPhase in tools/panel/panel_state.h.
PHASES = {0: "connecting", 1: "handshake", 2: "ready", 3: "unheard", 4: "lost"}
# Keys the panel does not count as input: pressed with another, they only
# change what it means.
MODIFIERS = {"shift", "ctrl", "control", "alt", "super", "meta"}


def counted_events(key):
    """The press and the release that one xdotool key ("a", "ctrl+z",
    "Page_Up") gives the panel: none when the key is a modifier alone."""
    last = key.split("+")[-1].lower()
    return 0 if last.split("_")[0] in MODIFIERS else 2


class Panel:
    """One run of the panel on `display`; `args` go on its command line."""

    def __init__(self, display, args=(), argv=None, cwd=None, env=None, echo=None):
        if not argv and not PANEL:
            raise RuntimeError("PLASTICARIUM_PANEL is not set")
        self.display = display
        handle, self.places_file = tempfile.mkstemp(prefix="panel-places-", suffix=".txt")
        os.close(handle)
        os.remove(self.places_file)
        # Its default script file goes to a data folder of this run, never
        # the user's, and a launched session's key to a runtime folder of its
        # own (a test that wants two panels of one user gives both the same).
        self.data_home = tempfile.mkdtemp(prefix="panel-data-")
        runtime = os.path.join(self.data_home, "runtime")
        os.mkdir(runtime, 0o700)
        extra = dict({"XDG_DATA_HOME": self.data_home, "XDG_RUNTIME_DIR": runtime}, **(env or {}),
                     PLASTICARIUM_PANEL_PLACES=self.places_file)
        argv = list(argv or [PANEL])
        # A Windows panel under wine names its window by its handle, which is
        # no X window: wine's X window is then found by its title.
        self.under_wine = os.path.basename(argv[0]) == "wine"
        self.program = Program(argv + list(args), cwd=cwd, env=viewer_env(display, extra),
                               echo=echo)
        self.window = None
        # Clicks and keys sent: each press and release the panel counts.
        self.inputs_sent = 0

    # Starting ----------------------------------------------------------------
    def wait_ready(self, timeout=30):
        """Waits for the window; activates it under a window manager. Its id."""
        self.program.wait_for_text(" ready", timeout)
        if self.under_wine:
            self.window = wait_until(lambda: self.display.viewable_window(PANEL_TITLE), timeout,
                                     "the panel's window was never mapped")
        else:
            # Not the first " ready": a --launch panel's console carries the
            # hub's own "plasticarium-hub ready" too, which may come first.
            self.window = wait_until(lambda: READY.search(self.program.text()), timeout,
                                     "the panel never said its window is ready").group(1)
            wait_until(lambda: "IsViewable" in self.display.run(["xwininfo", "-id", self.window]),
                       timeout, "the panel's window was never mapped")
        wait_until(lambda: self.state(), timeout, "the panel never said where its controls are")
        self.activate()
        return self.window

    def activate(self):
        """Gives the panel the keyboard, as a click on it would."""
        if self.display.window_manager:
            self.display.run(["xdotool", "windowactivate", "--sync", self.window], check=True)

    # What it shows -----------------------------------------------------------
    def _lines(self):
        try:
            with open(self.places_file) as places:
                return places.read().splitlines()
        except FileNotFoundError:
            return []

    def state(self):
        """The first line as a dict of ints: phase, known, queued, due, playing."""
        lines = self._lines()
        if not lines or not lines[0].startswith("state "):
            return {}
        return {key: int(value) for key, value in
                (field.split("=") for field in lines[0].split()[1:])}

    def phase(self):
        return PHASES.get(self.state().get("phase"), "")

    def places(self, name):
        """[(x, y, w, h, text)] of every control called `name`."""
        found = []
        for line in self._lines()[1:]:
            parts = line.split(" ", 5)
            if len(parts) >= 5 and parts[0] == name:
                found.append((int(parts[1]), int(parts[2]), int(parts[3]), int(parts[4]),
                              parts[5] if len(parts) > 5 else ""))
        return found

    def text_of(self, name):
        """What the first control called `name` shows, or None when it is not shown."""
        found = self.places(name)
        return found[0][4] if found else None

    def texts(self, name):
        return [place[4] for place in self.places(name)]

    def wait_for(self, predicate, message, timeout=30):
        """Waits until `predicate(panel)` is true; fails with what it shows."""
        try:
            return wait_until(lambda: predicate(self), timeout, message)
        except AssertionError:
            raise AssertionError("%s; the panel shows:\n%s\nconsole: %r"
                                 % (message, "\n".join(self._lines()), self.program.text()))

    def wait_ready_link(self, timeout=30):
        """Waits until the viewer has answered the panel."""
        self.wait_for(lambda p: p.phase() == "ready", "the panel never got ready", timeout)

    def inputs_taken(self):
        """How many presses and releases of buttons and keys the panel has handled."""
        return self.state().get("input", 0)

    def wait_taken(self, timeout=30):
        """Waits until the panel has handled every click and key sent to it,
        each in a frame of its own, or has ended."""
        def taken(panel):
            count = panel.inputs_taken()
            if count > panel.inputs_sent:
                raise AssertionError("the panel handled %d clicks and keys, more than the %d "
                                     "sent" % (count, panel.inputs_sent))
            return count == panel.inputs_sent or not panel.alive()
        self.wait_for(taken, "the panel did not handle the clicks and keys sent to it", timeout)

    def wait_idle(self, timeout=30):
        """Waits until the panel has handled every click and key sent, and
        what they queued has gone and every reply is in."""
        def idle(panel):
            state = panel.state()
            return (state.get("input") == panel.inputs_sent and state.get("queued") == 0
                    and state.get("due") == 0 and not state.get("playing"))
        self.wait_for(idle, "the panel did not finish sending", timeout)

    def default_script(self):
        """The file Save writes and Play reads when --script names none."""
        return os.path.join(self.data_home, "plasticarium", "plasticarium-session.txt")

    # The mouse and the keys --------------------------------------------------
    def geometry(self):
        """(x, y, width, height) of the panel's window on the screen."""
        info = self.display.run(["xwininfo", "-id", self.window])
        return tuple(int(re.search(pattern, info).group(1)) for pattern in (
            r"Absolute upper-left X:\s+(-?\d+)", r"Absolute upper-left Y:\s+(-?\d+)",
            r"Width:\s+(\d+)", r"Height:\s+(\d+)"))

    def origin(self):
        return self.geometry()[:2]

    def point(self, name, fx=0.5, fy=0.5):
        """The screen position of a control, at a fraction of its width and height."""
        found = self.wait_for(lambda p: p.places(name), "no control %r in the panel" % name)
        x, y, width, height, _ = found[0]
        left, top = self.origin()
        return left + x + int(fx * (width - 1)), top + y + int(fy * (height - 1))

    def _xdotool(self, *words):
        self.display.run(["xdotool"] + [str(word) for word in words], check=True)

    def click(self, name, fx=0.5, fy=0.5, button=1):
        """A click on a control (the left button by default)."""
        self.click_at(*self.point(name, fx, fy), button=button)

    def click_at(self, x, y, button=1):
        """A click at a point of the screen (of the panel's window)."""
        self.display.move_pointer(x, y)
        self._xdotool("click", button)
        self.inputs_sent += 2
        self.wait_taken()

    def drag(self, name, start, end, steps=12):
        """Presses on a slider at fraction `start` of its width, moves to
        `end` in `steps` and lets go."""
        x0, y = self.point(name, start)
        x1, _ = self.point(name, end)
        self.display.move_pointer(x0, y)
        self._xdotool("mousedown", 1)
        for step in range(1, steps + 1):
            self.display.move_pointer(x0 + (x1 - x0) * step // steps, y)
        self._xdotool("mouseup", 1)
        # The release comes after every move: once it is handled, so are they.
        self.inputs_sent += 2
        self.wait_taken()

    def key(self, *keys):
        """Types keys (xdotool names: "4", "bracketright", "Page_Up") into the
        panel: activated under a window manager, under the pointer without one."""
        if self.display.window_manager:
            self.activate()
        else:
            self.display.move_pointer(*self.point("status"))
        self._xdotool("key", "--delay", 40, *keys)
        self.inputs_sent += sum(counted_events(key) for key in keys)
        self.wait_taken()

    def type_text(self, text):
        """Types `text` into the field that has the keyboard."""
        self._xdotool("type", "--delay", 20, text)
        self.inputs_sent += 2 * len(text)
        self.wait_taken()

    # The process -------------------------------------------------------------
    def screenshot(self):
        """The picture of the panel's window."""
        return self.display.screenshot(*self.geometry())

    def cpu_seconds(self):
        """User and system CPU time the panel has used so far."""
        return self.program.cpu_seconds()

    def alive(self):
        return self.program.alive()

    def stop(self):
        """Closes the panel; fails on a sanitizer report in its console."""
        self.program.stop()
        if os.path.exists(self.places_file):
            os.remove(self.places_file)
        shutil.rmtree(self.data_home, ignore_errors=True)
        sanitizer = sanitizer_report(self.program.text())
        if sanitizer:
            raise AssertionError("sanitizer report from the panel:\n" + sanitizer)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False


def picture_beside_viewer(display, viewer_argv, panel_argv, workdir=None, timeout=60):
    """The viewer and the panel beside it on `display`, posed for a picture:
    the surface patch, wire, with point 5 raised and point 10 lowered,
    seen from above and to the side. Returns the picture of both windows (from the screen's top-left
    corner to the panel's far edge)."""
    with Session(display=display, argv=viewer_argv, workdir=workdir) as viewer:
        viewer.wait_for_text(WAITING, timeout)
        with Panel(display, argv=panel_argv) as panel:
            panel.wait_ready(timeout)
            viewer.wait_for_window(timeout)
            panel.wait_ready_link(timeout)
            panel.click("mode-surface")
            panel.click("point-5")
            panel.click("coord-y")
            panel.drag("displacement", 0.5, 0.72)
            panel.click("point-10")
            panel.drag("displacement", 0.5, 0.3)
            panel.drag("elevation", 0.0, 0.07)
            panel.drag("azimuth", 0.0, 0.07)
            panel.wait_idle(timeout)
            x, y, width, height = panel.geometry()
            return steady(lambda: display.screenshot(0, 0, x + width, y + height), timeout,
                          "the viewer and the panel never held still for their picture")
