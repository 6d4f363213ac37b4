#!/usr/bin/env python3
"""Draws the example's icons, 16 and 32 pixels square in the 16 standard colours, into this folder.

A picture is a list of layers (colour, shape), the topmost last, on a grid of 32 by 32; a shape tells whether it
covers a point.
"""
import math
import struct
from pathlib import Path

FOLDER = Path(__file__).resolve().parent
PALETTE = [0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
           0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF]
BLACK, MAROON, GREEN, NAVY, TEAL, GREY, SILVER, RED, LIME, YELLOW, BLUE, WHITE = (
    0x000000, 0x800000, 0x008000, 0x000080, 0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF,
    0xFFFFFF)


def box(left, top, right, bottom):
    return lambda x, y: left <= x < right and top <= y < bottom


def disc(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) <= radius


def union(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


def framed(left, top, right, bottom, fill, edge=BLACK):
    return [(edge, box(left, top, right, bottom)), (fill, box(left + 2, top + 2, right - 2, bottom - 2))]


def ruled(left, right, rows, colour=GREY):
    return [(colour, union(*(box(left, row, right, row + 2) for row in rows)))]


def page(left=6, top=2, right=26, bottom=30):
    return framed(left, top, right, bottom, WHITE) + ruled(left + 4, right - 4, range(top + 6, bottom - 4, 5))


def person(cx, top, colour):
    return [(colour, union(disc(cx, top + 5, 4.5), box(cx - 7, top + 11, cx + 7, top + 18),
                           disc(cx - 4, top + 12, 3), disc(cx + 4, top + 12, 3)))]


def render(layers, size):
    """Rows of colours from the bottom up, with None where nothing is drawn."""
    scale = 32 / size

    def colour_at(x, y):
        return next((colour for colour, shape in reversed(layers) if shape(x, y)), None)
    return [[colour_at((x + 0.5) * scale, (y + 0.5) * scale) for x in range(size)] for y in reversed(range(size))]


def pack(rows, depth):
    data = b""
    for row in rows:
        bits = "".join(format(value, f"0{depth}b") for value in row)
        bits += "0" * (-len(bits) % 32)
        data += int(bits, 2).to_bytes(len(bits) // 8, "big")
    return data


def write_icon(name, layers):
    sizes = (16, 32)
    directory, images = struct.pack("<HHH", 0, 1, len(sizes)), b""
    for size in sizes:
        rows = render(layers, size)
        bits = pack([[PALETTE.index(colour or BLACK) for colour in row] for row in rows], 4)
        bits += pack([[int(colour is None) for colour in row] for row in rows], 1)
        header = struct.pack("<IiiHHII16x", 40, size, size * 2, 1, 4, 0, len(bits))
        image = header + struct.pack("<16I", *PALETTE) + bits
        directory += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16 * len(sizes) + len(images))
        images += image
    (FOLDER / name).write_bytes(directory + images)


plus = union(box(19, 14, 31, 18), box(23, 10, 27, 22))
write_icon("orders.ico", framed(4, 4, 28, 30, WHITE) + [(NAVY, box(10, 1, 22, 7))] +
           ruled(9, 23, (12, 17, 22)) + [(RED, box(15, 25, 23, 27))])
write_icon("customers.ico", person(20, 6, TEAL) + person(11, 10, NAVY))
write_icon("new_order.ico", page(3, 2, 21, 30) + [(BLACK, box(18, 9, 32, 23)), (GREEN, plus)])
write_icon("invoices.ico", page() + [(MAROON, box(10, 24, 22, 27))])
write_icon("exit.ico", framed(5, 2, 21, 30, MAROON) + [(YELLOW, disc(16, 17, 1.5)),
                                                        (GREEN, union(box(19, 14, 27, 19),
                                                                      lambda x, y: 26 <= x < 31 and abs(y - 16.5) <= 31 - x))])
