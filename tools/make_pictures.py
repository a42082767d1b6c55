#!/usr/bin/env python3
"""Draws the program's pictures and writes them to assets/ as standard icon and bitmap files.

    tools/make_pictures.py [--assets DIR] [--preview DIR] [--check]

The icon (Horavell.ico) is the Windows MAINICON resource and the Linux desktop icon; the bitmaps
are the button glyphs and the About box's picture, embedded into the program from assets/ when it
is built. --preview also writes each picture as a PNG, eight times enlarged, for looking at them.
--check writes nothing and fails unless the files in assets/ are exactly what it draws.
Only the standard library is used, and the output is the same on every run.
"""

import argparse
import math
import pathlib
import struct
import zlib

# The 16 colours of the Windows standard palette, in its order.
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def palette256():
    """The 16 standard colours, a 6 x 6 x 6 colour cube and a ramp of greys."""
    colours = list(PALETTE16)
    levels = [0, 51, 102, 153, 204, 255]
    colours += [(r, g, b) for r in levels for g in levels for b in levels]
    colours += [(v, v, v) for v in range(8, 248, 10)]
    return colours[:256]


# ---- drawing: shapes tested at 4 x 4 points inside each pixel, set where most points fall ----

SAMPLES = [(i + 0.5) / 4 for i in range(4)]


class Canvas:
    def __init__(self, width, height, background):
        self.width, self.height = width, height
        self.pixels = [[background] * width for _ in range(height)]

    def fill(self, colour, inside):
        """Sets every pixel whose area lies mostly inside(x, y) (pixel units, y down)."""
        for y in range(self.height):
            for x in range(self.width):
                hits = sum(inside(x + sx, y + sy) for sx in SAMPLES for sy in SAMPLES)
                if hits * 2 > len(SAMPLES) ** 2:
                    self.pixels[y][x] = colour

    def rect(self, colour, left, top, right, bottom):
        """Sets the whole pixels from left, top up to (not including) right, bottom."""
        for y in range(top, bottom):
            for x in range(left, right):
                self.pixels[y][x] = colour

    def blit(self, other, left):
        for y in range(other.height):
            self.pixels[y][left:left + other.width] = other.pixels[y]


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def stroke(points, width):
    """A polyline of the given width with round joins."""
    def inside(x, y):
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
            if math.hypot(x - ax - t * dx, y - ay - t * dy) <= width / 2:
                return True
        return False
    return inside


def program_drawing(size):
    """The program's picture: a red disc with a dark red rim on a green square, short grey rays
    above it, an upright bar outlined in black and grey with a green inside in its middle."""
    s = size / 32
    canvas = Canvas(size, size, GREEN)
    cx, cy, r = size / 2, 18.5 * s, 11.5 * s
    for angle in (-150, -120, -90, -60, -30):
        a = math.radians(angle)
        inner, outer = r + 2.2 * s, r + 5.6 * s
        ray = [(cx + inner * math.cos(a), cy + inner * math.sin(a)),
               (cx + outer * math.cos(a), cy + outer * math.sin(a))]
        canvas.fill(SILVER, stroke(ray, 1.6 * s))
    canvas.fill(MAROON, disc(cx, cy, r))
    canvas.fill(RED, disc(cx, cy, r - 1.8 * s))
    # The bar on whole pixels, symmetric about the middle column(s).
    width = 2 * round(4 * s)
    height = round(14 * s)
    left, top = (size - width) // 2, round(cy - height / 2)
    line = max(1, round(s))
    canvas.rect(BLACK, left, top, left + width, top + height)
    canvas.rect(SILVER, left + line, top + line, left + width - line, top + height - line)
    canvas.rect(LIME, left + 2 * line, top + 2 * line, left + width - 2 * line,
                top + height - 2 * line)
    return canvas


def greyed(canvas, background):
    """The disabled twin of a glyph: its shape in grey with a white edge below and right."""
    twin = Canvas(canvas.width, canvas.height, background)
    shape = {(x, y) for y in range(canvas.height) for x in range(canvas.width)
             if canvas.pixels[y][x] != background}
    for x, y in shape:
        if (x + 1, y + 1) not in shape and x + 1 < canvas.width and y + 1 < canvas.height:
            twin.pixels[y + 1][x + 1] = WHITE
    for x, y in shape:
        twin.pixels[y][x] = GREY
    return twin


def with_twin(glyph, background):
    pair = Canvas(glyph.width * 2, glyph.height, background)
    pair.blit(glyph, 0)
    pair.blit(greyed(glyph, background), glyph.width)
    return pair


# The colour of a glyph's bottom-left pixel is drawn transparent: one the glyphs do not use.
GLYPH_BACKGROUND = OLIVE


def check_mark():
    glyph = Canvas(18, 18, GLYPH_BACKGROUND)
    points = [(3.0, 9.5), (7.0, 13.5), (15.0, 4.5)]
    glyph.fill(GREEN, stroke(points, 3.6))
    glyph.fill(LIME, stroke(points, 1.4))
    return with_twin(glyph, GLYPH_BACKGROUND)


