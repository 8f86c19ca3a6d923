"""Checks what scripts/run left in a headless run, for scripts/fresh-check.

    check_tour_pictures.py [CLONE]      (default: this file's repository)

The tour must leave one picture per "mark" line of examples/tour.txt, as
out/tour/NN-STAGE.png, and the panel its out/tour/panel.png; each must be a
PNG that the harness reads back, with something drawn in it. Each finding
prints a "==>" line; exit status 1 when one is missing or wrong.
"""

import argparse
import glob
import os
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tools"))

import harness  # noqa: E402


def say(text):
    print("==> " + text, flush=True)


def problems(clone):
    """What is wrong with the run's pictures, one text each."""
    with open(os.path.join(clone, "examples", "tour.txt"), encoding="utf-8") as tour:
        stages = sum(1 for line in tour if line.startswith("mark "))
    folder = os.path.join(clone, "out", "tour")
    pictures = sorted(glob.glob(os.path.join(folder, "[0-9][0-9]-*.png")))
    if not pictures:
        return ["the tour left no pictures in out/tour/"]
    found = []
    if len(pictures) != stages:
        found.append("the tour left %d pictures in out/tour/ for its %d stages"
                     % (len(pictures), stages))
    for picture in pictures + [os.path.join(folder, "panel.png")]:
        name = os.path.relpath(picture, clone)
        if not os.path.isfile(picture):
            found.append("no %s" % name)
            continue
        try:
            image = harness.Image.load_png(picture)
        except (ValueError, OSError) as error:
            found.append("%s is no picture the harness reads: %s" % (name, error))
            continue
        if image.blank():
            found.append("%s is all black" % name)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("clone", nargs="?", default=SOURCE, help="the repository that ran")
    found = problems(os.path.abspath(parser.parse_args().clone))
    for problem in found:
        say(problem)
    if not found:
        say("a picture for every stage of the tour, and the panel's")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
