"""The benchmark's floor draws what the viewer draws: the same models, in
the same primitives, through the same shaders, so that the time of one over
the other is the cost of the viewer's way of sending them and nothing else.
Each model in each deformation mode is shown by the real viewer and by the
real floor, driven over TCP, and their screenshots are compared.

Both windows are 600 x 360; the viewer's stands at (0, 0), the floor's at
(0, 400). They run one after the other on one Xvfb.
"""

import os
import unittest

import harness
from plasticarium import codes

FLOOR = os.environ.get("PLASTICARIUM_FLOOR")
FLOOR_TITLE = "Plasticarium floor"
FLOOR_Y = 400
# Pixels that may differ by more than 24 in a channel: edge pixels where
# the two ways of sending a vertex round differently.
SAME = 40

# From the start (a wire torus), and the same toggles again bring it back.
MODELS = [("wire torus", b""),
          ("solid torus", codes.message(codes.TOGGLE_SOLID)),
          ("wire cube", codes.message(codes.TOGGLE_OBJECT)),
          ("solid cube", codes.message(codes.TOGGLE_OBJECT) + codes.message(codes.TOGGLE_SOLID))]
LATTICE_POINT = codes.selection_message(21, "x")
# A deformed shape in each mode, reached by a mode change (which resets the
# parameters), and the query that tells when it is on the screen; twist
# answers none. ffd is shown without its lattice, which both draw alike.
SHAPES = [("taper", codes.mode_message(codes.TAPER) + codes.message(codes.SET_VALUE, 700),
           codes.QUERY_MESSAGE),
          ("bend", codes.mode_message(codes.BEND) + codes.message(codes.SET_VALUE, 650),
           codes.QUERY_MESSAGE),
          ("twist", codes.mode_message(codes.TWIST) + codes.message(codes.SET_VALUE, 800), None),
          ("ffd", codes.mode_message(codes.FFD) + codes.message(codes.TOGGLE_CONTROLS)
           + LATTICE_POINT + codes.message(codes.SET_VALUE, 620), LATTICE_POINT)]


def pictures(display, argv, title, y):
    """{(model, shape): picture} of the program `argv` in its window at (0, y)."""
    def take():
        return display.screenshot(0, y, harness.WINDOW_WIDTH, harness.WINDOW_HEIGHT)

    taken = {}
    with harness.Session(display=display, argv=argv, title=title) as s:
        s.connect()
        for model, toggles in MODELS:
            for shape, messages, query in SHAPES:
                s.send(toggles + messages)
                if shape == "ffd" and s.reply() is None:
                    raise AssertionError("%s gave no reply; console %r" % (title, s.text()))
                if query is None:
                    # A loop that draws flat out shows the last state once
                    # the screen stops changing.
                    taken[(model, shape)] = harness.steady(take, 20, "%s never settled in %s"
                                                           % (title, shape))
                else:
                    s.frame_on_screen(query)
                    taken[(model, shape)] = take()
                s.send(toggles)
        s.send(codes.QUIT_MESSAGE)
        s.wait_exit()
    return taken


class FloorDrawsTheViewersPictures(unittest.TestCase):
    def test_every_model_in_every_mode(self):
        self.assertTrue(FLOOR, "PLASTICARIUM_FLOOR must name the floor program")
        with harness.Display() as display:
            viewer = pictures(display, [harness.VIEWER], harness.TITLE, 0)
            floor = pictures(display, [FLOOR], FLOOR_TITLE, FLOOR_Y)
        for key, picture in viewer.items():
            with self.subTest(model=key[0], mode=key[1]):
                self.assertGreater(picture.lit(), 5000, "the viewer drew next to nothing")
                self.assertLessEqual(picture.difference(floor[key]), SAME)


if __name__ == "__main__":
    unittest.main()
