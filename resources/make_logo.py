#!/usr/bin/env python3
"""Draws orvane_logo.png, the panel logo: a disc emblem and the words
ORVANE PLAYER in round-capped monoline capitals, on a transparent ground.

Run from anywhere: python3 make_logo.py  (standard library only).
The picture is 3346 x 365 with alpha; the panel draws it scaled down.
"""
import math
import os
import struct
import zlib

WIDTH, HEIGHT = 3346, 365
CAP_TOP, BASELINE = 62, 302          # letters 240 pixels high, centred
LIGHT = (0xEC, 0xEC, 0xEA)           # panel caption white
ACCENT = (0xFF, 0x4A, 0x2D)          # LED red
HEAVY, LIGHTWEIGHT = 44, 30          # stroke widths of the two words
LETTER_GAP, WORD_GAP = 44, 150


class Layer:
    """Coverage (0..1) of one colour, built from anti-aliased round-capped strokes."""

    def __init__(self, colour):
        self.colour = colour
        self.alpha = [bytearray(WIDTH) for _ in range(HEIGHT)]

    def _cover(self, x0, y0, x1, y1, distance, half):
        for y in range(max(0, int(y0)), min(HEIGHT, int(y1) + 2)):
            row = self.alpha[y]
            for x in range(max(0, int(x0)), min(WIDTH, int(x1) + 2)):
                a = half - distance(x + 0.5, y + 0.5) + 0.5
                if a > 0:
                    v = 255 if a >= 1 else int(a * 255 + 0.5)
                    if v > row[x]:
                        row[x] = v

    def line(self, ax, ay, bx, by, width):
        half = width / 2
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy or 1e-9

        def distance(px, py):
            t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
            return math.hypot(px - ax - t * dx, py - ay - t * dy)

        self._cover(min(ax, bx) - half, min(ay, by) - half, max(ax, bx) + half, max(ay, by) + half, distance, half)

    def arc(self, cx, cy, radius, start, end, width):
        """Arc of a circle from start to end degrees (0 = right, clockwise, y down)."""
        half = width / 2
        a0, a1 = math.radians(start), math.radians(end)
        ends = [(cx + radius * math.cos(a), cy + radius * math.sin(a)) for a in (a0, a1)]

        def distance(px, py):
            a = math.atan2(py - cy, px - cx)
            while a < a0:
                a += 2 * math.pi
            if a <= a1:
                return abs(math.hypot(px - cx, py - cy) - radius)
            return min(math.hypot(px - ex, py - ey) for ex, ey in ends)

        self._cover(cx - radius - half, cy - radius - half, cx + radius + half, cy + radius + half, distance, half)

    def ring(self, cx, cy, radius, width):
        self.arc(cx, cy, radius, -180, 180, width)


# Letters: (width, strokes) with strokes drawn in a box whose left edge is x.
def letter_o(layer, x, w, s):
    r = w / 2 - s / 2
    cx = x + w / 2
    top, bottom = CAP_TOP + s / 2 + r, BASELINE - s / 2 - r
    layer.arc(cx, top, r, 180, 360, s)
    layer.arc(cx, bottom, r, 0, 180, s)
    layer.line(cx - r, top, cx - r, bottom, s)
    layer.line(cx + r, top, cx + r, bottom, s)


def bowl(layer, x, w, s):
    """The closed upper bowl of P and R; returns the y of its lower stroke."""
    left, top = x + s / 2, CAP_TOP + s / 2
    middle = (CAP_TOP + BASELINE) / 2 + s / 4
    r = (middle - top) / 2
    layer.line(left, top, x + w - s / 2 - r, top, s)
    layer.line(left, middle, x + w - s / 2 - r, middle, s)
    layer.arc(x + w - s / 2 - r, top + r, r, -90, 90, s)
    return middle


def stem(layer, x, s):
    layer.line(x + s / 2, CAP_TOP + s / 2, x + s / 2, BASELINE - s / 2, s)


def letter_r(layer, x, w, s):
    stem(layer, x, s)
    middle = bowl(layer, x, w, s)
    layer.line(x + w * 0.45, middle, x + w - s / 2, BASELINE - s / 2, s)


def letter_p(layer, x, w, s):
    stem(layer, x, s)
    bowl(layer, x, w, s)