def cross():
    glyph = Canvas(18, 18, GLYPH_BACKGROUND)
    for line in ([(4.5, 4.5), (13.5, 13.5)], [(13.5, 4.5), (4.5, 13.5)]):
        glyph.fill(MAROON, stroke(line, 3.6))
    for line in ([(4.5, 4.5), (13.5, 13.5)], [(13.5, 4.5), (4.5, 13.5)]):
        glyph.fill(RED, stroke(line, 1.6))
    return with_twin(glyph, GLYPH_BACKGROUND)


def cog():
    glyph = Canvas(16, 16, GLYPH_BACKGROUND)
    cx = cy = 8.0

    def wheel(x, y):
        d = math.hypot(x - cx, y - cy)
        # Six teeth, a little narrower than the gaps between them at the rim.
        tooth = math.cos(6 * math.atan2(y - cy, x - cx) + math.pi) > -0.2
        return 2.1 <= d <= (7.8 if tooth else 5.3)

    glyph.fill(SILVER, wheel)
    shape = {(x, y) for y in range(16) for x in range(16) if glyph.pixels[y][x] == SILVER}
    for x, y in shape:
        if not {(x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)} <= shape:
            glyph.pixels[y][x] = BLACK
        elif x + y > 16:
            glyph.pixels[y][x] = GREY  # the side away from the light
    return glyph


# ---- files ----

def packed_rows(canvas, bits):
    """Pixel rows bottom-up, each padded to a multiple of four bytes."""
    rows = []
    for row in reversed(canvas.pixels):
        if bits == 8:
            data = bytes(row)
        else:
            padded = row + [0] * (len(row) % 2)
            data = bytes(padded[i] << 4 | padded[i + 1] for i in range(0, len(padded), 2))
        rows.append(data + b"\0" * (-len(data) % 4))
    return b"".join(rows)


def info_header(width, height, bits, image_size, colours):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 0, 0,
                       colours, 0)


def palette_bytes(colours):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)


def bitmap_file(canvas, bits):
    colours = PALETTE16 if bits == 4 else palette256()
    pixels = packed_rows(canvas, bits)
    header = info_header(canvas.width, canvas.height, bits, len(pixels), len(colours))
    offset = 14 + len(header) + 4 * len(colours)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + header + \
        palette_bytes(colours) + pixels


def icon_file(canvas, transparent_columns):
    """A standard icon file with one 16-colour image; the given columns are transparent."""
    size = canvas.width
    xor = packed_rows(canvas, 4)
    mask_rows = []
    for _ in range(size):
        bits = 0
        for x in range(size):
            bits = bits << 1 | (x in transparent_columns)
        data = bits.to_bytes(size // 8, "big")
        mask_rows.append(data + b"\0" * (-len(data) % 4))
    mask = b"".join(mask_rows)
    # The height of an icon's bitmap counts the colour image and the mask.
    image = info_header(size, 2 * size, 4, len(xor) + len(mask), 0) + \
        palette_bytes(PALETTE16) + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def png_file(canvas, colours, scale, transparent=None):
    rows = b""
    for row in canvas.pixels:
        # Transparent pixels show the button face they are drawn on.
        line = b"".join(bytes((212, 208, 200) if p == transparent else colours[p])
                        for p in row for _ in range(scale))
        rows += (b"\0" + line) * scale

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + \
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", canvas.width * scale, canvas.height * scale, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + \
        chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--assets", type=pathlib.Path, default=root / "assets")
    parser.add_argument("--preview", type=pathlib.Path)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    icon = program_drawing(32)
    # The leftmost column is see-through; its pixels are black under the mask.
    for row in icon.pixels:
        row[0] = BLACK
    glyphs = {"OkGlyph": check_mark(), "CancelGlyph": cross(), "CogGlyph": cog()}
    files = {
        "Horavell.ico": icon_file(icon, {0}),
        "OkGlyph.bmp": bitmap_file(glyphs["OkGlyph"], 4),
        "AboutOkGlyph.bmp": bitmap_file(glyphs["OkGlyph"], 8),
        "CancelGlyph.bmp": bitmap_file(glyphs["CancelGlyph"], 4),
        "CogGlyph.bmp": bitmap_file(glyphs["CogGlyph"], 4),
        "AboutPicture.bmp": bitmap_file(program_drawing(50), 4),
    }
    if args.check:
        stale = [name for name, data in files.items()
                 if not (args.assets / name).is_file() or (args.assets / name).read_bytes() != data]
        if stale:
            raise SystemExit("not what tools/make_pictures.py draws: " + ", ".join(stale))
        return
    args.assets.mkdir(parents=True, exist_ok=True)
    for name, data in files.items():
        (args.assets / name).write_bytes(data)

    if args.preview:
        args.preview.mkdir(parents=True, exist_ok=True)
        previews = {"Horavell": (icon, None), "AboutPicture": (program_drawing(50), None)}
        previews.update({name: (glyph, GLYPH_BACKGROUND) for name, glyph in glyphs.items()})
        for name, (canvas, transparent) in previews.items():
            (args.preview / (name + ".png")).write_bytes(
                png_file(canvas, PALETTE16, 8, transparent))


if __name__ == "__main__":
    main()
