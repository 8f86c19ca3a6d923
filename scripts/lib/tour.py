"""Runs the viewer for scripts/run, in one of three ways.

    tour.py tour BIN SCRIPT          on a desktop: the viewer, driven by the
                                     script; the window stays open afterwards
    tour.py tour BIN SCRIPT --headless OUT isolated|shared
                                     under an Xvfb of its own: a picture of
                                     every "mark NAME" the client prints, saved
                                     as OUT/NN-NAME.png, an animated GIF when
                                     ImageMagick is there, and quit at the end;
                                     "isolated" when run in a private network
                                     namespace, "shared" in the host's
    tour.py viewer BIN [--headless]  the viewer alone, for the user's client

BIN is the folder holding the viewer, the client and the shaders; the viewer
runs with it as its working directory. Progress lines start with "==>".
Standard library only: it runs before anything else is installed for Python.
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

import screen

PORT = 55555
WINDOW = (0, 0, 600, 360)  # the viewer's window stands at the screen's top-left
SCREEN = screen.XVFB_SCREEN
WAITING = "Waiting for a client to connect..."


def say(text):
    print("==> " + text, flush=True)


class Failure(Exception):
    """A run that cannot go on; the message tells the user why."""


def shown(path):
    """`path` relative to the working directory when it lies below it."""
    relative = os.path.relpath(path)
    return path if relative.startswith("..") else relative


# The port and the display ----------------------------------------------

def port_taken():
    """True when something already holds port 55555 here."""
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    # The viewer binds with SO_REUSEADDR too, so a closing connection of an
    # earlier run does not count as taken.
    probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        probe.bind(("0.0.0.0", PORT))
        return False
    except OSError:
        return True
    finally:
        probe.close()


def start_xvfb():
    """An Xvfb on a display number nobody uses; returns (process, ":N")."""
    server, display = screen.start_xvfb(SCREEN)
    if display is None:
        raise Failure("Xvfb did not start (exit status %s)" % server.returncode)
    return server, display


# The viewer ------------------------------------------------------------

class Viewer:
    """The viewer process; its console is echoed, indented, as it comes."""

    def __init__(self, bin_dir, env):
        self.process = subprocess.Popen(
            [os.path.join(bin_dir, "plasticarium")], cwd=bin_dir, env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.waiting = threading.Event()
        self.reader = threading.Thread(target=self._echo, daemon=True)
        self.reader.start()

    def _echo(self):
        for raw in self.process.stdout:
            line = raw.decode(errors="replace").rstrip("\n")
            print("    viewer: " + line, flush=True)
            if line == WAITING:
                self.waiting.set()
        self.waiting.set()  # wakes a waiter when the viewer ended first

    def wait_until_listening(self, timeout=30):
        if not self.waiting.wait(timeout):
            raise Failure("the viewer did not start listening within %d s" % timeout)
        if self.process.poll() is not None:
            self.reader.join(5)
            raise Failure("the viewer ended before listening, with exit status %d"
                          % self.process.returncode)

    def wait(self, timeout=None):
        status = self.process.wait(timeout)
        self.reader.join(5)
        return status


def viewer_env(display):
    env = dict(os.environ)
    if display:
        env["DISPLAY"] = display
        # An Xvfb has no graphics card: Mesa's software renderer draws.
        env.setdefault("LIBGL_ALWAYS_SOFTWARE", "1")
    return env


def stop(process):
    """Ends a child of ours, also when it is stopped; harmless when it has ended."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.send_signal(signal.SIGCONT)
        process.wait(5)
    except (subprocess.TimeoutExpired, ProcessLookupError):
        process.kill()
        process.wait()


# Pictures --------------------------------------------------------------

def window_picture(display):
    """The window's pixels as (width, height, rgb), read with xwd."""
    try:
        raw = subprocess.run(["xwd", "-root", "-silent"], env=dict(os.environ, DISPLAY=display),
                             capture_output=True, timeout=30, check=True).stdout
    except (subprocess.TimeoutExpired, subprocess.CalledProcessError) as error:
        raise Failure("xwd could not read the screen: %s" % error)
    try:
        return screen.xwd_region(raw, *WINDOW)
    except ValueError as error:
        raise Failure("xwd gave a screen dump this cannot read: %s" % error)


def settled_picture(display, timeout=5.0):
    """A picture once two in a row agree and show something: the last message
    has been drawn, and the window is up. After `timeout`, the last one."""
    deadline = time.monotonic() + timeout
    picture = window_picture(display)
    while time.monotonic() < deadline:
        time.sleep(0.15)
        again = window_picture(display)
        if again == picture and not blank(again[2]):
            break
        picture = again
    return picture


def blank(rgb):
    return rgb.count(0) == len(rgb)


