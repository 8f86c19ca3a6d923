"""The viewer's protocol as numbers: message kinds, lengths, ports, modes,
nets, and every parameter's code in real units and back.

Every numeric parameter travels as a three-digit code 0 ... 999. For each
one this module offers three conversions, computed exactly as the viewer
computes them (double precision, stored in single precision):

- ``NAME(value) -> int``: the code to send for a value in real units, the
  one whose stored value lies nearest; ``NAME(NAME_value(c)) == c`` for
  every code. A value outside the parameter's span raises ValueError.
- ``NAME_value(code) -> float``: what the viewer stores for that code.
- ``NAME_reply(stored) -> int``: what a status query replies for a stored
  value (truncated toward zero, clamped to 0 ... 999), for the parameters
  that a query reports. A value set with code c reads back as c or c - 1.

NAME is one of ``elevation``, ``azimuth`` (degrees), ``taper_amount``,
``taper_centre``, ``twist_angle`` (radians), ``bend_rate``, ``bend_centre``
and ``displacement`` (units from a net point's rest position; the stored
coordinate is ``net_coordinate(rest, code)``). ``PARAMETERS`` lists them
all by name.

Example::

    >>> from plasticarium import codes
    >>> codes.taper_amount(0.5)
    500
    >>> codes.taper_amount_value(500)
    0.500500500202179
    >>> codes.taper_amount_reply(codes.taper_amount_value(500))
    499
"""

import math
import struct
from typing import Callable, Dict, NamedTuple, Optional, Tuple

_IMPORTED = set(globals())

# The link ---------------------------------------------------------------

PORT = 55555
"""The viewer's control port (TCP, every local IPv4 address)."""

HUB_PORT = 55556
"""The port a session hub started by hand (plasticarium-hub) takes clients on
by default. A launched session's hub takes them on PORT instead."""

SESSION_WATCH_PORT = 55557
"""The watch of a session's hub, launched or started by hand."""

SESSION_VIEWER_PORT = 55554
"""The viewer behind a launched session's hub, on the loopback address only;
clients go through the hub on PORT."""

HIGHEST_PORT = 65535
"""The highest TCP port."""


def watch_port_for(port: int) -> int:
    """The watch a client of `port` looks for: the session's watch for PORT
    and HUB_PORT, the next port for any other, 0 (none) for HIGHEST_PORT."""
    if port in (PORT, HUB_PORT):
        return SESSION_WATCH_PORT
    return 0 if port >= HIGHEST_PORT else port + 1


MESSAGE_LENGTH = 4
"""Every message is exactly four bytes: a kind and three digits."""

REPLY_LENGTH = 3
"""A reply is exactly three ASCII digits, hundreds first."""

CODE_MIN = 0
"""The lowest code a message of decimal digits carries."""

CODE_MAX = 999
"""The highest code a message of decimal digits carries."""

REST_CODE = 499
"""The code of a net point on its rest position; each step is NET_STEP."""

NET_STEP = 0.01
"""Units a net coordinate moves per code step."""

# Message kinds: the first byte of a message.
SET_MODE = b"0"
"""Kind byte: set the mode to the first digit (and reset, see ``mode_reset``)."""
TOGGLE_SOLID = b"1"
"""Kind byte: solid model and filled patch <-> wireframe."""
TOGGLE_OBJECT = b"2"
"""Kind byte: torus <-> subdivided cube."""
SET_ELEVATION = b"3"
"""Kind byte: camera elevation := code, in degrees."""
SET_AZIMUTH = b"4"
"""Kind byte: model azimuth := code, in degrees."""
TOGGLE_CONTROLS = b"5"
"""Kind byte: the control overlay (patch net, lattice) on <-> off."""
SET_VALUE = b"6"
"""Kind byte: the edited parameter or net coordinate := its value for the code."""
QUERY = b"S"
"""Kind byte: status query; selects and replies (see docs/protocol.md)."""
QUIT = b"Q"
"""Kind byte: the viewer closes the link and exits with status 0."""

# Modes ------------------------------------------------------------------

TAPER, TWIST, BEND, SURFACE, FFD = 0, 1, 2, 3, 4
MODE_NAMES = ("taper", "twist", "bend", "surface", "ffd")
"""The modes' names, by number (the names of plasticarium-remote's scripts)."""

