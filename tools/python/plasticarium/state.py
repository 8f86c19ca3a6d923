"""What a client can know of the viewer's state, followed message by
message, and which messages the viewer answers.

A client that is the viewer's only writer knows everything in ``State``
from its own messages alone, the values it sets as their codes. Raw bytes
may change anything, so after them a field is None until a message makes it
certain again: a set-mode message brings back all of them but solid and
cube, which no message resets, and the parameters or the net that the mode
does not reset. Through the session hub the library follows the others'
messages too, from the hub's watch port (``plasticarium.watch``).
"""

import dataclasses
from typing import Optional, Tuple

from . import codes

__all__ = ["START", "UNKNOWN", "State", "decode_byte", "follow", "reply_due"]


_REST_SURFACE = (codes.REST_CODE,) * (3 * codes.SURFACE_POINTS)
_REST_LATTICE = (codes.REST_CODE,) * (3 * codes.LATTICE_POINTS)


@dataclasses.dataclass(frozen=True)
class State:
    """The viewer's state as far as the library knows it; None where it
    does not know.

    - ``mode``: 0 ... 4 (``codes.MODE_NAMES``), or what a raw set-mode put there.
    - ``solid``: True for the solid model and the filled patch, False for wire.
    - ``cube``: True for the subdivided cube, False for the torus.
    - ``controls``: whether the control overlay is shown.
    - ``elevation``, ``azimuth``: the codes (degrees) last set.
    - ``editing``: in taper and bend, "amount" or "centre": which of the two
      a set-value moves (each query switches it).
    - ``amount``: the code last set for the taper amount, twist angle or
      bend rate (the three modes share it; 0 after their mode reset).
    - ``centre``: the code of the taper or bend centre (499 after the reset,
      for the centre 0, which no code sets exactly).
    - ``point``, ``coord``: the selected net point and coordinate (0 x, 1 y,
      2 z), which a set-value moves in surface and ffd.
    - ``surface``, ``lattice``: the codes of the patch's 16 and the
      lattice's 64 points, coordinate c of point p at ``3 * p + c``
      (499 at rest; ``State.net_code`` reads one).
    - ``ended``: a quit went out; the viewer has ended or is ending.
    """

    mode: Optional[int] = codes.TAPER
    solid: Optional[bool] = False
    cube: Optional[bool] = False
    controls: Optional[bool] = True
    elevation: Optional[int] = 0
    azimuth: Optional[int] = 0
    editing: Optional[str] = "amount"
    amount: Optional[int] = 0
    centre: Optional[int] = codes.REST_CODE
    point: Optional[int] = 0
    coord: Optional[int] = 0
    surface: Optional[Tuple[int, ...]] = _REST_SURFACE
    lattice: Optional[Tuple[int, ...]] = _REST_LATTICE
    ended: bool = False

    @property
    def known(self) -> bool:
        """True when every field is known (as it is from the viewer's start
        until raw bytes go out)."""
        return not self.unknown

    @property
    def unknown(self) -> Tuple[str, ...]:
        """The names of the fields the library does not know."""
        return tuple(f.name for f in dataclasses.fields(self) if getattr(self, f.name) is None)

    @property
    def mode_name(self) -> Optional[str]:
        """The mode's name ("taper" ...), or None when unknown or outside 0 ... 4."""
        if self.mode is None or not codes.TAPER <= self.mode <= codes.FFD:
            return None
        return codes.MODE_NAMES[self.mode]

    def net_code(self, point: int, coord) -> Optional[int]:
        """The code of a coordinate ("x", "y", "z" or 0 ... 2) of a point of
        the mode's net (surface or ffd); None when it is not known.
        ValueError for a point the net does not have, or outside those modes."""
        net = {codes.SURFACE: self.surface, codes.FFD: self.lattice}
        if self.mode not in net:
            raise ValueError("only the surface and ffd modes have a net")
        if isinstance(point, bool) or not isinstance(point, int) \
                or not 0 <= point < codes.net_points(self.mode):
            raise ValueError("point %r is outside the %s net" % (point, self.mode_name))
        codes_now = net[self.mode]
        return None if codes_now is None else codes_now[3 * point + codes.coord_number(coord)]


START = State()
"""The viewer's state when its first client connects."""

