"""Runs the viewer for scripts/run, in one of three ways.

    tour.py tour BIN SCRIPT [--pictures DIR]
                                     on a desktop: the viewer, driven by the
                                     script; the window stays open afterwards.
                                     With --pictures, a picture of the live
                                     window at every "mark NAME", saved as
                                     DIR/NN-NAME.png, and DIR/tour.gif
    tour.py tour BIN SCRIPT --headless OUT
                                     under an Xvfb of its own, in a private
                                     network namespace when the machine allows
                                     one: a picture of every "mark NAME" the
                                     client prints, saved as OUT/NN-NAME.png,
                                     an animated GIF when ImageMagick is there,
                                     and quit at the end; then OUT/panel.png,
                                     a fresh viewer with the panel beside it
    tour.py viewer BIN [--headless]  the viewer alone, for the user's client
    tour.py panel BIN                on a desktop: a launched session (the panel
                                     with --launch), or the running one joined

Each takes --size WxH last: the viewer's window size (600x360 without it).

BIN is the folder holding the viewer, the client and the shaders; the viewer
runs with it as its working directory. Progress lines start with "==>".
The viewer, its display and the namespace come from the harness (tools/harness).
Standard library only: it runs before anything else is installed for Python.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "tools"))
import harness  # noqa: E402

ECHO = "    viewer: "


def say(text):
    print("==> " + text, flush=True)


class Failure(Exception):
    """A run that cannot go on; the message tells the user why."""


def shown(path):
    """`path` relative to the working directory when it lies below it."""
    relative = os.path.relpath(path)
    return path if relative.startswith("..") else relative


def refuse_taken_port(why=""):
    if not harness.port_taken():
        return
    if harness.port_taken(harness.hub.WATCH_PORT):
        raise Failure("port 55555 is taken%s: a session runs (scripts/run joins it, and "
                      "build/bin/plasticarium-remote -f examples/tour.txt plays the tour into it); "
                      "its owner's Quit viewer ends it" % why)
    raise Failure("port 55555 is taken%s: another viewer (or some other program) holds it; "
                  "end that one first" % why)


# The viewer's window, as --size sets it.
SIZE = (harness.WINDOW_WIDTH, harness.WINDOW_HEIGHT)


def size_arguments():
    return [] if SIZE == (harness.WINDOW_WIDTH, harness.WINDOW_HEIGHT) else [
        "--size", "%dx%d" % SIZE]


def take_size(argv):
    """argv without a trailing --size WxH, which sets SIZE."""
    global SIZE
    if len(argv) >= 2 and argv[-2] == "--size":
        match = re.fullmatch(r"(\d{1,4})x(\d{1,4})", argv[-1])
        if not match or not all(32 <= int(side) <= 8192 for side in match.groups()):
            raise Failure("--size takes WxH, each side 32 ... 8192, as 1200x720, not %s"
                          % argv[-1])
        SIZE = (int(match.group(1)), int(match.group(2)))
        return argv[:-2]
    return argv


def start_viewer(bin_dir, display, sleep_when_idle=True):
    """The viewer on `display` (None: the user's own), its console echoed,
    once it listens. It sleeps when idle unless told not to (the headless
    tour's pictures are taken from a viewer that draws flat out)."""
    # The user's own display has a graphics card for the viewer to use.
    own = harness.Display(name=os.environ.get("DISPLAY", ""), software_gl=False)
    viewer = harness.Session(
        display=display or own,
        argv=[os.path.join(bin_dir, "plasticarium")] + size_arguments()
        + (["--sleep-when-idle"] if sleep_when_idle else []),
        workdir=bin_dir, echo=ECHO)
    try:
        viewer.wait_for_text(harness.WAITING, 30)
    except AssertionError:
        status = viewer.process.poll()
        viewer.close()
        if status is not None:
            raise Failure("the viewer ended before listening, with exit status %d" % status)
        raise Failure("the viewer did not start listening within 30 s")
    return viewer


def start_display():
    try:
        # Room for a window larger than the default screen holds.
        width, height = max(1024, SIZE[0] + 512), max(768, SIZE[1] + 64)
        return harness.Display(screen_size="%dx%dx24" % (width, height))
    except RuntimeError as error:
        raise Failure(str(error))


# Pictures --------------------------------------------------------------

def window_picture(display, where=None):
    """The window's pixels, read with xwd: at (0, 0) on a display of our own,
    at `where` (x, y, width, height on the screen) on a desktop, whose
    window manager puts a frame around it."""
    try:
        return display.screenshot(*(where or (0, 0) + SIZE))
    except (subprocess.TimeoutExpired, subprocess.CalledProcessError) as error:
        raise Failure("xwd could not read the screen: %s" % error)
    except ValueError as error:
        raise Failure("xwd gave a screen dump this cannot read: %s" % error)


def settled_picture(display, timeout=60.0, where=None):
    """A picture once two in a row agree and show something: the last message
    has been drawn, and the window is up. After `timeout`, the last one (a
    loaded machine may take seconds to draw a frame in software)."""
    deadline = time.monotonic() + timeout
    picture = window_picture(display, where)
    while time.monotonic() < deadline:
        time.sleep(0.15)
        again = window_picture(display, where)
        if again == picture and not again.blank():
            break
        picture = again
    return picture


def clear_old_pictures(out_dir):
    """Removes what an earlier tour left in `out_dir`, and nothing else."""
    for name in os.listdir(out_dir):
        if re.fullmatch(r"\d\d-.*\.png|tour\.gif|panel\.png", name):
            os.remove(os.path.join(out_dir, name))


def make_gif(paths, out_dir):
    """out_dir/tour.gif from the pictures, when ImageMagick is installed."""
    tool = shutil.which("magick") or shutil.which("convert")
    if not tool or not paths:
        say("no ImageMagick (convert): no animated GIF; install imagemagick for one")
        return None
    gif = os.path.join(out_dir, "tour.gif")
    done = subprocess.run([tool, "-delay", "150", "-loop", "0"] + paths + [gif],
                          capture_output=True, text=True)
    if done.returncode != 0 or not os.path.exists(gif):
        say("ImageMagick could not make the GIF: " + done.stderr.strip())
        return None
    return gif


# The client ------------------------------------------------------------

def run_client(bin_dir, script_text, on_mark):
    """Runs the client over the script given on its standard input.

    Replies are printed indented; at each "mark NAME" the client is stopped
    while `on_mark(NAME)` runs, so the stage cannot move on under the camera.
    Returns the client's exit status.
    """
    client = subprocess.Popen(
        [os.path.join(bin_dir, "plasticarium-remote"), "-f", "-"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        client.stdin.write(script_text)
        client.stdin.close()
        for line in client.stdout:
            line = line.rstrip("\n")
            if line.startswith("mark "):
                os.kill(client.pid, signal.SIGSTOP)
                try:
                    on_mark(line[len("mark "):])
                finally:
                    os.kill(client.pid, signal.SIGCONT)
            else:
                print("    reply " + line, flush=True)
        return client.wait()
    finally:
        harness.stop_process(client)


def read_script(path):
    with open(path) as source:
        text = source.read()
    return text if text.endswith("\n") else text + "\n"


# The three ways --------------------------------------------------------

def stage_saver(display, out_dir, paths, where=None):
    """What to do at each "mark NAME": a picture of the window, once it has
    settled, as OUT/NN-NAME.png (numbered in order), added to `paths`."""
    def take(name):
        path = os.path.join(out_dir, "%02d-%s.png" % (len(paths) + 1,
                                                     re.sub(r"[^A-Za-z0-9._-]", "-", name)))
        picture = settled_picture(display, where=where() if where else None)
        try:
            picture.save_png(path)
        except OSError as error:
            raise Failure("cannot write %s: %s" % (shown(path), error.strerror or error))
        paths.append(path)
        note = " (blank: nothing drawn?)" if picture.blank() else ""
        say("stage %s: %s%s" % (name, shown(path), note))
    return take


def tour_on_desktop(bin_dir, script, pictures=None):
    refuse_taken_port()
    if pictures:
        try:
            os.makedirs(pictures, exist_ok=True)
        except OSError as error:
            raise Failure("cannot make the folder %s: %s" % (pictures, error.strerror or error))
    # For pictures the viewer draws flat out, as the headless tour's does:
    # a stage's message shows in the next frame, not after a wake-up.
    viewer = start_viewer(bin_dir, None, sleep_when_idle=not pictures)
    try:
        paths = []

        def on_mark(name):
            say("stage " + name)

        if pictures:
            # The live window, where the desktop's window manager put it;
            # it stays on top of the others, so the screen shows it whole.
            def where():
                harness.wait_until(lambda: viewer.display.viewable_window(viewer.title), 30,
                                   "the viewer's window never showed")
                return viewer.window_geometry()
            on_mark = stage_saver(viewer.display, pictures, paths, where)
            say("driving the viewer with %s, a picture of its window at each stage"
                % shown(script))
        else:
            say("driving the viewer with " + shown(script))
        status = run_client(bin_dir, read_script(script), on_mark)
        if pictures and paths:
            say("%d pictures of the tour are in %s/" % (len(paths), shown(pictures)))
            gif = make_gif(paths, pictures)
            if gif:
                say("the animation is %s" % shown(gif))
        if not viewer.alive():
            say("the viewer was closed during the tour (exit status %d)" % viewer.program.wait())
            return viewer.process.returncode
        if status != 0:
            raise Failure("the client stopped with exit status %d (see above)" % status)
        say("the tour is over; the window stays open: press Escape in it to quit")
        return viewer.program.wait()
    finally:
        viewer.close()


def tour_headless(bin_dir, script, out_dir):
    # A namespace of our own, with its loopback up, gives the viewer's port
    # to this run alone.
    harness.reexec_isolated()
    if harness.in_private_network():
        say("in a private network namespace: port 55555 is this run's alone")
    else:
        say("no private network namespace here: the viewer uses the host's port 55555")
        refuse_taken_port(", and this machine gives no private network namespace to run in")
    os.makedirs(out_dir, exist_ok=True)
    clear_old_pictures(out_dir)
    display = start_display()
    viewer = None
    try:
        say("no display: the viewer runs under Xvfb on %s" % display.name)
        viewer = start_viewer(bin_dir, display, sleep_when_idle=False)
        paths = []
        take = stage_saver(display, out_dir, paths)
        say("driving the viewer with %s, a picture at each stage" % shown(script))
        # The tour leaves the viewer running; here nobody could press Escape.
        # The wait keeps the last stage on screen for its picture.
        status = run_client(bin_dir, read_script(script) + "wait 1000\nquit\n", take)
        if status != 0:
            raise Failure("the client stopped with exit status %d (see above)" % status)
        try:
            viewer_status = viewer.program.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("the viewer did not quit at the end of the tour")
        if viewer_status != 0:
            raise Failure("the viewer ended with exit status %d" % viewer_status)
        gif = make_gif(paths, out_dir)
        say("%d pictures of the tour are in %s/" % (len(paths), shown(out_dir)))
        if gif:
            say("the animation is %s" % shown(gif))
        panel_picture(bin_dir, display, out_dir)
        return 0
    finally:
        if viewer:
            viewer.close()
        display.close()


def panel_picture(bin_dir, display, out_dir):
    """OUT/panel.png: a fresh viewer (the tour's has quit) with the panel
    beside it, as a desktop run shows them."""
    say("the panel beside a fresh viewer, for a picture")
    try:
        picture = harness.picture_beside_viewer(
            display, [os.path.join(bin_dir, "plasticarium")] + size_arguments(),
            [os.path.join(bin_dir, "plasticarium-panel")] + size_arguments(), workdir=bin_dir)
    except (AssertionError, RuntimeError, subprocess.SubprocessError) as error:
        raise Failure("the picture of the panel failed: %s" % error)
    path = os.path.join(out_dir, "panel.png")
    picture.save_png(path)
    say("the viewer and the panel: %s" % shown(path))


def panel_on_desktop(bin_dir):
    """A launched session, as the desktop entry starts it: the panel with
    --launch starts the hub on port 55555, the viewer behind it and itself
    beside it, or joins the session that runs already (a second scripts/run
    does that, and with the session's panel open brings that one to the
    front and ends). This process becomes the panel: the user's own environment
    and data folder, the programs' consoles in this terminal."""
    say("a launched session: the hub on port 55555 (the port every client knows), the viewer "
        "behind it and the panel beside it, or the session that runs already, joined")
    say("scripts join from another terminal: build/bin/plasticarium-remote 'mode surface' "
        "(the panel follows them)")
    say("closing the panel leaves the session running (scripts/run joins it again); the "
        "panel's Quit viewer ends it")
    panel = os.path.join(bin_dir, "plasticarium-panel")
    os.execv(panel, [panel, "--launch"] + size_arguments())


def viewer_alone(bin_dir, headless):
    refuse_taken_port()
    display = start_display() if headless else None
    viewer = None
    try:
        if headless:
            say("no display: the viewer runs under Xvfb on DISPLAY=%s" % display.name)
            say("  look at it with: DISPLAY=%s xwd -root -silent | convert xwd:- view.png"
                % display.name)
        viewer = start_viewer(bin_dir, display)
        remote = shown(os.path.join(bin_dir, "plasticarium-remote"))
        say("the viewer waits for its one client on port 55555; connect, for example, with")
        say("  %s 'mode surface' 'select 5 z' 'value 520' 'select 5 z'" % remote)
        say("  (prints 499, then 519), or with raw bytes:")
        say("  printf '0300S052' | nc -w 1 127.0.0.1 55555   (prints 499; -w 1 ends it once idle)")
        say("it serves its first client for its whole run and takes no other; the client's quit command ends it%s; "
            "Ctrl-C here stops it too" % ("" if headless else ", and so does Escape in its window"))
        return viewer.program.wait()
    finally:
        if viewer:
            viewer.close()
        if display:
            display.close()


def main(argv):
    # A terminated run still stops its Xvfb and viewer on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        argv = take_size(argv)
        if len(argv) == 4 and argv[1] == "tour":
            return tour_on_desktop(os.path.abspath(argv[2]), argv[3])
        if len(argv) == 6 and argv[1] == "tour" and argv[4] == "--pictures":
            return tour_on_desktop(os.path.abspath(argv[2]), argv[3], os.path.abspath(argv[5]))
        if len(argv) == 6 and argv[1] == "tour" and argv[4] == "--headless":
            return tour_headless(os.path.abspath(argv[2]), argv[3], argv[5])
        if len(argv) == 3 and argv[1] == "panel":
            return panel_on_desktop(os.path.abspath(argv[2]))
        if len(argv) in (3, 4) and argv[1] == "viewer":
            return viewer_alone(os.path.abspath(argv[2]), argv[3:] == ["--headless"])
        print(__doc__, file=sys.stderr)
        return 2
    except Failure as failure:
        print("scripts/run: " + str(failure), file=sys.stderr, flush=True)
        return 1
    except KeyboardInterrupt:
        return 130


if __name__ == "__main__":
    sys.exit(main(sys.argv))
