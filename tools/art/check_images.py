#!/usr/bin/env python3
"""Check that every SVG in art/images/ has its PNGs at exact pixel sizes.

images/NAME.png must be the SVG's width x height, NAME@2x.png and
NAME@4x.png exactly twice and four times that; the icon renders must be
square at their stated sizes; images that fill the screen or act as a
mask must be fully opaque.  Prints one line per problem and exits 1 if
there is any.
"""

import os
import re
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
ICON_SIZES = (64, 128, 256, 512)
OPAQUE = ("background", "level_scrollmask")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ValueError("not a PNG")
    return struct.unpack(">II", head[16:24])


def min_alpha(path):
    """Smallest alpha value in an 8-bit RGBA PNG (255 for RGB/grey)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, ihdr = 8, [], None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + n
    w, h, depth, ctype, _, _, interlace = ihdr
    if ctype != 6:
        return 255
    if depth != 8 or interlace:
        raise ValueError("only 8-bit non-interlaced RGBA is checked")
    raw = zlib.decompress(b"".join(idat))
    bpp, stride = 4, w * 4
    prev = bytearray(stride)
    lowest = 255
    for y in range(h):
        ft = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ft == 1:
                row[i] = (row[i] + a) & 255
            elif ft == 2:
                row[i] = (row[i] + b) & 255
            elif ft == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif ft == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                row[i] = (row[i] + pr) & 255
        lowest = min(lowest, min(row[3::4]))
        prev = row
    return lowest


def svg_size(path):
    with open(path, encoding="utf-8") as f:
        text = f.read(4000)
    m = re.search(r"<svg\b[^>]*>", text, re.S)
    if not m:
        raise ValueError("no <svg> element")
    tag = m.group(0)
    w = re.search(r'\swidth="([0-9.]+)"', tag)
    h = re.search(r'\sheight="([0-9.]+)"', tag)
    if not (w and h):
        raise ValueError("<svg> lacks plain width/height")
    return float(w.group(1)), float(h.group(1))


def expect(problems, path, want):
    if not os.path.exists(path):
        problems.append("missing %s" % os.path.relpath(path, ROOT))
        return
    try:
        got = png_size(path)
    except ValueError as e:
        problems.append("%s: %s" % (os.path.relpath(path, ROOT), e))
        return
    if got != want:
        problems.append("%s: %dx%d, want %dx%d" % (
            os.path.relpath(path, ROOT), got[0], got[1], want[0], want[1]))


def main():
    problems = []
    src = os.path.join(ROOT, "art", "images")
    names = sorted(n[:-4] for n in os.listdir(src) if n.endswith(".svg"))
    for name in names:
        w, h = svg_size(os.path.join(src, name + ".svg"))
        if w != int(w) or h != int(h):
            problems.append("%s.svg: size %gx%g is not whole units" % (name, w, h))
            continue
        for zoom, suffix in ((1, ""), (2, "@2x"), (4, "@4x")):
            expect(problems, os.path.join(ROOT, "images", name + suffix + ".png"),
                   (int(w) * zoom, int(h) * zoom))
    for name in OPAQUE:
        png = os.path.join(ROOT, "images", name + ".png")
        if os.path.exists(png) and min_alpha(png) != 255:
            problems.append("images/%s.png: not fully opaque" % name)
    for size in ICON_SIZES:
        expect(problems, os.path.join(ROOT, "images", "icon",
                                      "tessary-%d.png" % size), (size, size))
    for p in problems:
        print(p)
    print("%d images checked, %d problem(s)" % (len(names), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
