#!/usr/bin/env python3
"""Draws the twenty 16x16 icons of the DRAWICON function as PNG files beside this script.

The pictures are our own: simple signal shapes, each made of filled polygons, discs and
strokes, anti-aliased by 4x4 supersampling. Run it again after changing a shape; the
PNGs are committed, so the build does not need Python.
"""
import math
import os
import struct
import zlib

SIZE = 16
SAMPLES = 4


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            (x1, y1), (x2, y2) = points[i], points[(i + 1) % n]
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2


def stroke(points, width):
    def near(x, y):
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            ex, ey = bx - ax, by - ay
            length2 = ex * ex + ey * ey
            t = 0 if length2 == 0 else max(0, min(1, ((x - ax) * ex + (y - ay) * ey) / length2))
            if math.hypot(x - (ax + t * ex), y - (ay + t * ey)) <= width / 2:
                return True
        return False
    return near


def star(cx, cy, outer, inner, spikes=5):
    points = []
    for k in range(2 * spikes):
        r = outer if k % 2 == 0 else inner
        a = -math.pi / 2 + k * math.pi / spikes
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(points)


RED = (230, 30, 30)
GREEN = (20, 170, 40)
YELLOW = (250, 210, 20)
BLUE = (30, 90, 220)
WHITE = (255, 255, 255)
BLACK = (20, 20, 20)
ORANGE = (250, 140, 20)
PURPLE = (150, 60, 200)
CYAN = (20, 190, 210)

UP_ARROW = polygon([(8, 1), (15, 8), (11, 8), (11, 15), (5, 15), (5, 8), (1, 8)])
DOWN_ARROW = polygon([(8, 15), (15, 8), (11, 8), (11, 1), (5, 1), (5, 8), (1, 8)])


def face(color, smile):
    mouth = [(4.5, 9.5), (8, 12), (11.5, 9.5)] if smile else [(4.5, 12), (8, 9.8), (11.5, 12)]
    return [(disc(8, 8, 7.3), color), (ring(8, 8, 7, 1), BLACK), (disc(5.5, 6, 1.2), BLACK),
            (disc(10.5, 6, 1.2), BLACK), (stroke(mouth, 1.3), BLACK)]


def flag(color):
    return [(stroke([(3, 1.5), (3, 15)], 1.6), BLACK),
            (polygon([(3.5, 1.5), (14.5, 4.5), (3.5, 8.5)]), color)]


# Icon numbers 1 to 20, in the order DRAWICON counts them.
ICONS = [
    [(UP_ARROW, RED)],
    [(DOWN_ARROW, GREEN)],
    face(YELLOW, True),
    face(CYAN, False),
    [(disc(8, 8, 6.5), RED)],
    [(disc(8, 8, 6.5), GREEN)],
    [(star(8, 8.5, 7.5, 3.2), RED)],
    [(star(8, 8.5, 7.5, 3.2), YELLOW)],
    flag(RED),
    flag(GREEN),
    [(polygon([(8, 2), (15, 14), (1, 14)]), RED)],
    [(polygon([(8, 14), (15, 2), (1, 2)]), GREEN)],
    [(polygon([(8, 1), (15, 8), (8, 15), (1, 8)]), RED)],
    [(polygon([(8, 1), (15, 8), (8, 15), (1, 8)]), GREEN)],
    [(stroke([(2.5, 8.5), (6.5, 12.5), (13.5, 3.5)], 2.6), GREEN)],
    [(stroke([(3, 3), (13, 13)], 2.6), RED), (stroke([(13, 3), (3, 13)], 2.6), RED)],
    [(polygon([(10, 1), (3, 9), (7.5, 9), (5.5, 15), (13, 6.5), (8.5, 6.5)]), ORANGE)],
    [(disc(5.2, 5.8, 3.7), RED), (disc(10.8, 5.8, 3.7), RED), (polygon([(1.7, 7), (8, 14.5), (14.3, 7)]), RED)],
    [(polygon([(8, 1), (15.5, 14.5), (0.5, 14.5)]), YELLOW), (stroke([(8, 5.5), (8, 10)], 1.8), BLACK),
     (disc(8, 12.3, 1.1), BLACK)],
    [(disc(8, 8, 7.3), PURPLE), (stroke([(4, 8), (12, 8)], 2.2), WHITE), (stroke([(8, 4), (8, 12)], 2.2), WHITE)],
]


def render(layers):
    pixels = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px, py = x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES
                    colour = None
                    for inside, c in layers:
                        if inside(px, py):
                            colour = c
                    if colour is not None:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            n = SAMPLES * SAMPLES
            row.append((round(r / a) if a else 0, round(g / a) if a else 0, round(b / a) if a else 0,
                        round(255 * a / n)))
        pixels.append(row)
    return pixels


def png(pixels):
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    folder = os.path.dirname(os.path.abspath(__file__))
    for number, layers in enumerate(ICONS, start=1):
        with open(os.path.join(folder, "drawicon%02d.png" % number), "wb") as out:
            out.write(png(render(layers)))
