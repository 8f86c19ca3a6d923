"""What the viewer draws, end to end: screenshots of the real viewer under
Xvfb (Mesa's software OpenGL), driven by a real TCP client.

A viewer serves one client per run, so each test is one session that walks
through a group of related pictures. A message is known to be handled once a
status query sent after it has been answered (messages are taken in order);
two more answered queries then show that a frame of that state is on the
screen (the harness's frame_on_screen), however slow the machine. The twist
mode and modes outside 0 to 4 answer no query, so there the test waits for
the picture it expects, and fails when it never comes.

Wild values (bytes that are not digits) in the solid surface mode must not
stall a frame: a table of wild nets and camera angles is timed against the
slowest of a table of valid ones, whose pictures must be, pixel for pixel,
those of tests/e2e/reference/, taken with a viewer that drew every net as
it came. PLASTICARIUM_WRITE_REFERENCES=1 writes those pictures anew from the
viewer under test instead of comparing.
"""

import math
import os
import statistics
import tempfile
import time
import unittest

import harness

WIDTH = harness.WINDOW_WIDTH
HEIGHT = harness.WINDOW_HEIGHT
PICTURE_TIMEOUT = 10  # seconds to wait for a picture that has no sync point
REFERENCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference")
WRITE_REFERENCES = os.environ.get("PLASTICARIUM_WRITE_REFERENCES") == "1"

# Pixel counts. A picture "changes" when at least CHANGED pixels differ by
# more than 24 in some channel; it is "the same" when at most SAME do (edge
# pixels where rounding differs).
CHANGED = 1000
SAME = 40


# Pictures ------------------------------------------------------------------

def picture(session):
    """The window's 600 x 360 pixels."""
    return session.screenshot()


