#!/usr/bin/env python3
"""Preview sheets for checking the artwork by eye.

    python3 tools/art/preview.py contact ZOOM OUT.png [NAME...]
                                         every (or the named) image(s) on a sheet
    python3 tools/art/preview.py puzzle OUT.png           rough puzzle screen
    python3 tools/art/preview.py puzzle-wrong OUT.png     ... with the wrong bar
    python3 tools/art/preview.py levels OUT.png [SCROLL]  rough level list
    python3 tools/art/preview.py title OUT.png            rough title menu

The sheets are SVGs that embed the rendered PNGs from images/ (run
tools/make-images first) and are rendered with rsvg-convert.  Sample texts
are set in a bold sans the way the game draws them; the positions are
approximate, good enough to judge contrast and fit.
"""

import base64
import os
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
IMG = os.path.join(ROOT, "images")
GREY = "#5A5A5A"


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def href(name, zoom=1):
    suffix = {1: "", 2: "@2x", 4: "@4x"}[zoom]
    with open(os.path.join(IMG, name + suffix + ".png"), "rb") as f:
        return "data:image/png;base64," + base64.b64encode(f.read()).decode()


def logical(name):
    w, h = png_size(os.path.join(IMG, name + ".png"))
    return w, h


def img(name, cx, cy, scale=1.0, zoom=4):
    """Place an image centred on (cx, cy) the way the game does."""
    w, h = logical(name)
    w, h = w * scale, h * scale
    return ('<image x="%g" y="%g" width="%g" height="%g" '
            'preserveAspectRatio="none" href="%s"/>'
            % (cx - w / 2, cy - h / 2, w, h, href(name, zoom)))


def text(x, y, s, size, fill, anchor="middle", face="Liberation Sans, Lato",
         weight="bold"):
    return ('<text x="%g" y="%g" font-family="%s" font-weight="%s" '
            'font-size="%g" fill="%s" text-anchor="%s">%s</text>'
            % (x, y + size * 0.36, face, weight, size, fill, anchor, s))


def render(svg_text, out, zoom=1):
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(svg_text)
        tmp = f.name
    try:
        subprocess.run(["rsvg-convert", "-z", str(zoom), "-o", out, tmp],
                       check=True)
    finally:
        os.unlink(tmp)


def sheet(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g">'
            '\n%s\n</svg>\n' % (w, h, "\n".join(body)))


def contact(zoom, out, only=()):
    names = sorted(n[:-4] for n in os.listdir(IMG)
                   if n.endswith(".png") and "@" not in n)
    names = [n for n in names if n not in ("background", "level_scrollmask")]
    names += ["background", "level_scrollmask"]
    if only:
        names = [n for n in names if n in only]
    width = min(1000, 10 + sum(max(logical(n)[0], len(n) * 5) + 14
                               for n in names))
    body, x, y, row_h = [], 10, 10, 0
    for n in names:
        w, h = logical(n)
        if n.startswith("level_meter") and w == 1:
            w = 40     # show the slice stretched, as the game does
        if x + w + 10 > width:
            x, y, row_h = 10, y + row_h + 26, 0
        body.append('<rect x="%g" y="%g" width="%g" height="%g" fill="#EBD3AE"/>'
                    % (x - 2, y - 2, w + 4, png_size(os.path.join(IMG, n + ".png"))[1] + 4))
        _, hh = logical(n)
        body.append('<image x="%g" y="%g" width="%g" height="%g" '
                    'preserveAspectRatio="none" href="%s"/>'
                    % (x, y, w, hh, href(n, 4)))
        body.append(text(x, y + hh + 10, n, 9, "#333333", anchor="start",
                         weight="normal"))
        x += max(w, len(n) * 5) + 14
        row_h = max(row_h, hh)
    total_h = y + row_h + 30
    body.insert(0, '<rect width="%g" height="%g" fill="#FFFFFF"/>'
                % (width, total_h))
    render(sheet(width, total_h, body), out, zoom)


def puzzle(out, wrong=False):
    b = [img("background", 160, 240, zoom=2)]
    b.append(img("backarrow", 24, 22))
    b.append(img("coin", 262, 22))
    b.append(text(300, 22, "250", 16, GREY))
    b.append(text(160, 62, "LEVEL 4  ·  7/40", 14, GREY))
    b.append(img("game_hintbg", 160, 144))
    for i, word in enumerate(("SPICY", "COLD", "DOG", "FIRE")):
        b.append(text(160, 144 - 61.5 + 41 * i, word, 24, "#FFFFFF"))
    for i in range(3):
        b.append(img("game_answertilebg", 160 + (i - 1) * 41, 276))
    b.append(img("game_lettertile", 160 - 41, 276, scale=0.74))
    b.append(text(160 - 41, 276, "H", 19, "#FFFFFF"))
    if wrong:
        b.append(img("game_wrong", 160, 276, scale=320 / 438.0))
    for j, letters in enumerate(("OTMAEK", "LPWRSN")):
        for i, ch in enumerate(letters):
            x = 160 + (i - 2.5) * 49
            b.append(img("game_lettertile", x, 331 + 45 * j))
            b.append(text(x, 331 + 45 * j - 2, ch, 24, "#FFFFFF"))
    for i, n in enumerate(("game_reorder", "game_remove", "game_reveal",
                           "game_solve")):
        x = 160 + (i - 1.5) * 66
        b.append(img(n, x, 437))
        if i:
            b.append(img("coin", x + 22, 455, scale=0.5))
            b.append(text(x + 8, 456, ("60", "80", "200")[i - 1], 10, GREY))
    render(sheet(320, 480, b), out, 2)