def clear_old_pictures(out_dir):
    """Removes what an earlier tour left in `out_dir`, and nothing else."""
    for name in os.listdir(out_dir):
        if re.fullmatch(r"\d\d-.*\.png|tour\.gif", name):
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
        stop(client)


def read_script(path):
    with open(path) as source:
        text = source.read()
    return text if text.endswith("\n") else text + "\n"


# The three ways --------------------------------------------------------

def tour_on_desktop(bin_dir, script):
    if port_taken():
        raise Failure("port 55555 is taken: another viewer (or some other program) holds it; "
                      "end that one first")
    viewer = Viewer(bin_dir, viewer_env(None))
    try:
        viewer.wait_until_listening()
        say("driving the viewer with " + shown(script))
        status = run_client(bin_dir, read_script(script), lambda name: say("stage " + name))
        if viewer.process.poll() is not None:
            say("the viewer was closed during the tour (exit status %d)" % viewer.wait())
            return viewer.process.returncode
        if status != 0:
            raise Failure("the client stopped with exit status %d (see above)" % status)
        say("the tour is over; the window stays open: press Escape in it to quit")
        return viewer.wait()
    finally:
        stop(viewer.process)


def tour_headless(bin_dir, script, out_dir, isolated):
    if isolated:
        say("in a private network namespace: port 55555 is this run's alone")
    elif port_taken():
        raise Failure("port 55555 is taken, and this machine gives no private network "
                      "namespace to run in: end the program that holds it (another viewer?) "
                      "and run again")
    os.makedirs(out_dir, exist_ok=True)
    clear_old_pictures(out_dir)
    server, display = start_xvfb()
    viewer = None
    try:
        say("no display: the viewer runs under Xvfb on %s" % display)
        viewer = Viewer(bin_dir, viewer_env(display))
        viewer.wait_until_listening()
        paths = []

        def take(name):
            path = os.path.join(out_dir, "%02d-%s.png" % (len(paths) + 1,
                                                         re.sub(r"[^A-Za-z0-9._-]", "-", name)))
            width, height, rgb = settled_picture(display)
            with open(path, "wb") as out:
                out.write(screen.png_bytes(width, height, rgb))
            paths.append(path)
            note = " (blank: nothing drawn?)" if blank(rgb) else ""
            say("stage %s: %s%s" % (name, shown(path), note))

        say("driving the viewer with %s, a picture at each stage" % shown(script))
        # The tour leaves the viewer running; here nobody could press Escape.
        # The wait keeps the last stage on screen for its picture.
        status = run_client(bin_dir, read_script(script) + "wait 1000\nquit\n", take)
        if status != 0:
            raise Failure("the client stopped with exit status %d (see above)" % status)
        try:
            viewer_status = viewer.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("the viewer did not quit at the end of the tour")
        if viewer_status != 0:
            raise Failure("the viewer ended with exit status %d" % viewer_status)
        gif = make_gif(paths, out_dir)
        say("%d pictures of the tour are in %s/" % (len(paths), shown(out_dir)))
        if gif:
            say("the animation is %s" % shown(gif))
        return 0
    finally:
        if viewer:
            stop(viewer.process)
        stop(server)


def viewer_alone(bin_dir, headless):
    if port_taken():
        raise Failure("port 55555 is taken: another viewer (or some other program) holds it; "
                      "end that one first")
    server, display = start_xvfb() if headless else (None, None)
    viewer = None
    try:
        if headless:
            say("no display: the viewer runs under Xvfb on DISPLAY=%s" % display)
            say("  look at it with: DISPLAY=%s xwd -root -silent | convert xwd:- view.png"
                % display)
        viewer = Viewer(bin_dir, viewer_env(display))
        viewer.wait_until_listening()
        remote = shown(os.path.join(bin_dir, "plasticarium-remote"))
        say("the viewer waits for its one client on port 55555; connect, for example, with")
        say("  %s 'mode surface' 'select 5 z' 'value 520' 'select 5 z'" % remote)
        say("  (prints 499, then 519), or with raw bytes:")
        say("  printf '0300S052' | nc -w 1 127.0.0.1 55555   (prints 499; -w 1 ends it once idle)")
        say("it serves its first client for its whole run and takes no other; the client's quit command ends it%s; "
            "Ctrl-C here stops it too" % ("" if headless else ", and so does Escape in its window"))
        return viewer.wait()
    finally:
        if viewer:
            stop(viewer.process)
        stop(server)


def main(argv):
    # A terminated run still stops its Xvfb and viewer on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        if len(argv) == 4 and argv[1] == "tour":
            return tour_on_desktop(os.path.abspath(argv[2]), argv[3])
        if len(argv) == 7 and argv[1] == "tour" and argv[4] == "--headless":
            return tour_headless(os.path.abspath(argv[2]), argv[3], argv[5],
                                 argv[6] == "isolated")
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
