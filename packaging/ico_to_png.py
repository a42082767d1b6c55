#!/usr/bin/env python3
"""Writes the first image of a Windows icon file as a PNG, for the desktop's icon theme.

    ico_to_png.py ICON PNG [SIZE]

With SIZE the image is scaled to SIZE x SIZE pixels without smoothing: each pixel takes the
colour of the source pixel under its centre, so the enlarged icon keeps its hard pixel edges
and a halved one its colours.

Handles the classic icon images (a bitmap of 1, 4, 8, 24 or 32 bits per pixel with its AND
mask; a set mask bit is a transparent pixel) and icons that hold a PNG already. Only the
standard library is used, so the build needs nothing beyond Python.
"""

import struct
import sys
import zlib


def read_icon(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count < 1:
        raise ValueError("not an icon file")
    size, offset = struct.unpack_from("<II", data, 6 + 8)
    image = data[offset:offset + size]
    if image[:8] == b"\x89PNG\r\n\x1a\n":
        return None, image
    (header_size, width, double_height, _planes, bits, compression, _image_size,
     _xppm, _yppm, colours_used, _important) = struct.unpack_from("<IiiHHIIiiII", image, 0)
    if compression != 0:
        raise ValueError("compressed icon bitmaps are not handled")
    height = double_height // 2
    palette = []
    position = header_size
    if bits <= 8:
        for _ in range(colours_used or 1 << bits):
            blue, green, red, _ = image[position:position + 4]
            palette.append((red, green, blue))
            position += 4
    xor_stride = (width * bits + 31) // 32 * 4
    and_stride = (width + 31) // 32 * 4
    xor_data = image[position:position + xor_stride * height]
    and_data = image[position + xor_stride * height:]
    rows = []
    for y in range(height):
        source = height - 1 - y  # bitmaps are stored bottom row first
        xor_row = xor_data[source * xor_stride:(source + 1) * xor_stride]
        and_row = and_data[source * and_stride:(source + 1) * and_stride]
        row = bytearray()
        for x in range(width):
            if bits <= 8:
                bit = x * bits
                index = (xor_row[bit // 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1)
                red, green, blue = palette[index]
                alpha = 255
            elif bits == 24:
                blue, green, red = xor_row[x * 3:x * 3 + 3]
                alpha = 255
            elif bits == 32:
                blue, green, red, alpha = xor_row[x * 4:x * 4 + 4]
            else:
                raise ValueError(f"{bits} bits per pixel are not handled")
            if and_row and (and_row[x // 8] >> (7 - x % 8)) & 1:
                alpha = 0
            row += bytes((red, green, blue, alpha))
        rows.append(bytes(row))
    return (width, height, rows), None


def scaled(width, height, rows, size):
    """The image at size x size, each pixel taken from the source pixel under its centre."""
    picked = []
    for y in range(size):
        source = rows[(2 * y + 1) * height // (2 * size)]
        row = bytearray()
        for x in range(size):
            column = (2 * x + 1) * width // (2 * size)
            row += source[column * 4:column * 4 + 4]
        picked.append(bytes(row))
    return size, size, picked


def png(width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__.strip().splitlines()[2].strip())
    with open(argv[1], "rb") as source:
        bitmap, ready = read_icon(source.read())
    if len(argv) == 4:
        if ready is not None:
            sys.exit("scaling an icon that holds a PNG image is not handled")
        bitmap = scaled(*bitmap, int(argv[3]))
    with open(argv[2], "wb") as target:
        target.write(ready if ready is not None else png(*bitmap))


if __name__ == "__main__":
    main(sys.argv)
