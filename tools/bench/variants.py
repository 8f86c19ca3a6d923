"""The programs a timing run measures side by side, in the same rounds: the
viewer as built; the floor (plasticarium-floor: the same frame with the
models in static vertex buffers); the viewer with glibc's own heap settings
(PLASTICARIUM_MALLOC_DEFAULTS) and with the general fragment shader
(tools/bench/shaders), each the viewer less one of its changes; and the
viewer with --sleep-when-idle, measured idle only.

All run at once on one display, each on a port of its own; all but the one
being measured are stopped (SIGSTOP), so none takes CPU from another, and
the one measured is raised above the others: the toolkit draws no frame in
a window that is covered whole. Each runs in a session of its own then: a
process group that holds stopped processes gets SIGHUP from the kernel once
it is orphaned, as the benchmark's is when the shell that started it in the
background ends.
"""

import os
import shutil

import harness

from .driving import BenchError, Viewer

AS_BUILT, FLOOR, HEAP_DEFAULTS, GENERAL_SHADER, SLEEPING = (
    "viewer", "floor", "glibc heap", "general shader", "sleeping")
HERE = os.path.dirname(os.path.abspath(__file__))
GENERAL_FRAGMENT = os.path.join(HERE, "shaders", "fragment-general.frag")
FLOOR_TITLE = "Plasticarium floor"


class Variant:
    def __init__(self, key, label, program, args=(), env=None, title=harness.TITLE,
                 frames=True, idle=False, surface=True):
        self.key = key
        self.label = label
        self.program = program
        self.args = list(args)
        self.env = dict(env or {})
        self.title = title
        self.frames = frames    # runs the frame cases
        self.idle = idle        # measured idle, with its round trip
        self.surface = surface  # draws the surface patch its own way
        self.workdir = None
        self.viewer = None      # the running Viewer
        self.window = None      # its window's id

    def takes(self, case):
        return self.frames and (self.surface or case.mode != 3)


def variants(viewer, floor, only_viewer, viewer_args=()):
    """The variants of a run; the viewer alone (with `viewer_args`) with
    `only_viewer`."""
    built = Variant(AS_BUILT, "viewer", viewer, args=viewer_args, idle=not only_viewer)
    if only_viewer:
        return [built]
    if not os.access(floor, os.X_OK):
        raise BenchError("no floor at %s (build the target plasticarium-floor, or name it "
                         "with --floor)" % floor)
    return [built,
            # The floor draws the surface patch with the viewer's own code.
            Variant(FLOOR, "floor", floor, title=FLOOR_TITLE, surface=False),
            Variant(HEAP_DEFAULTS, "viewer, glibc's heap settings", viewer,
                    env={"PLASTICARIUM_MALLOC_DEFAULTS": "1"}),
            Variant(GENERAL_SHADER, "viewer, general fragment shader", viewer),
            Variant(SLEEPING, "viewer --sleep-when-idle", viewer, args=["--sleep-when-idle"],
                    frames=False, idle=True)]


def start_all(chosen, display, env, wrapper, start_timeout, reply_timeout, scratch, progress):
    """Starts every variant, one port each from 55555 up; when there are
    several, each is left stopped for the rounds to wake. The general shader's variant reads its shaders from a
    copy in `scratch` with the general fragment shader in place."""
    if len(chosen) > 1:
        wrapper = ["setsid"] + list(wrapper)
    for number, variant in enumerate(chosen):
        if variant.key == GENERAL_SHADER:
            variant.workdir = os.path.join(scratch, "general-shader")
            os.makedirs(variant.workdir, exist_ok=True)
            for name in harness.SHADER_NAMES:
                shutil.copyfile(os.path.join(harness.shader_dir(variant.program), name),
                                os.path.join(variant.workdir, name))
            shutil.copyfile(GENERAL_FRAGMENT, os.path.join(variant.workdir, "fragment.frag"))
        progress("starting %s" % variant.label)
        before = set(display.window_ids(variant.title))
        variant.viewer = Viewer(variant.program, display, dict(env, **variant.env), wrapper,
                                start_timeout, reply_timeout, args=variant.args,
                                port=harness.PORT + number if number else None,
                                workdir=variant.workdir, title=variant.title)
        variant.window = harness.wait_until(
            lambda: next(iter(set(display.window_ids(variant.title)) - before), None), 20,
            "no window of %s appeared" % variant.label)
        if len(chosen) > 1:
            variant.viewer.pause()


def wake(variant, display):
    """Lets the variant run, its window on top."""
    variant.viewer.resume()
    try:
        display.run(["xdotool", "windowraise", variant.window], check=True)
    except RuntimeError as error:
        session = variant.viewer.session
        raise BenchError("%s: %s could not be raised (%s); its console:\n%s" % (
            variant.label, "its window" if session.alive() else "it has ended, and its window",
            error, session.text()))


def quit_all(chosen, timeout):
    """Quits every variant that was started; [(label, exit status)] of those
    that did not end with 0."""
    failed = []
    for variant in chosen:
        if variant.viewer is not None:
            status = variant.viewer.quit(timeout)
            if status != 0:
                failed.append((variant.label, status))
    return failed
