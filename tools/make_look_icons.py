#!/usr/bin/env python3
"""Writes the looks' colour icons ('cicn' data, 16-bit fields little-endian as the program
reads them, 8-bit indexed pixels) into share/Images/Looks/NAME.cicn: the Win and Cop check
boxes and radio buttons in their nine states, the Win and Mac scroll arrows, and the size box
of a window corner ("GrowWin95")."""

import os
import struct
import sys

# Letters of the drawings and their colours; '.' is left out by the mask (and white).
WIN = {'S': 0x808080, 'D': 0x404040, 'H': 0xFFFFFF, 'F': 0xD4D0C8, 'W': 0xFFFFFF, 'K': 0x000000, 'G': 0x808080}
COP = {'S': 0x000000, 'D': 0x000000, 'H': 0x000000, 'F': 0x000000, 'W': 0xFFFFFF, 'K': 0x000000, 'G': 0x888888}

BOX = [
    "SSSSSSSSSSSSH",
    "SDDDDDDDDDDFH",
    "SDWWWWWWWWWFH",
    "SDWWWWWWWWWFH",
    "SDWWWWWWWWWFH",
    "SDWWWWWWWWWFH",
    "SDWWWWWWWWWFH",
    "SDWWWWWWWWWFH",
    "SDWWWWWWWWWFH",
    "SDWWWWWWWWWFH",
    "SDWWWWWWWWWFH",
    "SFFFFFFFFFFFH",
    "HHHHHHHHHHHHH",
]
CHECK = [(9, 3), (8, 4), (9, 4), (3, 5), (7, 5), (8, 5), (9, 5), (3, 6), (4, 6), (6, 6), (7, 6), (8, 6),
         (3, 7), (4, 7), (5, 7), (6, 7), (7, 7), (4, 8), (5, 8), (6, 8), (5, 9)]
RADIO = [
    "....SSSS....",
    "..SSDDDDSS..",
    ".SDDWWWWDDH.",
    ".SDWWWWWWFH.",
    "SDWWWWWWWWFH",
    "SDWWWWWWWWFH",
    "SDWWWWWWWWFH",
    "SDWWWWWWWWFH",
    ".SDWWWWWWFH.",
    ".SFFWWWWFFH.",
    "..HHFFFFHH..",
    "....HHHH....",
]
DOT = [(5, 4), (6, 4), (4, 5), (5, 5), (6, 5), (7, 5), (4, 6), (5, 6), (6, 6), (7, 6), (5, 7), (6, 7)]

STATES = {  # name: (mark, interior, greyed)
    "Normal": (None, 'W', False), "Checked": ('K', 'W', False), "Mixed": ('G', 'W', False),
    "PushedNormal": (None, 'F', False), "PushedChecked": ('K', 'F', False), "PushedMixed": ('G', 'F', False),
    "DisabledNormal": (None, 'F', True), "DisabledChecked": ('G', 'F', True), "DisabledMixed": ('G', 'F', True),
}


def marked(rows, points, mark, interior, greyed):
    grid = [list(row.replace('W', interior)) for row in rows]
    if greyed:
        grid = [['G' if c == 'D' else c for c in row] for row in grid]
    for x, y in points if mark else []:
        grid[y][x] = mark
    return [''.join(row) for row in grid]


def arrow(direction):
    """A triangle 7 pixels wide and 4 deep in an 8 x 8 icon."""
    grid = [['.'] * 8 for _ in range(8)]
    for i in range(4):
        half = 3 - i
        for j in range(-half, half + 1):
            if direction == 'down':
                grid[2 + i][3 + j] = 'K'
            elif direction == 'up':
                grid[5 - i][3 + j] = 'K'
            elif direction == 'right':
                grid[3 + j][2 + i] = 'K'
            else:
                grid[3 + j][5 - i] = 'K'
    return [''.join(row) for row in grid]


def grow_box():
    """Three ridges across the bottom right corner of a 16 x 16 square, each a lit line above a
    shaded pair."""
    grid = [['.'] * 16 for _ in range(16)]
    for start in (3, 7, 11):
        for offset, colour in ((0, 'H'), (1, 'S'), (2, 'S')):
            d = start + offset
            for x in range(d, 16):
                y = 15 - (x - d)
                if 0 <= y < 16:
                    grid[y][x] = colour
    return [''.join(row) for row in grid]


def cicn(rows, colours):
    height, width = len(rows), len(rows[0])
    # Pixels the mask leaves out are white: the colour image is combined with what lies under it.
    colours = dict(colours, **{'.': 0xFFFFFF})
    letters = sorted({c for row in rows for c in row})
    index = {c: i for i, c in enumerate(letters)}
    pixel_row = (width + 1) & ~1
    bit_row = ((width + 15) // 16) * 2
    head = bytearray(82)
    struct.pack_into('<H', head, 4, 0x8000 | pixel_row)
    struct.pack_into('<hhhh', head, 6, 0, 0, height, width)
    struct.pack_into('<hhh', head, 32, 8, 1, 8)
    for record in (50, 64):
        struct.pack_into('<h', head, record + 4, bit_row)
        struct.pack_into('<hhhh', head, record + 6, 0, 0, height, width)
    mask = bytearray()
    for row in rows:
        bits = bytearray(bit_row)
        for x, c in enumerate(row):
            if c != '.':
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    table = bytearray(8)
    struct.pack_into('<h', table, 6, len(letters) - 1)
    for c in letters:
        rgb = colours[c]
        table += struct.pack('<hHHH', index[c], ((rgb >> 16) & 0xFF) * 257, ((rgb >> 8) & 0xFF) * 257, (rgb & 0xFF) * 257)
    pixels = bytearray()
    for row in rows:
        line = bytearray(pixel_row)
        for x, c in enumerate(row):
            line[x] = index.get(c, 0)
        pixels += line
    return bytes(head + mask + mask + table + pixels)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    icons = {}
    for look, colours in (("Win", WIN), ("Cop", COP)):
        for state, (mark, interior, greyed) in STATES.items():
            icons[f"{look}Check{state}"] = (marked(BOX, CHECK, mark, interior, greyed), colours)
            icons[f"{look}Radio{state}"] = (marked(RADIO, DOT, mark, interior, greyed), colours)
    for name, direction in (("Left", "left"), ("Right", "right"), ("Top", "up"), ("Bottom", "down")):
        icons[f"Arrow{name}"] = (arrow(direction), WIN)
        icons[f"Arrow{name}Mac"] = (arrow(direction), {'K': 0x404040})
    icons["GrowWin95"] = (grow_box(), WIN)
    for name, (rows, colours) in icons.items():
        with open(os.path.join(folder, name + ".cicn"), "wb") as out:
            out.write(cicn(rows, colours))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "share", "Images", "Looks"))
