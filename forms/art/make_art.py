#!/usr/bin/env python3
"""Draws the setup program's artwork and writes it as Windows bitmaps and an icon.

    make_art.py [OUTPUT_DIR]   (default: the folder of this script)

The files are committed; run this again after changing a drawing. Only the standard library is
used, and the output is the same on every run.
"""
import math
import os
import struct
import sys

# The 16 colours of the standard VGA palette, the palette of every 16-colour picture here.
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)


# --- file formats -------------------------------------------------------------------------------

def bmp24(pixels):
    """A 24-bit BMP file of rows of (r, g, b)."""
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for row in reversed(pixels):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        body += line + bytes(stride - len(line))
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(body), 3780, 3780, 0, 0)
    return struct.pack('<2sIHHI', b'BM', 14 + len(header) + len(body), 0, 0, 14 + len(header)) + header + body


def packed4(indices):
    """Rows of palette indices as 4-bit rows, bottom-up, each padded to 4 bytes."""
    width = len(indices[0])
    stride = ((width + 1) // 2 + 3) & ~3
    body = bytearray()
    for row in reversed(indices):
        line = bytearray()
        for x in range(0, width, 2):
            hi = row[x]
            lo = row[x + 1] if x + 1 < width else 0
            line.append((hi << 4) | lo)
        body += line + bytes(stride - len(line))
    return bytes(body)


def palette():
    return b''.join(bytes((b, g, r, 0)) for r, g, b in VGA)


def bmp4(indices):
    """A 16-colour BMP file of rows of VGA palette indices."""
    height, width = len(indices), len(indices[0])
    body = packed4(indices)
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 0, len(body), 3780, 3780, 16, 16)
    offset = 14 + len(header) + 64
    return struct.pack('<2sIHHI', b'BM', offset + len(body), 0, 0, offset) + header + palette() + body


