"""The screen of an Xvfb: starting one, reading its pixels, writing PNGs.

Shared by scripts/run's tour and the end-to-end test harness. Standard
library only.
"""

import os
import struct
import subprocess
import zlib

XVFB_SCREEN = "1024x768x24"


def start_xvfb(screen=XVFB_SCREEN, stderr=subprocess.DEVNULL):
    """Starts Xvfb on a display number nobody uses.

    Returns (process, ":N"), or (process, None) when the server did not come
    up. The server listens only on its abstract socket, which belongs to the
    network namespace it runs in, so servers in different namespaces never
    meet; and it does not reset when its last client leaves, since a client
    that connects during a reset is refused.
    """
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
         "-nolisten", "tcp", "-nolisten", "unix", "-noreset", "+extension", "GLX"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL, stderr=stderr)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                server.wait()
                return server, None
            number += chunk
    return server, ":" + number.decode().strip()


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
