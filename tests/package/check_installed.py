"""Checks an installed Plasticarium, for scripts/fresh-check and test_install.

Run from / on a machine where the .deb is installed (or with a prefix's bin/
first on PATH). The prefix is the one above the plasticarium on PATH:
- its desktop entry passes desktop-file-validate without a word, starts a
  program of the prefix, and names an icon the prefix has: the SVG and a PNG
  of each size, each the size its folder says;
- the tour and presets for every mode are among the examples, the copyright
  names the MIT (Expat) licence, and every manual page renders with its NAME
  line;
- the documents as HTML pages: an index that lists each page, and every
  link of every page finds its file and its anchor;
- plasticarium-panel --help and plasticarium-hub --help run;
- the installed plasticarium starts under an Xvfb of the harness, the
  installed plasticarium-remote drives it through the usual exchange, and
  the viewer ends on the client's quit;
- the same exchange from Debian's python3 with the installed Python library,
  in a second viewer.
Each check prints a "==>" line; the first that fails ends the run with
status 1 and says why.
"""

import configparser
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tools"))

EXCHANGE = ["mode surface", "select 5 z", "value 520", "select 5 z", "quit"]
EXPECTED = "499\n519\n"
ICON_SIZES = (16, 32, 48, 64, 128, 256)
MAN_PAGES = ("plasticarium", "plasticarium-remote", "plasticarium-panel", "plasticarium-hub",
             "plasticarium-export")
# Each program whose --help must run, and an option its help names.
HELPED = (("plasticarium-panel", "--launch"), ("plasticarium-hub", "--listen"),
          ("plasticarium-export", "film FILE"))
PNG_MAGIC = b"\x89PNG\r\n\x1a\n"


class Failed(Exception):
    pass


def say(text):
    print("==> " + text, flush=True)


def png_size(path):
    """(width, height) from a PNG's header, or None when it is no PNG."""
    with open(path, "rb") as png:
        head = png.read(24)
    if len(head) < 24 or head[:8] != PNG_MAGIC or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check_desktop_entry(prefix):
    entry = os.path.join(prefix, "share", "applications", "plasticarium.desktop")
    if not os.path.isfile(entry):
        raise Failed("no desktop entry %s" % entry)
    done = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
    if done.returncode != 0 or done.stdout or done.stderr:
        raise Failed("desktop-file-validate %s: %s%s" % (entry, done.stdout, done.stderr))
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(entry, encoding="utf-8")
    fields = parser["Desktop Entry"]
    program = shlex.split(fields.get("Exec", ""))[:1]
    if not program or not os.path.isfile(os.path.join(prefix, "bin", program[0])):
        raise Failed("the desktop entry starts %r, which is not in %s/bin"
                     % (fields.get("Exec"), prefix))
    say("the desktop entry validates and starts %s" % fields["Exec"])
    return fields.get("Icon", "")


def check_icons(prefix, name):
    hicolor = os.path.join(prefix, "share", "icons", "hicolor")
    svg = os.path.join(hicolor, "scalable", "apps", name + ".svg")
    if not name or not os.path.isfile(svg):
        raise Failed("the desktop entry's icon %r has no %s" % (name, svg))
    with open(svg, encoding="utf-8") as drawing:
        if "<svg" not in drawing.read():
            raise Failed("%s is no SVG drawing" % svg)
    for size in ICON_SIZES:
        png = os.path.join(hicolor, "%dx%d" % (size, size), "apps", name + ".png")
        if not os.path.isfile(png):
            raise Failed("no icon %s" % png)
        if png_size(png) != (size, size):
            raise Failed("%s is %r, not a %d x %d PNG" % (png, png_size(png), size, size))
    say("the icon %s: SVG and PNGs of %s pixels" % (name, ", ".join(map(str, ICON_SIZES))))


def check_examples_and_licence(prefix):
    examples = os.path.join(prefix, "share", "plasticarium", "examples")
    tour = os.path.join(examples, "tour.txt")
    if not os.path.isfile(tour):
        raise Failed("no %s" % tour)
    presets = os.path.join(examples, "presets")
    named = os.listdir(presets) if os.path.isdir(presets) else []
    missing = [mode for mode in ("taper", "twist", "bend", "surface", "ffd")
               if not any(name.startswith(mode + "-") and name.endswith(".txt")
                          for name in named)]
    if missing:
        raise Failed("no preset for %s in %s" % (", ".join(missing), presets))
    copyright_file = os.path.join(prefix, "share", "doc", "plasticarium", "copyright")
    with open(copyright_file, encoding="utf-8") as text:
        words = text.read()
    if "License: Expat" not in words or "MIT" not in words:
        raise Failed("%s names no MIT (Expat) licence" % copyright_file)
    say("the tour and presets for every mode are among the examples; the copyright names "
        "the MIT licence")


