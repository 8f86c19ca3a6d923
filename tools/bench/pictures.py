"""The time from a picture request to its PNG bytes, straight to a viewer
and through plasticarium-hub, at the default size and at 1920 x 1080. Each
picture follows a change of the surface patch, as a lecturer's script takes
one after each step: straight, the Python library's Viewer.picture (its two
queries that prove the change drawn, then plasticarium-export on this
display); through the hub, the same call joined to the hub, which asks the
hub on its watch (the hub proves the change drawn, runs
plasticarium-export and sends the PNG in base64). A viewer of each size and
way, one after the other, on a display of their own."""

import os
import time

import harness
import plasticarium

from .driving import BenchError
from .timing import median, percentile

SIZES = ("600x360", "1920x1080")
# Room for the largest window.
SCREEN = "2048x1200x24"


class PictureTimes:
    def __init__(self, size, way):
        self.size = size
        self.way = way
        self.ms = []
        self.png_bytes = []


def take_pictures(port, count, result):
    with plasticarium.connect(port=port, timeout=20) as viewer:
        viewer.mode("surface")
        viewer.solid(True)
        viewer.select(5, "z")
        for k in range(count):
            viewer.value(300 + (20 * k) % 600)
            started = time.perf_counter()
            picture = viewer.picture()
            result.ms.append((time.perf_counter() - started) * 1000.0)
            result.png_bytes.append(len(picture))


def run_pictures(viewer_program, hub_program, export_program, count, progress):
    """A PictureTimes per size and way (straight, through the hub)."""
    os.environ["PLASTICARIUM_EXPORT"] = export_program
    results = []
    with harness.Display(screen_size=SCREEN) as display:
        # The library's straight pictures read this display.
        os.environ["DISPLAY"] = display.name
        for size in SIZES:
            for way in ("straight", "through the hub"):
                progress("%d pictures at %s, %s" % (count, size, way))
                result = PictureTimes(size, way)
                session = harness.Session(display=display,
                                          argv=[viewer_program, "--size", size])
                try:
                    session.wait_for_text(harness.WAITING)
                    if way == "straight":
                        take_pictures(harness.PORT, count, result)
                    else:
                        try:
                            hub = harness.Hub([], program=hub_program, env=display.env)
                        except AssertionError as error:
                            raise BenchError("the hub did not get ready: %s" % error)
                        try:
                            take_pictures(harness.hub.CLIENT_PORT, count, result)
                        finally:
                            hub.close()
                except plasticarium.ExportFailed as error:
                    raise BenchError("a picture failed: %s" % error)
                finally:
                    session.close()
                results.append(result)
    return results


def print_pictures(results, count):
    print("Time from a picture request to its PNG bytes, in ms (the Python library's "
          "Viewer.picture after a change): median and p99 of %d pictures per row; through the "
          "hub the hub proves the change drawn, takes the picture and sends it in base64."
          % count)
    print()
    print("| size | way | median | p99 | PNG bytes (median) | ratio to straight (medians) |")
    print("|---|---|---|---|---|---|")
    straight = {}
    for result in results:
        if result.way == "straight":
            straight[result.size] = median(result.ms)
        base = straight.get(result.size, 0)
        print("| %s | %s | %.1f | %.1f | %d | %s |" % (
            result.size, result.way, median(result.ms), percentile(result.ms, 0.99),
            median(result.png_bytes), "%.2f" % (median(result.ms) / base) if base else "—"))