def levels(out, scroll=20):
    b = [img("background", 160, 240, zoom=2)]
    rows = [("level", "LEVEL 1", "1250", "40/40", 1.0),
            ("level", "LEVEL 2", "830", "31/40", 0.75),
            ("level", "LEVEL 3", "120", "6/40", 0.15),
            ("lock", "LEVEL 4", None, None, 0),
            ("theme", "ANIMALS", "300", "12/40", 0.3),
            ("themelock", "FOOD &amp; DRINK", None, None, 0)]
    list_body = []
    for i, (kind, title, score, count, frac) in enumerate(rows):
        cy = 112 + i * 112 - 30
        if kind in ("level", "theme"):
            list_body.append(img(kind + "_openbutton", 160, cy))
            list_body.append(text(160, cy - 28, title, 20, "#FFFFFF"))
            list_body.append(text(60, cy + 10, "SCORE", 11, "#FFFFFF"))
            list_body.append(text(60, cy + 28, score, 17, "#FFFFFF"))
            list_body.append(text(230, cy + 10, count, 13, "#FFFFFF"))
            list_body.append(img("level_meterbg", 230, cy + 28))
            bar = "level_metergreen" if frac >= 0.5 else "level_meterred"
            wbar = 103 * frac
            list_body.append('<image x="%g" y="%g" width="%g" height="9" '
                             'preserveAspectRatio="none" href="%s"/>'
                             % (230 - 51.5, cy + 28 - 4.5, wbar, href(bar, 4)))
            list_body.append(img("level_meteroutline", 230, cy + 28))
        elif kind == "lock":
            list_body.append(img("level_lockbutton", 160, cy))
            list_body.append(text(160, cy - 28, title, 20, "#FFFFFF"))
            list_body.append(text(150, cy + 32, "GET 30 CORRECT  OR  500",
                                  11, "#FFFFFF"))
            list_body.append(img("coin", 232, cy + 32, scale=0.45))
        else:
            list_body.append(img("level_themelockbutton", 160, cy))
            list_body.append(text(160, cy - 8, title, 20, "#FFFFFF"))
            list_body.append(text(150, cy + 32, "1000", 14, "#FFFFFF"))
            list_body.append(img("coin", 180, cy + 32, scale=0.5))
    list_body.append(img("level_comingsoon", 160, 82 + 6 * 112))
    # the list scrolls under the mask; show it masked as the game would
    b.append('<mask id="m" maskUnits="userSpaceOnUse" x="0" y="0" width="320" '
             'height="480">%s</mask>' % img("level_scrollmask", 160, 240))
    b.append('<g mask="url(#m)"><g transform="translate(0,%g)">%s</g></g>'
             % (-scroll, "\n".join(list_body)))
    b.append(img("backarrow", 24, 22))
    b.append(img("coin", 262, 22))
    b.append(text(300, 22, "250", 16, GREY))
    b.append(img("theme_goto", 160, 458))
    render(sheet(320, 480, b), out, 2)


def title(out):
    b = [img("background", 160, 240, zoom=2)]
    b.append(img("main_title", 95, 120))
    b.append(img("main_icon_reveal", 225, 120))
    b.append(img("main_icon_remove", 95, 245))
    b.append(img("main_icon_solve", 225, 245))
    for i in range(5):
        b.append(img("main_titleletter%d" % (i + 1), 40 + i * 60, 185))
    b.append(img("main_glint", 120, 100))
    b.append(img("main_play", 90, 350))
    b.append(img("main_moregames", 230, 350))
    for i, n in enumerate(("main_help", "main_options", "main_soundon",
                           "main_gamecenter")):
        b.append(img(n, 55 + i * 70, 430))
    b.append(img("main_freecoins", 270, 45, scale=0.6))
    render(sheet(320, 480, b), out, 2)


def main(argv):
    if not argv:
        print(__doc__)
        return 2
    kind = argv[0]
    if kind == "contact":
        contact(int(argv[1]), argv[2], set(argv[3:]))
    elif kind == "puzzle":
        puzzle(argv[1])
    elif kind == "puzzle-wrong":
        puzzle(argv[1], wrong=True)
    elif kind == "levels":
        levels(argv[1], float(argv[2]) if len(argv) > 2 else 20)
    elif kind == "title":
        title(argv[1])
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