def check_manual_pages(prefix):
    if shutil.which("man") is None:
        raise Failed("no man here to render the manual pages")
    # From a prefix of its own, man is told where to look; under /usr it
    # must find the pages itself.
    where = [] if prefix == "/usr" else ["-M", os.path.join(prefix, "share", "man")]
    for page in MAN_PAGES:
        done = subprocess.run(["man"] + where + [page], capture_output=True, text=True,
                              env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="",
                                       PAGER="cat"))
        lines = subprocess.run(["col", "-b"], input=done.stdout, capture_output=True,
                               text=True).stdout.splitlines()
        named = any(re.match(r"\s*%s\s+-\s" % re.escape(page), line) for line in lines)
        if done.returncode != 0 or "NAME" not in lines or not named:
            raise Failed("man %s does not render: %s" % (page, done.stderr.strip()))
        say("man %s renders: %d lines" % (page, sum(1 for line in lines if line.strip())))


def check_html_docs(prefix):
    import harness

    folder = os.path.join(prefix, "share", "doc", "plasticarium", "html")
    if not os.path.isfile(os.path.join(folder, "index.html")):
        raise Failed("no %s" % os.path.join(folder, "index.html"))
    pages, files = harness.folder_pages(folder)
    unlisted = [page for page in sorted(pages)
                if page != "index.html" and 'href="%s"' % page not in pages["index.html"]]
    if len(pages) < 2 or unlisted:
        raise Failed("%s/index.html lists not %s" % (folder, unlisted or "a single page"))
    problems, followed = harness.link_problems(pages, files)
    if problems:
        raise Failed("links of the HTML documents that find nothing: %s" % "; ".join(problems))
    say("the HTML documents: %d pages, %d links followed" % (len(pages), followed))


def check_help():
    for name, option in HELPED:
        program = shutil.which(name)
        if program is None:
            raise Failed("%s is not on PATH" % name)
        done = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=60)
        if done.returncode != 0 or option not in done.stdout:
            raise Failed("%s --help: exit %d, %r" % (name, done.returncode, done.stderr))
        say("%s --help runs" % name)


def check_viewer(viewer, remote):
    import harness

    if not harness.in_private_network() and harness.port_taken():
        raise Failed("no private network namespace here, and port 55555 is taken")
    say("starting %s from %s under Xvfb" % (viewer, os.getcwd()))
    with harness.Session(workdir=os.getcwd(), argv=[viewer]) as session:
        session.wait_for_text(harness.WAITING, timeout=60)
        done = subprocess.run([remote] + EXCHANGE, capture_output=True, text=True,
                              timeout=120)
        say("%s %s: exit %d, replies %r"
            % (remote, " ".join(repr(command) for command in EXCHANGE),
               done.returncode, done.stdout))
        if done.returncode != 0 or done.stdout != EXPECTED:
            raise Failed("expected exit 0 and replies %r; client said %r; viewer said %r"
                         % (EXPECTED, done.stderr, session.text()))
        status = session.wait_exit(timeout=30)
        if status != 0:
            raise Failed("the viewer ended with %r on quit; it said %r" % (status, session.text()))
    say("the installed viewer answered and ended on quit")


def check_library(prefix, viewer):
    """The installed library (lib/python3/dist-packages of the prefix: under
    /usr for the .deb) drives a second installed viewer."""
    library = os.path.join(prefix, "lib", "python3", "dist-packages")
    env = {key: value for key, value in os.environ.items() if not key.startswith("PYTHON")}
    env["PYTHONPATH"] = library
    import harness
    with harness.Session(workdir=os.getcwd(), argv=[viewer]) as session:
        done = subprocess.run(["/usr/bin/python3", "-c", harness.LIBRARY_SESSION], env=env,
                              capture_output=True, text=True, timeout=120)
        lines = done.stdout.splitlines()
        say("the installed Python library: exit %d, %r" % (done.returncode, lines))
        if done.returncode != 0 or len(lines) < 3 or lines[:2] != harness.LIBRARY_REPLIES \
                or not lines[2].startswith(os.path.join(library, "plasticarium")):
            raise Failed("expected replies %s from %s; python3 said %r; viewer said %r"
                         % (", ".join(harness.LIBRARY_REPLIES), library, done.stderr,
                            session.text()))
        status = session.wait_exit(timeout=30)
        if status != 0:
            raise Failed("the viewer ended with %r on the library's quit" % status)
    say("the installed Python library drove the viewer")


def main():
    viewer = shutil.which("plasticarium")
    remote = shutil.which("plasticarium-remote")
    if not viewer or not remote:
        say("plasticarium or plasticarium-remote is not on PATH")
        return 1
    import harness

    # Port 55555 of a namespace of our own: a viewer elsewhere on this
    # machine cannot collide with this one.
    harness.reexec_isolated()
    prefix = os.path.dirname(os.path.dirname(os.path.realpath(viewer)))
    try:
        icon = check_desktop_entry(prefix)
        check_icons(prefix, icon)
        check_examples_and_licence(prefix)
        check_manual_pages(prefix)
        check_html_docs(prefix)
        check_help()
        check_viewer(viewer, remote)
        check_library(prefix, viewer)
    except Failed as failure:
        say(str(failure))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