def positions(image, predicate):
    """(x, y) of every pixel whose colour satisfies `predicate`."""
    p = image.pixels
    found = []
    for i in range(0, len(p), 3):
        if predicate((p[i], p[i + 1], p[i + 2])):
            found.append(((i // 3) % WIDTH, (i // 3) // WIDTH))
    return found


def box(points):
    """(left, top, right, bottom) around the points."""
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    return min(xs), min(ys), max(xs), max(ys)


def centroid(points):
    return (sum(x for x, _ in points) / len(points), sum(y for _, y in points) / len(points))


def lit_mask(image, threshold=8):
    p = image.pixels
    return bytes(1 if max(p[i], p[i + 1], p[i + 2]) > threshold else 0
                 for i in range(0, len(p), 3))


def mask_difference(a, b):
    """Pixels lit in one picture and black in the other: the shapes, not the shading."""
    return sum(1 for x, y in zip(lit_mask(a), lit_mask(b)) if x != y)


def is_blue(c):
    return c[2] > 160 and c[0] < 80 and c[1] < 80


def is_yellow(c):
    return c[0] > 160 and c[1] > 160 and c[2] < 80


def is_red(c):
    return c[0] > 60 and c[1] * 2 < c[0] and c[2] * 2 < c[0]


def screen_position(x, y, z):
    """Where a point in eye-aligned world coordinates (start camera: eye at
    (0, 0, 7) looking at the origin, 60 degree field of view) lands in the
    600 x 360 window, in pixel coordinates (y down)."""
    focal = 1.0 / math.tan(math.radians(30.0))
    depth = 7.0 - z
    ndc_x = focal / (WIDTH / HEIGHT) * x / depth
    ndc_y = focal * y / depth
    return (ndc_x + 1.0) * WIDTH / 2.0 - 0.5, (1.0 - ndc_y) * HEIGHT / 2.0 - 0.5


def surface_position(x, y, z):
    """Screen position of a surface net point: the patch is turned 30 degrees
    about x and halved before the start camera sees it."""
    x, y, z = 0.5 * x, 0.5 * y, 0.5 * z
    c, s = math.cos(math.radians(30.0)), math.sin(math.radians(30.0))
    return screen_position(x, y * c - z * s, y * s + z * c)


# Sync points -----------------------------------------------------------------

def answered(test, s, query):
    s.send(query)
    reply = s.reply()
    test.assertIsNotNone(reply, "no reply to %r" % query)
    return reply


def sync_parameters(test, s):
    """Taper and bend modes: two queries answered means everything sent
    before them is handled; the second query selects the amount again.
    Returns the amount's code, once the frame is on the screen."""
    answered(test, s, b"S000")
    amount = answered(test, s, b"S000")
    s.frame_on_screen(b"S000")
    return amount


def sync_selection(test, s, query):
    """Surface and lattice modes: the query selects a point and coordinate
    and answers with its displacement code; returns it once the frame is on
    the screen."""
    code = answered(test, s, query)
    s.frame_on_screen(query)
    return code


def wait_for_picture(s, accept, what):
    """For modes that answer no query: the first picture that `accept`s."""
    shots = []

    def accepted():
        shots.append(picture(s))
        return accept(shots[-1])
    harness.wait_until(accepted, PICTURE_TIMEOUT, "never saw %s" % what, interval=0.1)
    return shots[-1]


def session():
    s = harness.Session()
    s.connect()
    return s


# Tests ---------------------------------------------------------------------

class FirstFrameTest(unittest.TestCase):
    def test_first_frame_is_the_wire_torus_and_mode_9_is_black(self):
        with session() as s:
            # Two taper queries change nothing; the picture is the first state.
            sync_parameters(self, s)
            shot = picture(s)

            cx, cy = (WIDTH - 1) / 2.0, (HEIGHT - 1) / 2.0
            lit = positions(shot, lambda c: max(c) > 8)
            radius = [math.hypot(x - cx, y - cy) for x, y in lit]
            # The torus (tube 1.4 to 2.0 from its axis, seen from 7 along it)
            # spans about 62 to 90 pixels from the centre; nothing else shows.
            self.assertGreater(len(lit), 2000)
            self.assertEqual([r for r in radius if r < 55 or r > 100], [])
            sectors = set(int((math.atan2(y - cy, x - cx) + math.pi) / (math.pi / 4)) % 8
                          for x, y in lit)
            self.assertEqual(sectors, set(range(8)), "the ring is not closed")
            # Wire, not solid: the ring's band has gaps between the lines.
            band = sum(1 for x in range(WIDTH) for y in range(HEIGHT)
                       if 66 <= math.hypot(x - cx, y - cy) <= 84)
            band_lit = sum(1 for r in radius if 66 <= r <= 84)
            self.assertLess(band_lit, 0.9 * band)
            # Lit by the red light.
            self.assertGreater(shot.count(is_red), 0.6 * len(lit))

            s.send(b"0900")
            wait_for_picture(s, lambda p: p.lit() == 0, "a black window in mode 9")
            # The viewer goes on drawing: the surface mode shows again.
            s.send(b"0300")
            sync_selection(self, s, b"S000")
            self.assertGreater(picture(s).lit(), 2000)


class DeformationTest(unittest.TestCase):
    def test_each_deformation_bends_every_model_and_is_identity_at_rest(self):
        # Toggles leading from one model to the next, in order.
        models = ((b"", "wire torus"), (b"1000", "solid torus"),
                  (b"2000", "solid cube"), (b"1000", "wire cube"))
        with session() as s:
            for toggle, model in models:
                if toggle:
                    s.send(toggle)
                s.send(b"0000")
                sync_parameters(self, s)
                rest = picture(s)
                self.assertGreater(rest.lit(), 2000, model)
                deformed = {}

                def same_as_rest(p):
                    return p.difference(rest) <= SAME

                # The taper at rest is the reference the other modes meet.
                with self.subTest(model=model, mode="taper"):
                    s.send(b"6999")
                    self.assertEqual(sync_parameters(self, s), b"999")
                    deformed["taper"] = picture(s)
                    self.assertGreaterEqual(deformed["taper"].difference(rest), CHANGED)

                # Twist answers no query: wait for the picture itself. Coming
                # from the tapered picture, the rest picture must return.
                with self.subTest(model=model, mode="twist"):
                    s.send(b"0100")
                    wait_for_picture(s, same_as_rest, "the %s at rest in twist" % model)
                    s.send(b"6999")
                    deformed["twist"] = wait_for_picture(
                        s, lambda p: p.difference(rest) >= CHANGED, "the %s twisted" % model)

                with self.subTest(model=model, mode="bend"):
                    s.send(b"0200")
                    sync_parameters(self, s)
                    self.assertLessEqual(picture(s).difference(rest), SAME)
                    s.send(b"6999")
                    self.assertEqual(sync_parameters(self, s), b"999")
                    deformed["bend"] = picture(s)
                    self.assertGreaterEqual(deformed["bend"].difference(rest), CHANGED)

                # Free-form: the rest lattice is the identity once its overlay
                # is off. Point 45, at (-2/3, 2, 2/3) on the lattice's top,
                # pulled up lifts the top of either model.
                with self.subTest(model=model, mode="ffd"):
                    s.send(b"0400")
                    s.send(b"5000")
                    self.assertEqual(sync_selection(self, s, b"S451"), b"499")
                    self.assertLessEqual(picture(s).difference(rest), SAME)
                    s.send(b"6999")
                    self.assertEqual(sync_selection(self, s, b"S451"), b"999")
                    deformed["ffd"] = picture(s)
                    self.assertGreaterEqual(deformed["ffd"].difference(rest), CHANGED)

                # Each mode draws with its own program: no two look alike.
                with self.subTest(model=model, mode="all"):
                    self.assertEqual(sorted(deformed), ["bend", "ffd", "taper", "twist"],
                                     "a mode failed above")
                    kinds = sorted(deformed)
                    for i, first in enumerate(kinds):
                        for second in kinds[i + 1:]:
                            self.assertGreaterEqual(
                                deformed[first].difference(deformed[second]), CHANGED,
                                "%s and %s look alike" % (first, second))


class OverlayTest(unittest.TestCase):
    def assert_one_point_near(self, shot, predicate, where):
        found = positions(shot, predicate)
        self.assertTrue(found, "no blue point")
        left, top, right, bottom = box(found)
        # One point of size 5, whole or partly hidden.
        self.assertLessEqual((right - left, bottom - top), (6, 6), "more than one blue point")
        x, y = centroid(found)
        self.assertLess(math.hypot(x - where[0], y - where[1]), 4.0,
                        "blue point at %.1f, %.1f, not at %.1f, %.1f" % (x, y, where[0], where[1]))

    def test_lattice_overlay_marks_the_selection_and_hides(self):
        with session() as s:
            s.send(b"0400")
            sync_selection(self, s, b"S000")
            shot = picture(s)
            self.assert_one_point_near(shot, is_blue, screen_position(-2, -2, -2))
            # 63 yellow points of 5 x 5 pixels, some partly behind the torus.
            self.assertGreater(shot.count(is_yellow), 30 * 25)

            # A query selects: the blue mark moves to the last point.
            sync_selection(self, s, b"S630")
            shot = picture(s)
            self.assert_one_point_near(shot, is_blue, screen_position(2, 2, 2))
            self.assertGreater(shot.count(is_yellow), 30 * 25)

            s.send(b"5000")
            sync_selection(self, s, b"S630")
            shot = picture(s)
            self.assertEqual(shot.count(is_blue), 0)
            self.assertEqual(shot.count(is_yellow), 0)
            self.assertGreater(shot.lit(), 2000)   # the torus is still there

    def test_surface_mark_is_on_the_selected_point_not_its_transpose(self):
        # Point 6 is row 1, column 2 of the net; point 9, its transpose, is
        # row 2, column 1. A point on the diagonal cannot tell the two apart.
        with session() as s:
            s.send(b"0300")
            sync_selection(self, s, b"S061")
            shot = picture(s)
            transpose = surface_position(1, 0, -1)
            self.assertEqual(sum(1 for x, y in positions(shot, is_blue)
                                 if math.hypot(x - transpose[0], y - transpose[1]) < 4.0), 0,
                             "point 6 is marked where point 9 is drawn")
            self.assert_one_point_near(shot, is_blue, surface_position(-1, 0, 1))

    def test_surface_patch_bulges_and_fills_red(self):
        with session() as s:
            s.send(b"0300")
            sync_selection(self, s, b"S000")
            shot = picture(s)
            self.assert_one_point_near(shot, is_blue, surface_position(-3, 0, -3))
            self.assertGreater(shot.count(is_yellow), 12 * 25 // 2)

            # Point 5 (row 1, column 1), coordinate y.
            self.assertEqual(sync_selection(self, s, b"S051"), b"499")
            rest = picture(s)
            self.assert_one_point_near(rest, is_blue, surface_position(-1, 0, -1))

            s.send(b"6999")
            self.assertEqual(sync_selection(self, s, b"S051"), b"999")
            bulged = picture(s)
            self.assertGreaterEqual(bulged.difference(rest), CHANGED)
            # The bulge rises above the flat patch, to the raised point.
            self.assertLess(box(positions(bulged, lambda c: max(c) > 8))[1],
                            box(positions(rest, lambda c: max(c) > 8))[1] - 20)
            self.assert_one_point_near(bulged, is_blue, surface_position(-1, 5, -1))

            s.send(b"6499")
            self.assertEqual(sync_selection(self, s, b"S051"), b"499")
            self.assertLessEqual(picture(s).difference(rest), SAME)

            # Filled: lit by the red diffuse light over the grey material.
            s.send(b"1000")
            sync_selection(self, s, b"S051")
            filled = picture(s)
            patch = positions(filled, lambda c: max(c) > 8)
            red = positions(filled, is_red)
            self.assertGreater(len(red), 5000)
            self.assertGreater(len(red), 0.8 * len(patch))
            strong = [filled.pixel(x, y) for x, y in red]
            self.assertGreater(sum(c[0] for c in strong) / len(strong), 150)
            self.assertLess(max(sum(c[1] for c in strong), sum(c[2] for c in strong))
                            / len(strong), 70)


class CameraTest(unittest.TestCase):
    def test_elevation_and_azimuth_move_the_picture(self):
        with session() as s:
            # A solid torus tapered at full amount: narrow at the top, wide
            # at the bottom, so a half turn of the picture is not a symmetry.
            s.send(b"1000")
            s.send(b"6999")
            sync_parameters(self, s)
            rest = picture(s)
            rest_box = box(positions(rest, lambda c: max(c) > 8))

            s.send(b"3030")
            sync_parameters(self, s)
            self.assertGreaterEqual(picture(s).difference(rest), CHANGED)

            # Azimuth 90 turns the torus's axis across the view: edge on.
            s.send(b"3000")
            s.send(b"4090")
            sync_parameters(self, s)
            turned = picture(s)
            self.assertGreaterEqual(turned.difference(rest), CHANGED)
            left, top, right, bottom = box(positions(turned, lambda c: max(c) > 8))
            self.assertLess(right - left, 0.4 * (bottom - top))
            self.assertLess(right - left, 0.4 * (rest_box[2] - rest_box[0]))

            # Past 270 the up sign is +1 again: elevation 500 puts the eye
            # where 140 does, with the picture turned by half a turn. The
            # light stays fixed on screen, so shapes are compared, not shades.
            s.send(b"4000")
            s.send(b"3140")
            sync_parameters(self, s)
            at_140 = picture(s)
            s.send(b"3500")
            sync_parameters(self, s)
            at_500 = picture(s)
            lit = at_500.lit()
            self.assertGreater(lit, 2000)
            self.assertGreater(mask_difference(at_500, at_140), 0.2 * lit)
            self.assertLess(mask_difference(at_500, at_140.rotated_half_turn()), 0.02 * lit)


class CentreTest(unittest.TestCase):
    def test_taper_and_bend_centres_move_the_picture(self):
        # The solid torus at full amount; the centre at its two ends and in
        # the middle gives three different pictures in each mode.
        with session() as s:
            s.send(b"1000")
            for mode in (b"0000", b"0200"):
                with self.subTest(mode=mode):
                    s.send(mode + b"6999")
                    sync_parameters(self, s)
                    shots = {}
                    for code in (b"000", b"499", b"999"):
                        # The first query selects the centre, the second the
                        # amount again.
                        answered(self, s, b"S000")
                        s.send(b"6" + code)
                        self.assertEqual(answered(self, s, b"S000"), b"999", "the amount moved")
                        sync_parameters(self, s)
                        shots[code] = picture(s)
                        self.assertGreater(shots[code].lit(), 2000)
                    for first, second in ((b"000", b"499"), (b"499", b"999"), (b"000", b"999")):
                        self.assertGreaterEqual(shots[first].difference(shots[second]), CHANGED,
                                                "centres %s and %s look alike" % (first, second))


# Wild values in the solid surface mode ---------------------------------------

# A case: its name, the set-values as (point, coordinate, three value bytes),
# then the elevation's and the azimuth's three bytes.
VALID_NETS = (
    ("rest", (), b"000", b"000"),
    ("bulge up, from above", ((5, 1, b"999"),), b"030", b"045"),
    ("corners pulled apart", ((0, 0, b"000"), (0, 2, b"000"), (0, 1, b"999"),
                              (15, 0, b"999"), (15, 2, b"999"), (15, 1, b"000")), b"000", b"000"),
    ("a corner at every extreme", ((0, 0, b"999"), (0, 1, b"999"), (0, 2, b"999")),
     b"140", b"300"),
    ("a point pressed down, from below", ((12, 1, b"000"), (6, 1, b"000")), b"270", b"090"),
)
# Points far beyond what valid codes reach; before the mend each of the first
# four took seconds a frame in GLU (a point past the camera).
WILD_NETS = (
    ("point 0 x at 16, azimuth -851", ((0, 0, b"H08"),), b"000", b"'49"),
    ("point 0 z at 16", ((0, 2, b"H08"),), b"000", b"000"),
    ("point 0 x at 71, azimuth 210", ((0, 0, b"O00"),), b"000", b"210"),
    ("point 0 z at 16, elevation 2408", ((0, 2, b"H08"),), b"H08", b"000"),
    ("every corner up at 74", ((0, 1, b"O00"), (3, 1, b"O00"), (12, 1, b"O00"),
                               (15, 1, b"O00")), b"030", b"045"),
)
FRAMES_PER_BURST = 5
BURSTS = 3
# A wild frame may take this many times the slowest valid one.
FRAME_TIME_FACTOR = 5


def show_net(test, s, edits, elevation, azimuth):
    """The surface mode from rest with the edits and the camera angles; the
    solid flag stays as it is."""
    s.send(b"0300")
    for point, coord, value in edits:
        answered(test, s, b"S%02d%d" % (point, coord))
        s.send(b"6" + value)
    s.send(b"3" + elevation + b"4" + azimuth)
    sync_selection(test, s, b"S000")


def frame_seconds(test, s, limit):
    """The median over a few bursts of queries of the time a frame takes:
    the viewer takes one message a frame. Fails once a burst takes longer
    than `limit` seconds."""
    times = []
    for _ in range(BURSTS):
        started = time.perf_counter()
        s.send(b"S000" * FRAMES_PER_BURST)
        replies = harness.receive_exactly(s.client, 3 * FRAMES_PER_BURST, limit)
        test.assertIsNotNone(replies, "%d frames took more than %.1f s"
                             % (FRAMES_PER_BURST, limit))
        times.append((time.perf_counter() - started) / FRAMES_PER_BURST)
    return statistics.median(times)


def reference_path(label):
    return os.path.join(REFERENCE_DIR, "surface-" + label.replace(" ", "-").replace(",", "")
                        + ".png")


class WildValueTest(unittest.TestCase):
    def test_wild_nets_draw_in_frame_time_and_valid_nets_as_before(self):
        with session() as s:
            s.send(b"1000")
            slowest = 0.0
            for label, edits, elevation, azimuth in VALID_NETS:
                with self.subTest(label):
                    show_net(self, s, edits, elevation, azimuth)
                    shot = picture(s)
                    path = reference_path(label)
                    if WRITE_REFERENCES:
                        os.makedirs(REFERENCE_DIR, exist_ok=True)
                        shot.save_png(path)
                    reference = harness.Image.load_png(path)
                    if shot != reference:
                        seen = os.path.join(tempfile.gettempdir(),
                                            "seen-" + os.path.basename(path))
                        shot.save_png(seen)
                        self.fail("%d pixels differ from %s (the picture is in %s)"
                                  % (shot.difference(reference, 0), path, seen))
                    slowest = max(slowest, frame_seconds(self, s, 60))
        limit = FRAME_TIME_FACTOR * slowest
        print("\nslowest valid frame %.1f ms" % (1000 * slowest))
        # A viewer of its own for each, so a stalled one leaves the others
        # their verdict.
        for label, edits, elevation, azimuth in WILD_NETS:
            with self.subTest(label), session() as s:
                s.send(b"1000")
                show_net(self, s, edits, elevation, azimuth)
                took = frame_seconds(self, s, max(limit * FRAMES_PER_BURST, 2.0))
                print("%s: %.1f ms" % (label, 1000 * took))
                self.assertLessEqual(took, limit, "%.1f ms a frame, the slowest valid "
                                     "one %.1f ms" % (1000 * took, 1000 * slowest))
                self.assertGreater(picture(s).lit(), 2000, "the patch is not drawn")


if __name__ == "__main__":
    unittest.main()