def letter_v(layer, x, w, s):
    layer.line(x + s / 2, CAP_TOP + s / 2, x + w / 2, BASELINE - s / 2, s)
    layer.line(x + w - s / 2, CAP_TOP + s / 2, x + w / 2, BASELINE - s / 2, s)


def letter_a(layer, x, w, s):
    apex = (x + w / 2, CAP_TOP + s / 2)
    layer.line(x + s / 2, BASELINE - s / 2, *apex, s)
    layer.line(x + w - s / 2, BASELINE - s / 2, *apex, s)
    bar = BASELINE - (BASELINE - CAP_TOP) * 0.3
    inset = (BASELINE - s / 2 - bar) / (BASELINE - CAP_TOP - s) * (w / 2 - s / 2)
    layer.line(x + s / 2 + inset, bar, x + w - s / 2 - inset, bar, s)


def letter_n(layer, x, w, s):
    stem(layer, x, s)
    stem(layer, x + w - s, s)
    layer.line(x + s / 2, CAP_TOP + s / 2, x + w - s / 2, BASELINE - s / 2, s)


def letter_e(layer, x, w, s):
    stem(layer, x, s)
    middle = (CAP_TOP + BASELINE) / 2
    layer.line(x + s / 2, CAP_TOP + s / 2, x + w - s / 2, CAP_TOP + s / 2, s)
    layer.line(x + s / 2, middle, x + w * 0.8 - s / 2, middle, s)
    layer.line(x + s / 2, BASELINE - s / 2, x + w - s / 2, BASELINE - s / 2, s)


def letter_l(layer, x, w, s):
    stem(layer, x, s)
    layer.line(x + s / 2, BASELINE - s / 2, x + w - s / 2, BASELINE - s / 2, s)


def letter_y(layer, x, w, s):
    fork = (x + w / 2, (CAP_TOP + BASELINE) / 2 + s / 2)
    layer.line(x + s / 2, CAP_TOP + s / 2, *fork, s)
    layer.line(x + w - s / 2, CAP_TOP + s / 2, *fork, s)
    layer.line(*fork, fork[0], BASELINE - s / 2, s)


LETTERS = {
    'O': (200, letter_o), 'R': (176, letter_r), 'V': (196, letter_v), 'A': (200, letter_a),
    'N': (180, letter_n), 'E': (150, letter_e), 'P': (170, letter_p), 'L': (145, letter_l),
    'Y': (196, letter_y),
}


def emblem(layer, x):
    """A disc: an outer ring, a filled hub and an index hole; returns its width."""
    size = BASELINE - CAP_TOP
    cx, cy, r = x + size / 2, (CAP_TOP + BASELINE) / 2, size / 2 - HEAVY / 2
    layer.ring(cx, cy, r, HEAVY)
    layer.ring(cx, cy, r * 0.2, r * 0.4)
    hole = r * 0.62 / math.sqrt(2)
    layer.ring(cx + hole, cy - hole, r * 0.05, r * 0.1)
    return size


def word(layer, x, text, stroke):
    for i, ch in enumerate(text):
        w, draw = LETTERS[ch]
        draw(layer, x, w, stroke)
        x += w + (LETTER_GAP if i + 1 < len(text) else 0)
    return x


def measure(text):
    return sum(LETTERS[ch][0] for ch in text) + LETTER_GAP * (len(text) - 1)


def png(layers):
    raw = bytearray()
    for y in range(HEIGHT):
        raw.append(0)  # no filter
        for x in range(WIDTH):
            pixel = (0, 0, 0, 0)
            for layer in layers:
                a = layer.alpha[y][x]
                if a:
                    pixel = layer.colour + (a,)
            raw.extend(pixel)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack('>IIBBBBB', WIDTH, HEIGHT, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw), 9))
            + chunk(b'IEND', b''))


def main():
    light, accent = Layer(LIGHT), Layer(ACCENT)
    emblem_size = BASELINE - CAP_TOP
    total = emblem_size + WORD_GAP + measure('ORVANE') + WORD_GAP + measure('PLAYER')
    x = (WIDTH - total) // 2
    x += emblem(accent, x) + WORD_GAP
    x = word(light, x, 'ORVANE', HEAVY) + WORD_GAP
    word(accent, x, 'PLAYER', LIGHTWEIGHT)

    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'orvane_logo.png')
    with open(out, 'wb') as f:
        f.write(png([light, accent]))


if __name__ == '__main__':
    main()