SURFACE_POINTS = 16
"""Points of the surface patch's control net: k = 4 * row + column."""
LATTICE_POINTS = 64
"""Points of the free-form lattice: p = 16 * iz + 4 * iy + ix."""
COORD_NAMES = ("x", "y", "z")
"""Coordinates by number, as a selection names them."""


def mode_number(name_or_digit) -> int:
    """The mode 0 ... 4 for a name (any case) or a number; ValueError otherwise."""
    if isinstance(name_or_digit, bool):
        raise ValueError("mode takes a name or 0 ... 4, not %r" % (name_or_digit,))
    if isinstance(name_or_digit, int):
        if TAPER <= name_or_digit <= FFD:
            return name_or_digit
        raise ValueError("mode %d is outside 0 ... 4: the viewer would draw nothing and "
                         "answer nothing" % name_or_digit)
    if isinstance(name_or_digit, str):
        word = name_or_digit.strip().lower()
        if word in MODE_NAMES:
            return MODE_NAMES.index(word)
        if len(word) == 1 and word.isdigit():
            return mode_number(int(word))
    raise ValueError("unknown mode %r: one of %s or 0 ... 4"
                     % (name_or_digit, ", ".join(MODE_NAMES)))


def coord_number(name_or_digit) -> int:
    """The coordinate 0 ... 2 for "x", "y", "z" (any case) or a number; ValueError otherwise."""
    if isinstance(name_or_digit, int) and not isinstance(name_or_digit, bool):
        if 0 <= name_or_digit <= 2:
            return name_or_digit
    elif isinstance(name_or_digit, str) and name_or_digit.strip().lower() in COORD_NAMES:
        return COORD_NAMES.index(name_or_digit.strip().lower())
    raise ValueError("unknown coordinate %r: one of x, y, z or 0 ... 2" % (name_or_digit,))


def net_points(mode: int) -> int:
    """Points of the net that a mode edits: 16 in surface, 64 in ffd, 0 in the others."""
    return {SURFACE: SURFACE_POINTS, FFD: LATTICE_POINTS}.get(mode, 0)


class ModeReset(NamedTuple):
    """What every set-mode message puts back, whatever the mode was before.

    Solid/wire and torus/cube are never reset. The parameters (taper, twist
    and bend share one amount and one centre) go to 0 for the modes 0 ... 2,
    the patch's net to rest for surface, the lattice to rest for ffd.
    """
    elevation: int
    azimuth: int
    controls: bool
    point: int
    coord: int
    centre_selected: bool
    parameters_cleared: bool
    surface_to_rest: bool
    lattice_to_rest: bool


def mode_reset(mode: int) -> ModeReset:
    """What a set-mode message with this mode digit resets (a digit outside
    0 ... 4 resets the parameters and both nets)."""
    known = TAPER <= mode <= FFD
    return ModeReset(elevation=0, azimuth=0, controls=True, point=0, coord=0,
                     centre_selected=False,
                     parameters_cleared=mode in (TAPER, TWIST, BEND) or not known,
                     surface_to_rest=mode == SURFACE or not known,
                     lattice_to_rest=mode == FFD or not known)


# Messages ---------------------------------------------------------------

def message(kind: bytes, code: int = 0) -> bytes:
    """The four bytes of a message: the kind byte, then the code as three digits."""
    if len(kind) != 1:
        raise ValueError("a kind is one byte, not %r" % (kind,))
    return kind + b"%03d" % check_code(code)


def mode_message(mode: int) -> bytes:
    """The set-mode message for a mode 0 ... 4, e.g. b"0300" for surface."""
    return SET_MODE + b"%d00" % mode_number(mode)


def selection_message(point: int, coord: int) -> bytes:
    """The status query that selects a net point's coordinate, e.g. b"S052"."""
    if not 0 <= point < LATTICE_POINTS:
        raise ValueError("point %r is outside every net (0 ... 63)" % (point,))
    return QUERY + b"%02d%d" % (point, coord_number(coord))


QUERY_MESSAGE = QUERY + b"000"
"""A status query with the digits 000 (all that taper and bend need)."""
QUIT_MESSAGE = QUIT + b"000"
"""The quit message."""


def check_code(code: int) -> int:
    """The code itself when it is an int 0 ... 999; ValueError otherwise."""
    if isinstance(code, bool) or not isinstance(code, int):
        raise ValueError("a code is an int 0 ... 999, not %r" % (code,))
    if not CODE_MIN <= code <= CODE_MAX:
        raise ValueError("code %d is outside 0 ... 999" % code)
    return code


