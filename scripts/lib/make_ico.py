"""Packs PNG images into one Windows icon file (.ico), for the exes' icon.

usage: python3 make_ico.py OUTPUT.ico IMAGE.png...

Each PNG goes in whole, as Windows reads it since Vista: the icon is drawn
once as SVG, and the build renders one PNG per size from it. The sizes come
from the PNGs' own headers; a size above 256 or a file that is no PNG is
refused with status 1.
"""

import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data, name):
    """(width, height) from a PNG's IHDR chunk."""
    if not data.startswith(PNG_SIGNATURE) or data[12:16] != b"IHDR":
        raise ValueError("%s is not a PNG file" % name)
    width, height = struct.unpack(">II", data[16:24])
    if not (1 <= width <= 256 and 1 <= height <= 256):
        raise ValueError("%s is %d x %d; an icon image is at most 256 x 256" % (name, width, height))
    return width, height


def icon_file(images):
    """The bytes of an .ico holding `images`, a list of (name, PNG bytes)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for name, data in images:
        width, height = png_size(data, name)
        # 0 stands for 256 in the one-byte width and height.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data),
                               offset)
        offset += len(data)
    return header + entries + b"".join(data for _, data in images)


def main(argv):
    if len(argv) < 3 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) > 1 and argv[1] in ("-h", "--help") else 2
    images = []
    for name in argv[2:]:
        with open(name, "rb") as image:
            images.append((name, image.read()))
    try:
        data = icon_file(images)
    except ValueError as error:
        print("make_ico: %s" % error, file=sys.stderr)
        return 1
    with open(argv[1], "wb") as output:
        output.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
