#!/usr/bin/env python3
"""Draws docs/levels.png from the level validator's table: the best player's reward and run time
per map, with the special maps the level table names (content/levels/levels.json) marked.
Needs only Python's standard library (the PNG is written with zlib), so it runs wherever the
validator does.

    build/quiverfall --validate-levels > /tmp/levels.txt
    python3 tools/plot_levels.py /tmp/levels.txt            # writes docs/levels.png
    python3 tools/plot_levels.py /tmp/levels.txt out.png
"""
import json
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "docs", "levels.png"))
TABLE = os.path.normpath(os.path.join(HERE, "..", "content", "levels", "levels.json"))

W, H = 960, 640
BEST = (30, 110, 220)
WORST = (220, 70, 50)
SPECIAL = (255, 214, 150)
GRID = (225, 225, 225)
INK = (40, 40, 40)

# 3x5 glyphs, rows top to bottom, 3 bits each.
FONT = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111", "3": "111001111001111",
    "4": "101101111001001", "5": "111100111001111", "6": "111100111101111", "7": "111001010010010",
    "8": "111101111101111", "9": "111101111001111", " ": "000000000000000", "-": "000000111000000",
    "A": "010101111101101", "B": "110101110101110", "D": "110101101101110", "E": "111100110100111",
    "G": "111100101101111", "L": "100100100100111", "M": "101111111101101", "O": "111101101101111",
    "P": "111101111100100", "R": "110101110101101", "S": "111100111001111", "T": "111010010010010",
    "W": "101101111111101", "C": "111100100100111", "N": "110101101101101", "H": "101101111101101",
    "U": "101101101101111", "K": "101101110101101", "F": "111100110100100", "V": "101101101101010",
    "Y": "101101010010010", "(": "010100100100010", ")": "010001001001010", ",": "000000000010100", "I": "111010010010111",
}


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray([255] * (w * h * 3))

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 3
            self.px[i:i + 3] = bytes(c)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.dot(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=2):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for s in range(steps + 1):
            x = round(x0 + (x1 - x0) * s / steps)
            y = round(y0 + (y1 - y0) * s / steps)
            self.rect(x - width // 2, y - width // 2, x + (width + 1) // 2, y + (width + 1) // 2, c)

    def text(self, x, y, s, c=INK, scale=2):
        for ch in s.upper():
            glyph = FONT.get(ch, FONT[" "])
            for row in range(5):
                for col in range(3):
                    if glyph[row * 3 + col] == "1":
                        self.rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, c)
            x += 4 * scale

    def png(self, path):
        raw = b"".join(b"\x00" + bytes(self.px[y * self.w * 3:(y + 1) * self.w * 3]) for y in range(self.h))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def read_table(path):
    """Rows of the validator's Markdown table: map -> the named columns."""
    with open(path, encoding="utf-8") as f:
        lines = [l.strip() for l in f if l.strip().startswith("|")]
    header = [c.strip() for c in lines[0].strip("|").split("|")]
    rows = []
    for line in lines[2:]:
        cells = [c.strip() for c in line.strip("|").split("|")]
        if len(cells) != len(header):
            sys.exit("plot_levels: a broken map in the table: %s" % line)
        rows.append(dict(zip(header, cells)))
    return rows


def specials():
    """Map index -> the special kind the level table names."""
    with open(TABLE, encoding="utf-8") as f:
        levels = json.load(f)["levels"]
    return {level["map"]: level["special"] for level in levels if level.get("special")}


def panel(cv, top, bottom, title, rows, keys, marked=(), left=70, right=W - 20):
    values = [int(float(r[k])) for r in rows for k, _ in keys]
    high = max(values + [1])
    step = 10 ** max(0, len(str(high)) - 1)
    high = (high // step + 1) * step
    cv.text(left, top - 22, title, scale=3)
    for i in range(5):
        v = high * i // 4
        y = bottom - (bottom - top) * i // 4
        cv.line(left, y, right, y, GRID, 1)
        cv.text(8, y - 5, str(v))
    n = len(rows)
    xs = [left + (right - left) * i // max(1, n - 1) for i in range(n)]
    for i in marked:
        if i < n:
            cv.rect(xs[i] - 4, top, xs[i] + 5, bottom, SPECIAL)
    for i, x in enumerate(xs):
        if i % 10 == 0:
            cv.line(x, top, x, bottom, GRID, 1)
            cv.text(x - 4, bottom + 8, str(i))
    for key, colour in keys:
        pts = [(x, bottom - round((bottom - top) * float(r[key]) / high)) for x, r in zip(xs, rows)]
        for a, b in zip(pts, pts[1:]):
            cv.line(a[0], a[1], b[0], b[1], colour, 3)
        for x, y in pts:
            cv.rect(x - 2, y - 2, x + 3, y + 3, colour)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    rows = read_table(sys.argv[1])
    out = sys.argv[2] if len(sys.argv) > 2 else OUT
    marked = sorted(specials())
    cv = Canvas(W, H)
    panel(cv, 60, 280, "REWARD PER MAP", rows, [("best reward", BEST)], marked)
    panel(cv, 370, 590, "SECONDS PER RUN", rows, [("seconds", WORST)], marked)
    cv.rect(W - 380, 14, W - 360, 26, BEST)
    cv.text(W - 352, 14, "REWARD")
    cv.rect(W - 270, 14, W - 250, 26, WORST)
    cv.text(W - 242, 14, "SECONDS")
    cv.rect(W - 150, 14, W - 130, 26, SPECIAL)
    cv.text(W - 122, 14, "SPECIAL")
    cv.text(W // 2 - 20, H - 24, "MAP")
    cv.png(out)
    print("plot_levels: wrote %s (%d maps)" % (out, len(rows)))


if __name__ == "__main__":
    main()