def decode_reply(data: bytes) -> int:
    """The number of a three-digit reply; ValueError when it is not one."""
    if len(data) != REPLY_LENGTH or not all(0x30 <= b <= 0x39 for b in data):
        raise ValueError("%r is not a reply of three digits" % (data,))
    return int(data)


def reply_code(quantity: float) -> int:
    """A reply quantity as the viewer sends it: truncated toward zero and
    clamped to 0 ... 999 (NaN gives 0)."""
    if quantity >= 999.0:
        return 999
    if quantity > 0.0:
        return int(quantity)
    return 0


# Conversions ------------------------------------------------------------
# Each span divided by 999, with exactly the viewer's digits: the stored
# values at the ends of the range depend on them.

TAPER_AMOUNT_FACTOR = 0.001001001001001
CENTRE_FACTOR = 0.004004004004
BEND_RATE_FACTOR = 0.0005005005005
TWIST_ANGLE_FACTOR = 0.00157236869549
CENTRE_OFFSET = 2.0
# The viewer's inverses for its replies.
TAPER_AMOUNT_SCALE = 999.0
TAPER_CENTRE_SCALE = 249.75
BEND_RATE_SCALE = 1998.0
NET_CODE_SCALE = 100.0


def single(value: float) -> float:
    """The value rounded to single precision, as the viewer stores it."""
    return struct.unpack("f", struct.pack("f", value))[0]


def _nearest_code(value: float, factor: float, offset: float, name: str, unit: str) -> int:
    if not isinstance(value, (int, float)) or isinstance(value, bool) or math.isnan(value):
        raise ValueError("%s takes a number, not %r" % (name, value))
    steps = (value + offset) / factor
    code = int(math.floor(steps + 0.5))
    if not CODE_MIN <= code <= CODE_MAX:
        low, high = -offset, CODE_MAX * factor - offset
        raise ValueError("%s %g is outside %g ... %g%s" % (name, value, low, high, unit))
    return code


def _stored(code: int, factor: float, offset: float) -> float:
    return single(check_code(code) * factor - offset)


def elevation(degrees: float) -> int:
    """The code of a camera elevation in degrees (0 ... 999, no wrap-around)."""
    return _nearest_code(degrees, 1.0, 0.0, "elevation", " degrees")


def elevation_value(code: int) -> float:
    """The camera elevation in degrees that a code sets."""
    return single(float(check_code(code)))


def azimuth(degrees: float) -> int:
    """The code of a model azimuth in degrees (0 ... 999, no wrap-around)."""
    return _nearest_code(degrees, 1.0, 0.0, "azimuth", " degrees")


def azimuth_value(code: int) -> float:
    """The model azimuth in degrees that a code sets."""
    return single(float(check_code(code)))


def taper_amount(amount: float) -> int:
    """The code of a taper amount 0 ... 1."""
    return _nearest_code(amount, TAPER_AMOUNT_FACTOR, 0.0, "taper amount", "")


def taper_amount_value(code: int) -> float:
    """The taper amount that a code sets."""
    return _stored(code, TAPER_AMOUNT_FACTOR, 0.0)


def taper_amount_reply(amount: float) -> int:
    """The reply to a query that reports this stored taper amount."""
    return reply_code(amount * TAPER_AMOUNT_SCALE)


def taper_centre(centre: float) -> int:
    """The code of a taper centre -2 ... 2."""
    return _nearest_code(centre, CENTRE_FACTOR, CENTRE_OFFSET, "taper centre", "")


def taper_centre_value(code: int) -> float:
    """The taper centre that a code sets."""
    return _stored(code, CENTRE_FACTOR, CENTRE_OFFSET)


def taper_centre_reply(centre: float) -> int:
    """The reply to a query that reports this stored taper centre."""
    return reply_code((centre + CENTRE_OFFSET) * TAPER_CENTRE_SCALE)


def twist_angle(radians: float) -> int:
    """The code of a twist angle 0 ... pi/2 radians (a query never reports it)."""
    return _nearest_code(radians, TWIST_ANGLE_FACTOR, 0.0, "twist angle", " radians")


def twist_angle_value(code: int) -> float:
    """The twist angle in radians that a code sets."""
    return _stored(code, TWIST_ANGLE_FACTOR, 0.0)


def bend_rate(rate: float) -> int:
    """The code of a bend rate 0 ... 0.5."""
    return _nearest_code(rate, BEND_RATE_FACTOR, 0.0, "bend rate", "")


