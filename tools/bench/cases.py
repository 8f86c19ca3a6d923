"""What the benchmark measures: the display modes on each of the four models
(on the one patch for the surface), and the messages that bring the viewer
to each of them from whatever it showed before."""

import fnmatch

import harness  # noqa: F401  (it puts this tree's plasticarium on the path)
from plasticarium import codes
from plasticarium.state import State, follow

# The viewer's mode numbers.
TAPER, TWIST, BEND, SURFACE, FFD = codes.TAPER, codes.TWIST, codes.BEND, codes.SURFACE, codes.FFD

# Models: (solid, torus).
MODELS = [("torus, solid", "torus-solid", True, True),
          ("torus, wire", "torus-wire", False, True),
          ("cube, solid", "cube-solid", True, False),
          ("cube, wire", "cube-wire", False, False)]

# Replies: timed by status queries. Bracket: a mode that never replies,
# timed by a burst of its own passes closed by a switch to taper and one
# query.
REPLIES, BRACKET = "replies", "bracket"

QUERY = codes.selection_message(0, "x")   # taper and bend ignore the digits
REST_CODE = b"%03d" % codes.REST_CODE


class Case:
    def __init__(self, label, mode, model, overlay, method):
        self.label = label          # "taper", "ffd + lattice", "twist (bracket)", ...
        self.mode = mode
        self.model = model          # index into MODELS
        self.overlay = overlay      # free-form: the lattice overlay shown
        self.method = method
        self.solid = MODELS[model][2]
        self.torus = MODELS[model][3]

    @property
    def model_label(self):
        if self.mode == SURFACE:
            return "filled" if self.solid else "wire"
        return MODELS[self.model][0]

    @property
    def name(self):
        """"taper/torus-solid", the name --case takes."""
        mode = {"ffd + lattice": "ffd-lattice", "twist (bracket)": "twist",
                "bend (bracket)": "bend-bracket"}.get(self.label, self.label)
        if self.mode == SURFACE:
            return mode + "/" + ("filled" if self.solid else "wire")
        return mode + "/" + MODELS[self.model][1]

    @property
    def resting_mode(self):
        """The mode the viewer rests in between measurements of the case."""
        return TAPER if self.method == BRACKET else self.mode


def all_cases():
    """The cases of one round, models outermost so that few toggles are sent."""
    cases = []
    for model in range(len(MODELS)):
        cases += [Case("taper", TAPER, model, False, REPLIES),
                  Case("bend", BEND, model, False, REPLIES),
                  Case("ffd + lattice", FFD, model, True, REPLIES),
                  Case("ffd", FFD, model, False, REPLIES),
                  Case("twist (bracket)", TWIST, model, False, BRACKET),
                  Case("bend (bracket)", BEND, model, False, BRACKET)]
    cases.append(Case("surface", SURFACE, 0, True, REPLIES))
    cases.append(Case("surface", SURFACE, 1, True, REPLIES))
    return cases


# The census's quick run: every mode and every model once, so each draw path
# of the viewer's own code (the cube meshes, the overlays) is passed.
QUICK_CENSUS = ("taper/cube-solid", "bend/cube-wire", "twist/torus-solid", "ffd/torus-wire",
                "ffd-lattice/cube-wire", "surface/filled", "surface/wire")


def chosen_cases(patterns):
    """The cases whose names match one of the shell patterns (all without any)."""
    cases = all_cases()
    if not patterns:
        return cases
    return [c for c in cases if any(fnmatch.fnmatchcase(c.name, p) for p in patterns)]


def mode_message(mode):
    return codes.mode_message(mode)


def toggles_parameter(mode):
    """Queries in taper and bend switch between the centre and the amount."""
    return mode in (TAPER, BEND)


def expected_reply(mode, k):
    """What the k-th query after a settle answers: in taper and bend the
    centre (499, at rest) and the amount (000) in turn, both cleared by the
    mode change; in the nets point 0 at rest."""
    if toggles_parameter(mode):
        centre_reply, amount_reply = {
            TAPER: (codes.taper_centre_reply, codes.taper_amount_reply),
            BEND: (codes.bend_centre_reply, codes.bend_rate_reply)}[mode]
        return b"%03d" % (centre_reply(0.0) if k % 2 == 0 else amount_reply(0.0))
    rest = codes.lattice_rest(0)[0] if mode == FFD else codes.surface_rest(0)[0]
    return b"%03d" % codes.displacement_reply(rest, rest)


class ViewerModel:
    """The model the viewer shows now, followed from its start (a wire torus)
    through every message sent."""

    def __init__(self):
        self.state = State()

    def setup_messages(self, case):
        """Messages that set the case's model and mode (for a bracket case:
        taper on that model)."""
        messages = []
        if self.state.solid != case.solid:
            messages.append(codes.message(codes.TOGGLE_SOLID))
        # The surface patch does not care which model is chosen.
        if case.mode != SURFACE and self.state.cube == case.torus:
            messages.append(codes.message(codes.TOGGLE_OBJECT))
        # A mode change shows the control overlay and resets the view and the
        # selections, so every case starts from the same state.
        messages.append(mode_message(case.resting_mode))
        if case.method == REPLIES and case.mode == FFD and not case.overlay:
            messages.append(codes.message(codes.TOGGLE_CONTROLS))
        for message in messages:
            self.state = follow(self.state, message)
        return b"".join(messages)
