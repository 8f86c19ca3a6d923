"""Pictures of the screen: reading xwd dumps, comparing pixels, writing PNGs.

Standard library only.
"""

import struct
import zlib

from .files import write_whole


def xwd_region(raw, x=0, y=0, width=None, height=None):
    """A region of an xwd screen dump as (width, height, rgb bytes, row by row).

    Xvfb with GLX dumps 24 bits per pixel in 3 bytes, rows padded to their own
    pitch; the pixel step comes from bits-per-pixel and the row from
    bytes-per-line, so that layout and the plain 32-bit one both read. Raises
    ValueError for any other layout or a region off the screen.
    """
    fields = struct.unpack(">25I", raw[:100])
    header_size, pixmap_format, depth = fields[0], fields[2], fields[3]
    screen_width, screen_height = fields[4], fields[5]
    byte_order, bits_per_pixel, line_bytes = fields[7], fields[11], fields[12]
    masks, colours = fields[14:17], fields[19]
    width = screen_width - x if width is None else width
    height = screen_height - y if height is None else height
    step = bits_per_pixel // 8
    if (pixmap_format != 2 or depth != 24 or step not in (3, 4)
            or x + width > screen_width or y + height > screen_height):
        raise ValueError("unexpected screen dump: format %d, depth %d, %d bits a pixel, "
                         "%dx%d screen" % (pixmap_format, depth, bits_per_pixel,
                                           screen_width, screen_height))
    offsets = []
    for mask in masks:
        shift = (mask & -mask).bit_length() - 1
        if mask >> shift != 0xFF or shift % 8:
            raise ValueError("unexpected colour mask %#x" % mask)
        byte = shift // 8
        offsets.append(byte if byte_order == 0 else step - 1 - byte)
    start = header_size + 12 * colours
    rows = []
    for row in range(y, y + height):
        begin = start + row * line_bytes + step * x
        line = raw[begin:begin + step * width]
        out = bytearray(3 * width)
        for channel in range(3):
            out[channel::3] = line[offsets[channel]::step]
        rows.append(bytes(out))
    return width, height, b"".join(rows)


def png_bytes(width, height, rgb):
    """An RGB picture encoded as a PNG file."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = b"".join(b"\x00" + rgb[r * width * 3:(r + 1) * width * 3] for r in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def png_pixels(data):
    """The (width, height, rgb bytes) of an 8-bit RGB PNG without interlace,
    as png_bytes writes it (any of the five row filters is read)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, header, compressed = 8, None, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        at += 12 + length
    if header is None or header[2:] != (8, 2, 0, 0, 0):
        raise ValueError("not an 8-bit RGB PNG without interlace: %r" % (header,))
    width, height = header[:2]
    raw = zlib.decompress(compressed)
    stride = 3 * width
    rows, previous = [], bytearray(stride)
    for r in range(height):
        kind = raw[r * (stride + 1)]
        row = bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - 3] if i >= 3 else 0
            up = previous[i]
            corner = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                nearest = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                row[i] = (row[i] + nearest) & 0xFF
        rows.append(bytes(row))
        previous = row
    return width, height, b"".join(rows)


class Image:
    """An RGB picture: width, height and its pixels, 3 bytes each, row by row."""

    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self.pixels = pixels

    def __eq__(self, other):
        return (isinstance(other, Image) and self.width == other.width
                and self.height == other.height and self.pixels == other.pixels)

    @staticmethod
    def from_xwd(raw, x=0, y=0, width=None, height=None):
        """A region of an xwd screen dump (the whole screen by default)."""
        return Image(*xwd_region(raw, x, y, width, height))

    @staticmethod
    def load_png(path):
        """A picture from an RGB PNG file (as save_png writes it)."""
        with open(path, "rb") as source:
            return Image(*png_pixels(source.read()))

    def crop(self, x, y, width, height):
        rows = []
        for row in range(y, y + height):
            begin = (row * self.width + x) * 3
            rows.append(self.pixels[begin:begin + width * 3])
        return Image(width, height, b"".join(rows))

    def pixel(self, x, y):
        index = (y * self.width + x) * 3
        return tuple(self.pixels[index:index + 3])

    def count(self, predicate):
        """How many pixels satisfy `predicate((r, g, b))`."""
        p = self.pixels
        return sum(1 for i in range(0, len(p), 3) if predicate((p[i], p[i + 1], p[i + 2])))

    def lit(self, threshold=8):
        """How many pixels are not black."""
        return self.count(lambda c: max(c) > threshold)

    def blank(self):
        """True when every pixel is pure black (nothing drawn)."""
        return self.pixels.count(0) == len(self.pixels)

    def difference(self, other, threshold=24):
        """How many pixels differ by more than `threshold` in some channel."""
        a, b = self.pixels, other.pixels
        changed = 0
        for i in range(0, len(a), 3):
            if (abs(a[i] - b[i]) > threshold or abs(a[i + 1] - b[i + 1]) > threshold
                    or abs(a[i + 2] - b[i + 2]) > threshold):
                changed += 1
        return changed

    def rotated_half_turn(self):
        """The picture turned by 180 degrees."""
        p = self.pixels
        out = bytearray(len(p))
        total = self.width * self.height
        for i in range(total):
            j = total - 1 - i
            out[3 * j:3 * j + 3] = p[3 * i:3 * i + 3]
        return Image(self.width, self.height, bytes(out))

    def png(self):
        """The picture as the bytes of an RGB PNG file."""
        return png_bytes(self.width, self.height, self.pixels)

    def save_png(self, path):
        """Writes the picture as an RGB PNG file, whole (files.write_whole)."""
        write_whole(path, self.png())