def bend_rate_value(code: int) -> float:
    """The bend rate that a code sets."""
    return _stored(code, BEND_RATE_FACTOR, 0.0)


def bend_rate_reply(rate: float) -> int:
    """The reply to a query that reports this stored bend rate."""
    return reply_code(rate * BEND_RATE_SCALE)


def bend_centre(centre: float) -> int:
    """The code of a bend centre -2 ... 2."""
    return _nearest_code(centre, CENTRE_FACTOR, CENTRE_OFFSET, "bend centre", "")


def bend_centre_value(code: int) -> float:
    """The bend centre that a code sets."""
    return _stored(code, CENTRE_FACTOR, CENTRE_OFFSET)


def bend_centre_reply(centre: float) -> int:
    """The reply to a query that reports this stored bend centre."""
    return reply_code((centre + CENTRE_OFFSET) / CENTRE_FACTOR)


def displacement(offset: float) -> int:
    """The code that moves a net coordinate by `offset` units from its rest
    position (-4.99 ... 5.00; 0 is REST_CODE)."""
    return _nearest_code(offset, NET_STEP, REST_CODE * NET_STEP, "displacement", " units")


def displacement_value(code: int) -> float:
    """The offset in units from the rest position that a code asks for (the
    viewer stores ``net_coordinate(rest, code)``)."""
    return (check_code(code) - REST_CODE) * NET_STEP


def net_coordinate(rest: float, code: int) -> float:
    """The net coordinate that the viewer stores for a code, from its rest value."""
    return single(rest + (check_code(code) - REST_CODE) * NET_STEP)


def displacement_reply(rest: float, stored: float) -> int:
    """The reply to a query of a net coordinate stored at `stored` whose rest value is `rest`."""
    return reply_code((stored - rest) * NET_CODE_SCALE + REST_CODE)


def _lattice_coordinate(n: int) -> float:
    # n * 4, then / 3, then - 2, each step in single precision as the viewer does.
    return single(single(single(n * 4.0) / 3.0) - 2.0)


def surface_rest(point: int) -> Tuple[float, float, float]:
    """The rest position of a point of the surface patch (row point // 4, column point % 4)."""
    if not 0 <= point < SURFACE_POINTS:
        raise ValueError("point %r is outside the surface net (0 ... 15)" % (point,))
    row, column = divmod(point, 4)
    return (single((row - 1.5) * 2), 0.0, single((column - 1.5) * 2))


def lattice_rest(point: int) -> Tuple[float, float, float]:
    """The rest position of a lattice point p = 16 * iz + 4 * iy + ix."""
    if not 0 <= point < LATTICE_POINTS:
        raise ValueError("point %r is outside the lattice (0 ... 63)" % (point,))
    iz, rest = divmod(point, 16)
    iy, ix = divmod(rest, 4)
    return (_lattice_coordinate(ix), _lattice_coordinate(iy), _lattice_coordinate(iz))


class Parameter(NamedTuple):
    """One parameter: its conversions, and the mode a set-value edits it in.

    ``reply`` is None for the parameters that no query reports (the angles,
    the twist). ``editing`` is "amount" or "centre" in taper and bend (which
    of the two a set-value moves), None elsewhere.
    """
    name: str
    mode: Optional[int]
    editing: Optional[str]
    code: Callable[[float], int]
    value: Callable[[int], float]
    reply: Optional[Callable[[float], int]]


PARAMETERS: Dict[str, Parameter] = {
    p.name: p for p in (
        Parameter("elevation", None, None, elevation, elevation_value, None),
        Parameter("azimuth", None, None, azimuth, azimuth_value, None),
        Parameter("taper_amount", TAPER, "amount", taper_amount, taper_amount_value,
                  taper_amount_reply),
        Parameter("taper_centre", TAPER, "centre", taper_centre, taper_centre_value,
                  taper_centre_reply),
        Parameter("twist_angle", TWIST, None, twist_angle, twist_angle_value, None),
        Parameter("bend_rate", BEND, "amount", bend_rate, bend_rate_value, bend_rate_reply),
        Parameter("bend_centre", BEND, "centre", bend_centre, bend_centre_value,
                  bend_centre_reply),
    )
}
"""The parameters that one code sets alone, by name (the nets' displacement
needs a rest value: see ``net_coordinate`` and ``displacement_reply``)."""

__all__ = sorted(name for name in globals()
                 if not name.startswith("_") and name not in _IMPORTED)