UNKNOWN = State(mode=None, solid=None, cube=None, controls=None, elevation=None,
                azimuth=None, editing=None, amount=None, centre=None, point=None,
                coord=None, surface=None, lattice=None)
"""Nothing known (after raw bytes)."""


def decode_byte(byte: int) -> int:
    """The value the viewer gives one message byte: a space counts 0, any
    other byte is a signed 8-bit number minus ord("0")."""
    if byte == 0x20:
        return 0
    return (byte - 256 if byte >= 128 else byte) - 0x30


def _flipped(flag: Optional[bool]) -> Optional[bool]:
    return None if flag is None else not flag


def follow(state: State, message: bytes) -> State:
    """The state after the viewer has handled one whole four-byte message."""
    if len(message) != codes.MESSAGE_LENGTH:
        raise ValueError("a message is four bytes, not %r" % (message,))
    first = message[:1]
    digits = [decode_byte(b) for b in message[1:]]
    value = 100 * digits[0] + 10 * digits[1] + digits[2]
    replace = dataclasses.replace
    if first == codes.QUIT:
        return replace(state, ended=True)
    if first == codes.QUERY:
        if state.mode is None:
            return replace(state, editing=None, point=None, coord=None)
        if state.mode in (codes.TAPER, codes.BEND):
            if state.editing is None:
                return state
            return replace(state, editing="amount" if state.editing == "centre" else "centre")
        if state.mode in (codes.SURFACE, codes.FFD):
            return replace(state, point=10 * digits[0] + digits[1], coord=digits[2])
        return state
    kind = decode_byte(message[0])
    if kind == 0:
        reset = codes.mode_reset(digits[0])
        state = replace(state, mode=digits[0], controls=reset.controls,
                        elevation=reset.elevation, azimuth=reset.azimuth,
                        editing="centre" if reset.centre_selected else "amount",
                        point=reset.point, coord=reset.coord)
        if reset.parameters_cleared:
            state = replace(state, amount=0, centre=codes.REST_CODE)
        if reset.surface_to_rest:
            state = replace(state, surface=_REST_SURFACE)
        if reset.lattice_to_rest:
            state = replace(state, lattice=_REST_LATTICE)
        return state
    if kind == 1:
        return replace(state, solid=_flipped(state.solid))
    if kind == 2:
        return replace(state, cube=_flipped(state.cube))
    if kind == 3:
        return replace(state, elevation=value)
    if kind == 4:
        return replace(state, azimuth=value)
    if kind == 5:
        return replace(state, controls=_flipped(state.controls))
    if kind == 6:
        return _set_value(state, value)
    return state


def _set_value(state: State, value: int) -> State:
    """A set-value message's effect: on the edited parameter, or on the
    selected coordinate when it is one of the net's (else on nothing)."""
    replace = dataclasses.replace
    if state.mode is None:
        return replace(state, amount=None, centre=None, surface=None, lattice=None)
    if state.mode in (codes.TAPER, codes.BEND):
        if state.editing is None:
            return replace(state, amount=None, centre=None)
        return replace(state, **{state.editing: value})
    if state.mode == codes.TWIST:
        return replace(state, amount=value)
    field = {codes.SURFACE: "surface", codes.FFD: "lattice"}.get(state.mode)
    if field is None:
        return state
    if state.point is None or state.coord is None:
        return replace(state, **{field: None})
    net = getattr(state, field)
    if net is None or not (0 <= state.point < codes.net_points(state.mode)
                           and 0 <= state.coord <= 2):
        return state
    at = 3 * state.point + state.coord
    return replace(state, **{field: net[:at] + (value,) + net[at + 1:]})


def reply_due(state: State, message: bytes) -> Optional[bool]:
    """Whether the viewer answers this four-byte message in this state:
    True, False, or None when the state does not tell (mode unknown)."""
    if message[:1] != codes.QUERY:
        return False
    if state.mode is None:
        return None
    if state.mode in (codes.TAPER, codes.BEND):
        return True
    points = codes.net_points(state.mode)
    if points == 0:
        return False
    digits = [decode_byte(b) for b in message[1:4]]
    return 0 <= 10 * digits[0] + digits[1] < points and 0 <= digits[2] <= 2
