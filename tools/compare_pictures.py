#!/usr/bin/env python3
"""How far two screenshots of the same size are apart: the mean absolute difference of their
colour channels (over 255) and the share of pixels where some channel differs by more than a
threshold. Reads 8-bit RGB or RGBA PNGs without any package beyond Python's own.

    python3 tools/compare_pictures.py before.png after.png [--threshold 24] [--diff out.ppm]
"""
import argparse
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    pos, idat, width, height, channels = 8, bytearray(), 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                sys.exit(f"{path}: only 8-bit RGB or RGBA without interlacing is read")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(bytes(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(row)
        previous = row
    return width, height, channels, rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--threshold", type=int, default=24)
    parser.add_argument("--diff", help="write a PPM that is white where pixels differ over it")
    args = parser.parse_args()
    w, h, ca, a = read_png(args.before)
    w2, h2, cb, b = read_png(args.after)
    if (w, h) != (w2, h2):
        sys.exit(f"sizes differ: {w}x{h} and {w2}x{h2}")
    total, over = 0, 0
    mask = bytearray()
    for y in range(h):
        ra, rb = a[y], b[y]
        for x in range(w):
            d = max(abs(ra[x * ca + k] - rb[x * cb + k]) for k in range(3))
            total += sum(abs(ra[x * ca + k] - rb[x * cb + k]) for k in range(3))
            big = d > args.threshold
            over += big
            mask += b"\xff\xff\xff" if big else b"\x00\x00\x00"
    if args.diff:
        with open(args.diff, "wb") as f:
            f.write(f"P6 {w} {h} 255\n".encode() + bytes(mask))
    print(f"mean_abs_difference={total / (w * h * 3) / 255:.5f} "
          f"pixels_over_{args.threshold}={100.0 * over / (w * h):.3f}%")


if __name__ == "__main__":
    main()
