"""The Python library's table of codes, in the form that code_table.cpp
prints the viewer's: for every parameter and code the stored value's bits
and the reply, for every coordinate of both nets, and what each set-mode
digit resets."""

import struct
import sys

from plasticarium import codes
from plasticarium.state import State, follow


def bits(value):
    return "%08x" % struct.unpack("<I", struct.pack("<f", value))[0]


def lines():
    parameters = codes.PARAMETERS
    for code in range(1000):
        for name in ("elevation", "azimuth", "taper_amount", "taper_centre", "twist_angle",
                     "bend_rate", "bend_centre"):
            parameter = parameters[name]
            stored = parameter.value(code)
            reply = "%03d" % parameter.reply(stored) if parameter.reply else "-"
            yield "%s %d %s %s" % (name, code, bits(stored), reply)
        for name, points, rest_of in (("surface", codes.SURFACE_POINTS, codes.surface_rest),
                                      ("lattice", codes.LATTICE_POINTS, codes.lattice_rest)):
            for point in range(points):
                for coord, rest in enumerate(rest_of(point)):
                    stored = codes.net_coordinate(rest, code)
                    yield "%s %d %d  %d %s %03d" % (name, point, coord, code, bits(stored),
                                                    codes.displacement_reply(rest, stored))
    before = State(elevation=123, azimuth=321, controls=False, point=7, coord=2,
                   editing="centre", solid=True, cube=True)
    for digit in range(10):
        after = follow(before, b"0%d00" % digit)
        reset = codes.mode_reset(digit)
        yield "reset %d %d %d %d %d %d %d %d %d %d %d %d" % (
            digit, after.elevation, after.azimuth, after.controls, after.point, after.coord,
            after.editing == "centre", after.solid, after.cube, reset.parameters_cleared,
            reset.surface_to_rest, reset.lattice_to_rest)


if __name__ == "__main__":
    sys.stdout.writelines(line + "\n" for line in lines())