def ico4(indices, transparent):
    """A 16-colour icon of rows of palette indices; pixels of index `transparent` are see-through."""
    height, width = len(indices), len(indices[0])
    colour = packed4([[0 if i == transparent else i for i in row] for row in indices])
    mask_stride = ((width + 7) // 8 + 3) & ~3
    mask = bytearray()
    for row in reversed(indices):
        line = bytearray((width + 7) // 8)
        for x, i in enumerate(row):
            if i == transparent:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line + bytes(mask_stride - len(line))
    header = struct.pack('<IiiHHIIiiII', 40, width, height * 2, 1, 4, 0, len(colour) + len(mask), 0, 0, 16, 0)
    image = header + palette() + colour + bytes(mask)
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', width, height, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


# --- drawing on a grid --------------------------------------------------------------------------

class Canvas:
    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.px = [[fill] * width for _ in range(height)]

    def put(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.px[y][x] = c

    def shape(self, inside, c):
        for y in range(self.height):
            for x in range(self.width):
                if inside(x + 0.5, y + 0.5):
                    self.px[y][x] = c

    def rounded(self, x0, y0, x1, y1, r, c):
        def inside(x, y):
            if not (x0 <= x < x1 and y0 <= y < y1):
                return False
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.shape(inside, c)

    def bevel(self, x0, y0, x1, y1, light, dark):
        for x in range(x0, x1):
            self.put(x, y0, light)
            self.put(x, y1 - 1, dark)
        for y in range(y0, y1):
            self.put(x0, y, light)
            self.put(x1 - 1, y, dark)

    def disc(self, cx, cy, r, c):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, c)


def near_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def outlined(size, background, inside, fill, edge):
    """A glyph: the pixels inside in fill, with a one-pixel edge of their own around them."""
    c = Canvas(size, size, background)
    c.shape(inside, fill)
    for y in range(size):
        for x in range(size):
            if c.px[y][x] != background:
                continue
            if any(0 <= x + dx < size and 0 <= y + dy < size and c.px[y + dy][x + dx] == fill
                   for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                c.px[y][x] = edge
    return c.px


# --- the pictures -------------------------------------------------------------------------------

# Glyphs: the bottom-left pixel is the transparent colour (olive), as picture buttons take it.
NEXT_ARROW = [
    ".............",
    "......g......",
    "......gg.....",
    "......gLg....",
    "gggggggLLg...",
    "gLLLLLLLLLg..",
    "gLLLLLLLLLLg.",
    "gLLLLLLLLLg..",
    "gggggggLLg...",
    "......gLg....",
    "......gg.....",
    "......g......",
    ".............",
]


def next_arrow():
    colours = {'.': OLIVE, 'g': GREEN, 'L': LIME}
    return [[colours[ch] for ch in row] for row in NEXT_ARROW]


def ok_glyph():
    def inside(x, y):
        return min(near_segment(x, y, 3.5, 9.5, 7.5, 13.5), near_segment(x, y, 7.5, 13.5, 14.5, 4.5)) <= 1.3
    return outlined(18, OLIVE, inside, LIME, GREEN)


def cancel_glyph():
    def inside(x, y):
        return min(near_segment(x, y, 4.5, 4.5, 13.5, 13.5), near_segment(x, y, 13.5, 4.5, 4.5, 13.5)) <= 1.3
    return outlined(18, OLIVE, inside, RED, MAROON)


def no_glyph():
    def inside(x, y):
        d = math.hypot(x - 9, y - 9)
        return 5.0 <= d <= 7.2 or (d <= 6 and near_segment(x, y, 5, 5, 13, 13) <= 1.2)
    return outlined(18, OLIVE, inside, RED, MAROON)


def program_icon():
    """A keypad of an alarm control panel: a display over a grid of keys, on a blue housing."""
    c = Canvas(32, 32, FUCHSIA)
    c.rounded(3, 1, 29, 31, 3, NAVY)
    c.rounded(4, 2, 28, 30, 2, BLUE)
    c.rect(7, 5, 25, 11, BLACK)
    c.rect(8, 6, 24, 10, LIME)
    for x in (10, 13, 16, 19):
        c.rect(x, 7, x + 2, 9, GREEN)
    for row in range(3):
        for col in range(3):
            x, y = 8 + col * 6, 14 + row * 5
            c.rect(x, y, x + 5, y + 4, SILVER)
            c.bevel(x, y, x + 5, y + 4, WHITE, GREY)
    c.disc(25.5, 12.5, 1.2, RED)
    return c.px


DIGITS = {  # 3 x 5 figures for the key caps
    '0': ["###", "#.#", "#.#", "#.#", "###"], '1': [".#.", "##.", ".#.", ".#.", "###"],
    '2': ["###", "..#", "###", "#..", "###"], '3': ["###", "..#", ".##", "..#", "###"],
    '4': ["#.#", "#.#", "###", "..#", "..#"], '5': ["###", "#..", "###", "..#", "###"],
    '6': ["###", "#..", "###", "#.#", "###"], '7': ["###", "..#", ".#.", ".#.", ".#."],
    '8': ["###", "#.#", "###", "#.#", "###"], '9': ["###", "#.#", "###", "..#", "###"],
    '*': ["...", "#.#", ".#.", "#.#", "..."], '#': ["#.#", "###", "#.#", "###", "#.#"],
}


def figure(c, x, y, ch, colour):
    for dy, row in enumerate(DIGITS[ch]):
        for dx, cell in enumerate(row):
            if cell == '#':
                c.put(x + dx, y + dy, colour)


def keypad(c, x0, y0, key, gap, body, display, key_face):
    """A keypad: housing, display, status lights and twelve keys; returns its right edge."""
    width = 3 * key + 4 * gap
    height = gap + 25 + 4 * (key - 2) + 4 * gap + 3  # display, lights, four rows of keys
    c.rounded(x0 + 2, y0 + 2, x0 + width + 2, y0 + height + 2, 5, (90, 90, 96))  # shadow
    c.rounded(x0, y0, x0 + width, y0 + height, 5, body)
    c.bevel(x0 + 3, y0 + 3, x0 + width - 3, y0 + height - 3, (250, 250, 250), (150, 150, 158))
    c.rect(x0 + gap, y0 + gap, x0 + width - gap, y0 + gap + 14, (40, 44, 40))
    c.rect(x0 + gap + 2, y0 + gap + 2, x0 + width - gap - 2, y0 + gap + 12, display)
    for i, ch in enumerate("1234"):
        figure(c, x0 + gap + 5 + i * 5, y0 + gap + 4, ch, (30, 60, 30))
    lights_y = y0 + gap + 19
    for i, colour in enumerate(((40, 200, 60), (230, 40, 30), (240, 180, 20))):
        c.disc(x0 + gap + 3 + i * 8, lights_y, 2.2, colour)
    top = lights_y + 6
    for row, keys in enumerate(("123", "456", "789", "*0#")):
        for col, ch in enumerate(keys):
            x = x0 + gap + col * (key + gap)
            y = top + row * (key - 2 + gap)
            c.rounded(x, y, x + key, y + key - 2, 2, key_face)
            c.bevel(x + 1, y + 1, x + key - 1, y + key - 3, (255, 255, 255), (120, 120, 128))
            figure(c, x + key // 2 - 1, y + (key - 2) // 2 - 2, ch, (20, 20, 60))
    return x0 + width


def control_panel():
    """The alarm control panel: the main unit with its cabinet and two keypads beside it."""
    w, h = 235, 203
    c = Canvas(w, h, (0, 0, 0))
    for y in range(h):  # a wall lit from above
        shade = 236 - y * 40 // h
        c.rect(0, y, w, y + 1, (shade, shade, min(255, shade + 8)))
    # The cabinet of the main unit: a metal box with a lid, screws and a label.
    c.rect(14, 12, 134, 192, (110, 112, 118))
    c.rect(10, 8, 130, 188, (206, 208, 212))
    c.bevel(10, 8, 130, 188, (248, 248, 250), (120, 122, 128))
    c.bevel(14, 12, 126, 184, (150, 152, 158), (244, 244, 246))
    for sx, sy in ((18, 16), (120, 16), (18, 178), (120, 178)):
        c.disc(sx + 0.5, sy + 0.5, 2.3, (140, 140, 146))
        c.put(sx - 1, sy, (90, 90, 96))
        c.put(sx, sy, (90, 90, 96))
        c.put(sx + 1, sy, (90, 90, 96))
    c.rect(44, 160, 96, 172, (40, 60, 150))
    for i, ch in enumerate("42"):
        figure(c, 64 + i * 5, 164, ch, (255, 255, 255))
    # The main unit's keypad on the cabinet's door.
    keypad(c, 30, 26, 20, 5, (226, 228, 232), (150, 210, 120), (236, 236, 240))
    # Two remote keypads on the wall, a smaller pair to the right.
    keypad(c, 162, 12, 13, 4, (236, 230, 210), (140, 200, 220), (246, 244, 236))
    keypad(c, 162, 108, 13, 4, (236, 230, 210), (140, 200, 220), (246, 244, 236))
    # The bus cables from the keypads to the cabinet.
    for y in (60, 150):
        c.rect(130, y, 162, y + 2, (60, 60, 64))
    return c.px


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    files = {
        'control_panel.bmp': bmp24(control_panel()),
        'next.bmp': bmp4(next_arrow()),
        'bbok.bmp': bmp4(ok_glyph()),
        'bbcancel.bmp': bmp4(cancel_glyph()),
        'bbno.bmp': bmp4(no_glyph()),
        't42.ico': ico4(program_icon(), FUCHSIA),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
