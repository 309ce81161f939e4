#!/usr/bin/env python3
"""Write Tessary's SVG artwork (art/images/*.svg, art/icon/tessary.svg).

Each image is one function below, registered with @image(name, w, h).
The logical size is the 1x pixel size; tools/make-images renders the
SVGs at 1x, 2x and 4x.  Run from anywhere:

    python3 tools/art/build_svgs.py            # write every SVG
    python3 tools/art/build_svgs.py coin star  # only the named ones
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import icons  # noqa: E402
from style import (Svg, c, circle, fmt, label,  # noqa: E402
                   path, polygon, raised_circle, raised_rect, raised_text,
                   recessed_rect, rrect, sparkle_path, star_points)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))

IMAGES = {}


def image(name, w, h, title, folder="art/images"):
    def register(fn):
        IMAGES[name] = (fn, w, h, title, folder)
        return fn
    return register


# ---------------------------------------------------------------- shared

def stripes(svg, x, y, w, h, r, gid):
    """Faint diagonal hatching clipped to a face: the 'locked' texture."""
    clip = "clip-" + gid
    svg.add_def(clip, '<clipPath id="%s">\n  %s\n</clipPath>'
                % (clip, rrect(x, y, w, h, r)))
    svg.add_def("hatch", (
        '<pattern id="hatch" width="14" height="14" '
        'patternUnits="userSpaceOnUse" patternTransform="rotate(45)">\n'
        '  <rect x="0" y="0" width="6" height="14" fill="#FFFFFF" '
        'opacity="0.07"/>\n'
        '</pattern>'))
    return svg.group(gid, rrect(x, y, w, h, r, fill="url(#hatch)"),
                     clip_path="url(#%s)" % clip)


def hint_icon_colours(family):
    """White icon, family-edge shade, and the face colour for cut-outs."""
    return c("white"), c(family), c(family + "_edge")


def hint_button(svg, family, icon):
    svg.add(raised_rect(svg, 3, 2, 50, 50, family, r=11, lip=4,
                        gid="button"))
    ink, gap, shade = hint_icon_colours(family)
    svg.add(svg.group("symbol", icons.emboss(icon, 28, 26.5, 33, ink, gap,
                                             shade, depth=1.6)))


def big_icon_tile(svg, family, icon, row):
    """row is 'top' or 'bottom': the title letters cross the middle of the
    2x2 cluster, so the symbol sits away from that edge of the tile."""
    svg.add(raised_rect(svg, 5, 4, 128, 122, family, r=26, lip=6,
                        gid="tile", blur=2.2))
    ink, gap, shade = hint_icon_colours(family)
    cy = 55 if row == "top" else 75
    svg.add(svg.group("symbol", icons.emboss(icon, 69, cy, 72, ink, gap,
                                             shade, depth=3)))


def round_button(svg, icon, size=62):
    """Ivory disc with a carved ink icon: the family of small utility
    buttons (help, options, sound, leaderboard, back)."""
    r = size * 0.435
    cx, cy = size / 2, size / 2 - size * 0.035
    svg.add(raised_circle(svg, cx, cy, r, "ivory", lip=size * 0.05,
                          gid="button",
                          ring=(c("ivory_edge"), max(1.2, size * 0.03))))
    svg.add(svg.group("symbol", icons.emboss(
        icon, cx, cy, r * 1.12, c("ink"), c("ivory"), c("white"),
        depth=max(1.0, size * 0.02))))


def logo_letter(svg, cx, cy, s, size):
    """Title letters: terracotta on ivory, with a darker lip under them."""
    d = max(1.5, size * 0.05)
    return "\n".join([
        label(cx, cy + d, s, size, c("terracotta_edge")),
        label(cx, cy, s, size, c("terracotta"))])


def wide_button(svg, w, h, family, caption=None, size=None):
    lip = 4 if h >= 40 else 3
    svg.add(raised_rect(svg, 3, 2, w - 6, h - lip - 5, family,
                        r=min(16, (h - lip - 5) * 0.36), lip=lip,
                        gid="button"))
    if caption:
        face_cy = 2 + (h - lip - 5) / 2
        svg.add(svg.group("caption", raised_text(svg, w / 2, face_cy, caption,
                                                 size, family)))


def coin_art(svg, cx, cy, r, gid="coin"):
    """A gold coin with a star stamped in it."""
    lip = max(1.2, r * 0.13)
    parts = [raised_circle(svg, cx, cy, r, "gold", lip=lip,
                           blur=max(0.6, r * 0.07), gid=gid + "-disc"),
             circle(cx, cy, r * 0.72, fill="none", stroke=c("gold_edge"),
                    stroke_width=max(0.8, r * 0.08), opacity=0.55),
             polygon(star_points(cx, cy + r * 0.05, r * 0.46, r * 0.2),
                     fill=c("gold_edge"), stroke=c("gold_edge"),
                     stroke_width=r * 0.06, stroke_linejoin="round"),
             polygon(star_points(cx, cy - r * 0.02, r * 0.44, r * 0.19),
                     fill=c("gold_hi"), stroke=c("gold_hi"),
                     stroke_width=r * 0.05, stroke_linejoin="round")]
    return svg.group(gid, *parts)


def coin_side(svg, cx, cy, rx, ry, thick):
    """A coin lying flat, seen from the side: for coin piles."""
    return "\n".join([
        path("M%s,%s L%s,%s A%s,%s 0 0 0 %s,%s L%s,%s Z" % tuple(
            fmt(v) for v in (cx - rx, cy, cx - rx, cy + thick, rx, ry,
                             cx + rx, cy + thick, cx + rx, cy)),
            fill=c("gold_edge")),
        '<ellipse %s/>' % " ".join('%s="%s"' % kv for kv in (
            ("cx", fmt(cx)), ("cy", fmt(cy + thick)), ("rx", fmt(rx)),
            ("ry", fmt(ry)), ("fill", c("gold_edge")))),
        '<ellipse %s/>' % " ".join('%s="%s"' % kv for kv in (
            ("cx", fmt(cx)), ("cy", fmt(cy)), ("rx", fmt(rx)),
            ("ry", fmt(ry)), ("fill", svg.gradient("gold")))),
        '<ellipse %s/>' % " ".join('%s="%s"' % kv for kv in (
            ("cx", fmt(cx)), ("cy", fmt(cy)), ("rx", fmt(rx * 0.68)),
            ("ry", fmt(ry * 0.62)), ("fill", "none"),
            ("stroke", c("gold_edge")), ("stroke-width", "1"),
            ("opacity", "0.5"))),
    ])


# ---------------------------------------------------------------- screens

@image("background", 438, 584, "Backdrop behind every screen.")
def background(svg):
    svg.add_def("table-tiles", (
        '<pattern id="table-tiles" width="48" height="48" '
        'patternUnits="userSpaceOnUse" x="3" y="8">\n'
        '  <rect x="4" y="4" width="40" height="40" rx="8" fill="%s" '
        'opacity="0.16"/>\n'
        '  <rect x="4" y="4" width="40" height="40" rx="8" fill="none" '
        'stroke="#FFFFFF" stroke-width="1.5" opacity="0.22"/>\n'
        '</pattern>' % c("bg_tile")))
    svg.add(svg.group(
        "backdrop",
        rrect(0, 0, 438, 584, 0, fill=svg.vgradient("backdrop-tone", [
            (0, c("bg_top")), (1, c("bg_bottom"))])),
        rrect(0, 0, 438, 584, 0, fill="url(#table-tiles)"),
        rrect(0, 0, 438, 584, 0, fill=svg.rgradient("backdrop-light", [
            (0, "#FFFFFF", 0.45), (0.6, "#FFFFFF", 0.12),
            (1, "#FFFFFF", 0)], cx=0.5, cy=0.38, r=0.62)),
        rrect(0, 0, 438, 584, 0, fill=svg.rgradient("backdrop-vignette", [
            (0.55, c("shadow"), 0), (1, c("shadow"), 0.10)],
            cx=0.5, cy=0.5, r=0.75))))


@image("backarrow", 42, 42, "Back button, top left of most screens.")
def backarrow(svg):
    round_button(svg, icons.back_arrow, size=42)


@image("coin", 32, 32, "Coin shown next to coin counts.")
def coin(svg):
    svg.add(coin_art(svg, 16, 15, 13.5))


# ---------------------------------------------------------------- puzzle

@image("game_hintbg", 282, 203, "Clue panel; four white clue words go on it.")
def game_hintbg(svg):
    svg.add(raised_rect(svg, 2, 1, 278, 194, "ivory", r=18, lip=5,
                        gid="frame", blur=1.6))
    board = svg.vgradient("board-tone", [(0, "#134F55"), (1, c("teal"))])
    svg.add(svg.group(
        "board",
        rrect(11, 11, 260, 175, 11, fill=c("ivory_edge")),
        rrect(12, 12, 258, 173, 10, fill=board),
        # soft inner shade along the top, so the board sits inside the frame
        rrect(12, 12, 258, 22, 10, fill=svg.vgradient("board-shade", [
            (0, c("shadow"), 0.35), (1, c("shadow"), 0)])),
        rrect(12.5, 12.5, 257, 172, 9.5, fill="none", stroke="#FFFFFF",
              stroke_opacity=0.08, stroke_width=1)))
    # four tiny corner studs holding the board
    studs = [circle(x, y, 2.2, fill=c("ivory_edge"), opacity=0.8)
             for x, y in ((7, 6.5), (275, 6.5), (7, 189), (275, 189))]
    svg.add(svg.group("studs", *studs))


@image("game_answertilebg", 38, 38, "An empty answer slot.")
def game_answertilebg(svg):
    svg.add(recessed_rect(svg, 1.5, 1.5, 35, 35, 8, c("slot"),
                          c("slot_deep")))


@image("game_lettertile", 46, 46,
       "Letter tile; the game draws a white letter on it.")
def game_lettertile(svg):
    svg.add(raised_rect(svg, 2, 1, 42, 39, "terracotta", r=9, lip=3.5,
                        gid="tile", blur=1.1))


@image("game_wrong", 438, 46, "Red bar that blinks over a wrong answer.")
def game_wrong(svg):
    fade = [(0, c("wrong"), 0), (0.07, c("wrong"), 0.62),
            (0.93, c("wrong"), 0.62), (1, c("wrong"), 0)]
    edge = [(0, "#FFFFFF", 0), (0.1, "#FFFFFF", 0.5),
            (0.9, "#FFFFFF", 0.5), (1, "#FFFFFF", 0)]
    svg.add(svg.group(
        "bar",
        rrect(0, 3, 438, 40, 0, fill=svg.hgradient("wrong-fade", fade)),
        rrect(0, 3, 438, 2, 0, fill=svg.hgradient("wrong-edge", edge)),
        rrect(0, 41, 438, 2, 0, fill="url(#wrong-edge)")))


@image("game_reorder", 56, 59, "Hint button: shuffle the tiles (free).")
def game_reorder(svg):
    hint_button(svg, "teal", icons.shuffle)


@image("game_remove", 56, 59, "Hint button: remove wrong tiles.")
def game_remove(svg):
    hint_button(svg, "crimson", icons.remove)


@image("game_reveal", 56, 59, "Hint button: reveal a letter.")
def game_reveal(svg):
    hint_button(svg, "plum", icons.reveal)


@image("game_solve", 56, 59, "Hint button: solve the puzzle.")
def game_solve(svg):
    hint_button(svg, "green", icons.solve)


@image("game_star", 63, 63, "Star particle of the win burst.")
def game_star(svg):
    cx, cy = 31.5, 32
    svg.add(svg.group(
        "glow", circle(cx, cy, 31, fill=svg.rgradient("star-glow", [
            (0, c("gold_hi"), 0.7), (0.45, c("gold_hi"), 0.25),
            (1, c("gold_hi"), 0)]))))
    svg.add(svg.group(
        "star",
        polygon(star_points(cx, cy + 1.6, 22, 10), fill=c("gold_edge"),
                stroke=c("gold_edge"), stroke_width=4,
                stroke_linejoin="round"),
        polygon(star_points(cx, cy, 22, 10), fill=svg.gradient("gold"),
                stroke=c("gold"), stroke_width=4, stroke_linejoin="round"),
        polygon(star_points(cx, cy - 1, 12, 5.5), fill=c("gold_hi"),
                stroke=c("gold_hi"), stroke_width=2,
                stroke_linejoin="round", opacity=0.9)))
    svg.add(svg.group("twinkle", path(sparkle_path(cx - 5, cy - 6, 6, 0.2),
                                      fill="#FFFFFF", opacity=0.95)))


@image("game_levelunlockbg", 312, 50, "Banner behind 'LEVEL n UNLOCKED!'.")
def game_levelunlockbg(svg):
    def tail(x0, x1, notch_x, dy=0, **kw):
        # a ribbon end hanging behind the band, notched at its outer end
        kw.setdefault("fill", c("terracotta_edge"))
        return polygon([(x0, 12 + dy), (x1, 12 + dy), (x1, 44 + dy),
                        (x0, 44 + dy), (notch_x, 28 + dy)],
                       stroke=kw["fill"], stroke_width=2,
                       stroke_linejoin="round", **kw)
    svg.add(svg.group(
        "tails",
        tail(3, 46, 15, 1.5, fill=c("shadow"), opacity=0.25,
             filter=svg.blur(1.2)),
        tail(309, 266, 297, 1.5, fill=c("shadow"), opacity=0.25,
             filter=svg.blur(1.2)),
        tail(3, 46, 15), tail(309, 266, 297),
        polygon([(26, 39), (46, 39), (46, 44)], fill="#5E220A"),
        polygon([(286, 39), (266, 39), (266, 44)], fill="#5E220A")))
    svg.add(raised_rect(svg, 24, 3, 264, 36, "terracotta", r=8, lip=3,
                        gid="band", blur=1.4))
    stars = []
    for x in (37, 275):
        stars.append(polygon(star_points(x, 22, 6.5, 2.9), fill=c("gold_edge"),
                             stroke=c("gold_edge"), stroke_width=1.2,
                             stroke_linejoin="round"))
        stars.append(polygon(star_points(x, 21, 6.5, 2.9), fill=c("gold_hi"),
                             stroke=c("gold_hi"), stroke_width=1.2,
                             stroke_linejoin="round"))
    svg.add(svg.group("stars", *stars))


# ---------------------------------------------------------------- tutorial

@image("help_mockup", 226, 285,
       "Tutorial picture of the puzzle screen; the game writes the clues.")
def help_mockup(svg):
    svg.add(svg.group(
        "phone",
        rrect(8, 6, 212, 276, 28, fill=c("shadow"), opacity=0.3,
              filter=svg.blur(2)),
        rrect(5, 2, 216, 276, 28, fill=svg.vgradient("phone-body", [
            (0, "#6A4430"), (1, c("ink"))])),
        rrect(6, 3, 214, 274, 27, fill="none", stroke="#FFFFFF",
              stroke_opacity=0.18, stroke_width=1.5),
        rrect(93, 7.5, 40, 4, 2, fill="#2A170C")))
    svg.add(svg.group(
        "screen",
        rrect(13, 14, 200, 256, 12, fill=svg.vgradient("screen-tone", [
            (0, c("bg_top")), (1, c("bg_bottom"))]))))
    # clue panel: the four clue words are drawn here by the game
    svg.add(svg.group(
        "clue-panel",
        rrect(20, 20, 186, 130, 12, fill=c("ivory_edge")),
        rrect(20, 19, 186, 129, 12, fill=c("ivory")),
        rrect(25, 24, 176, 120, 8, fill=svg.vgradient("mock-board", [
            (0, "#134F55"), (1, c("teal"))]))))
    # answer slots for H-O-T, the first already filled
    slots = []
    for i, x in enumerate((86, 113, 140)):
        slots.append(rrect(x - 11, 156, 22, 22, 5, fill=c("slot_deep")))
        slots.append(rrect(x - 10.2, 157.8, 20.4, 20.2, 4.4, fill=c("slot")))
    slots.append(raised_rect(svg, 76.5, 157, 19, 18, "terracotta", r=4,
                             lip=1.5, shadow=False, gid="placed-tile"))
    slots.append(label(86, 166, "H", 12, "#FFFFFF"))
    svg.add(svg.group("answer", *slots))
    rows = ("OTMAEK", "LPWRSN")
    tiles = []
    for j, letters in enumerate(rows):
        y = 186 + j * 27
        for i, ch in enumerate(letters):
            x = 33 + i * 27
            tiles.append(raised_rect(svg, x, y, 24, 22, "terracotta", r=5,
                                     lip=2, shadow=False,
                                     gid="tile-%d-%d" % (j, i)))
            tiles.append(label(x + 12, y + 11, ch, 13, "#FFFFFF"))
    svg.add(svg.group("tiles", *tiles))
    hints = []
    for i, (fam, ico) in enumerate((("teal", icons.shuffle),
                                    ("crimson", icons.remove),
                                    ("plum", icons.reveal),
                                    ("green", icons.solve))):
        x = 49 + i * 34
        hints.append(raised_rect(svg, x, 242, 26, 20, fam, r=5, lip=2,
                                 shadow=False, gid="hint-" + fam))
        hints.append(ico(x + 13, 252, 15, "#FFFFFF", c(fam)))
    svg.add(svg.group("hints", *hints))


# ---------------------------------------------------------------- level list

def list_button(svg, family, tray=True):
    svg.add(raised_rect(svg, 3, 2, 273, 95, family, r=16, lip=5,
                        gid="button", blur=1.6))
    if tray:
        svg.add(svg.group(
            "stats-tray",
            rrect(12, 50, 255, 40, 10, fill=c(family + "_edge"),
                  opacity=0.35),
            rrect(12, 89, 255, 1, 0, fill="#FFFFFF", opacity=0.12)))


def lock_badge(svg, family):
    svg.add(svg.group("lock", icons.emboss(
        icons.lock, 250, 28, 30, "#FFFFFF", c(family), c(family + "_edge"),
        depth=1.5), opacity=0.9))


@image("level_openbutton", 279, 106, "Open level in the list.")
def level_openbutton(svg):
    list_button(svg, "teal")


@image("theme_openbutton", 279, 106, "Open theme in the list.")
def theme_openbutton(svg):
    list_button(svg, "plum")


@image("level_lockbutton", 279, 106, "Locked level in the list.")
def level_lockbutton(svg):
    list_button(svg, "stone", tray=False)
    svg.add(stripes(svg, 3, 2, 273, 95, 16, "hatching"))
    lock_badge(svg, "stone")


@image("level_themelockbutton", 279, 106, "Locked theme in the list.")
def level_themelockbutton(svg):
    list_button(svg, "dusk", tray=False)
    svg.add(stripes(svg, 3, 2, 273, 95, 16, "hatching"))
    lock_badge(svg, "dusk")


@image("level_comingsoon", 279, 106, "Last panel of the list.")
def level_comingsoon(svg):
    svg.add(raised_rect(svg, 3, 2, 273, 95, "ivory", r=16, lip=5,
                        gid="panel", blur=1.6))
    svg.add(svg.group(
        "dashes",
        rrect(11, 10, 257, 79, 10, fill="none", stroke=c("ivory_edge"),
              stroke_width=2, stroke_dasharray="7 5", stroke_linecap="round",
              opacity=0.8)))
    svg.add(svg.group("caption", "\n".join([
        label(139.5, 50 + 1.5, "MORE COMING SOON", 18,
              c("terracotta_edge"), spacing=0.4),
        label(139.5, 50, "MORE COMING SOON", 18, c("terracotta"),
              spacing=0.4)])))
    sparks = [path(sparkle_path(x, y, r, 0.2), fill=c("gold"))
              for x, y, r in ((26, 40, 7), (33, 61, 4.5), (253, 39, 4.5),
                              (247, 60, 7))]
    svg.add(svg.group("sparkles", *sparks))


@image("level_meterbg", 108, 14, "Progress meter trough.")
def level_meterbg(svg):
    svg.add(svg.group(
        "trough",
        rrect(0.5, 0.5, 107, 13, 6.5, fill=c("shadow"), opacity=0.55),
        rrect(2, 2, 104, 4, 2, fill=c("shadow"), opacity=0.35)))


@image("level_meteroutline", 108, 14, "Rim drawn over the meter bar.")
def level_meteroutline(svg):
    ring = ("M7,0.5 H101 A6.5,6.5 0 0 1 101,13.5 H7 A6.5,6.5 0 0 1 7,0.5 Z "
            "M7,2.5 A4.5,4.5 0 0 0 7,11.5 H101 A4.5,4.5 0 0 0 101,2.5 Z")
    svg.add(svg.group(
        "rim",
        path(ring, fill=svg.vgradient("rim-tone", [(0, c("ivory_hi")),
                                              (1, c("ivory"))]),
             fill_rule="evenodd"),
        path("M7,0.5 H101 A6.5,6.5 0 0 1 101,13.5 H7 A6.5,6.5 0 0 1 7,0.5 Z",
             fill="none", stroke=c("shadow"), stroke_opacity=0.45,
             stroke_width=0.6)))


def meter_slice(svg, hi, mid, lo):
    svg.add(svg.group("slice", rrect(0, 0, 1, 9, 0, fill=svg.vgradient(
        "bar", [(0, hi), (0.3, hi), (0.45, mid), (1, lo)]))))


@image("level_metergreen", 1, 9, "Meter bar slice (stretched sideways).")
def level_metergreen(svg):
    meter_slice(svg, c("meter_green_hi"), c("meter_green"),
                c("meter_green_lo"))


@image("level_meterred", 1, 9, "Meter bar slice (stretched sideways).")
def level_meterred(svg):
    meter_slice(svg, c("meter_red_hi"), c("meter_red"), c("meter_red_lo"))


@image("level_scrollmask", 320, 480,
       "Mask of the scrolling list: white shows, black hides.")
def level_scrollmask(svg):
    svg.add(svg.group(
        "mask",
        rrect(0, 0, 320, 480, 0, fill="#000000"),
        rrect(0, 42, 320, 10, 0, fill=svg.vgradient("fade", [
            (0, "#000000"), (1, "#FFFFFF")])),
        rrect(0, 52, 320, 428, 0, fill="#FFFFFF")))


@image("theme_goto", 173, 30, "Pill button to jump to the themes.")
def theme_goto(svg):
    svg.add(raised_rect(svg, 2, 1, 169, 23, "plum", r=11.5, lip=3,
                        gid="button", blur=1.1))
    svg.add(svg.group(
        "caption",
        raised_text(svg, 76, 12.5, "THEMES", 14, "plum", spacing=0.6,
                    depth=1.2),
        icons.emboss(icons.chevron_down, 121, 13, 15, "#FFFFFF", c("plum"),
                     c("plum_edge"), depth=1.2)))


# ---------------------------------------------------------------- title menu

@image("main_play", 135, 55, "PLAY button.")
def main_play(svg):
    wide_button(svg, 135, 55, "terracotta", "PLAY", 25)


@image("main_moregames", 135, 55, "MORE GAMES button.")
def main_moregames(svg):
    wide_button(svg, 135, 55, "teal", "MORE GAMES", 16)


@image("main_help", 62, 62, "How-to-play button.")
def main_help(svg):
    round_button(svg, icons.question)


@image("main_options", 62, 62, "Options button.")
def main_options(svg):
    round_button(svg, icons.gear)


@image("main_soundon", 62, 62, "Sound is on.")
def main_soundon(svg):
    round_button(svg, icons.sound_on)


@image("main_soundoff", 62, 62, "Sound is off.")
def main_soundoff(svg):
    round_button(svg, icons.sound_off)


@image("main_gamecenter", 62, 62, "Leaderboards button.")
def main_gamecenter(svg):
    round_button(svg, icons.trophy)


@image("main_freecoins", 125, 125, "FREE COINS badge (watch a video).")
def main_freecoins(svg):
    cx, cy, r = 62.5, 59, 55
    svg.add(raised_circle(svg, cx, cy, r, "teal", lip=5, gid="badge",
                          ring=(c("gold"), 3), blur=1.8))
    svg.add(svg.group(
        "pile",
        coin_side(svg, 50, 50, 17, 6.5, 4.5),
        coin_side(svg, 52, 43, 17, 6.5, 4.5),
        coin_side(svg, 49, 36, 17, 6.5, 4.5),
        coin_art(svg, 74, 37, 14, gid="standing-coin")))
    svg.add(svg.group(
        "video",
        circle(91, 25.5, 11, fill=c("shadow"), opacity=0.3),
        circle(91, 24, 11, fill="#FFFFFF"),
        icons.play(92, 24, 13, c("crimson"), "#FFFFFF")))
    svg.add(svg.group(
        "caption",
        raised_text(svg, cx, 78, "FREE", 17, "teal", spacing=0.8),
        raised_text(svg, cx, 97, "COINS", 17, "teal", spacing=0.8)))


@image("main_glint", 65, 65, "Light glint that sweeps over the title.")
def main_glint(svg):
    cx = cy = 32.5
    svg.add(svg.group(
        "glint",
        circle(cx, cy, 30, fill=svg.rgradient("glint-glow", [
            (0, "#FFFFFF", 0.75), (0.35, "#FFFFFF", 0.22),
            (1, "#FFFFFF", 0)])),
        path(sparkle_path(cx, cy, 31, 0.11), fill="#FFFFFF"),
        '<g transform="rotate(45 %s %s)">' % (fmt(cx), fmt(cy)),
        "  " + path(sparkle_path(cx, cy, 15, 0.14), fill="#FFFFFF",
                    opacity=0.8),
        "</g>",
        circle(cx, cy, 4.5, fill="#FFFFFF")))


@image("main_icon_reveal", 138, 137, "Title cluster tile: reveal.")
def main_icon_reveal(svg):
    big_icon_tile(svg, "plum", icons.reveal, "top")


@image("main_icon_remove", 138, 137, "Title cluster tile: remove.")
def main_icon_remove(svg):
    big_icon_tile(svg, "crimson", icons.remove, "bottom")


@image("main_icon_solve", 138, 137, "Title cluster tile: solve.")
def main_icon_solve(svg):
    big_icon_tile(svg, "green", icons.solve, "bottom")


@image("main_title", 138, 137, "Title tile carrying 'TE' of TESSARY.")
def main_title(svg):
    svg.add(raised_rect(svg, 5, 4, 128, 122, "ivory", r=26, lip=6,
                        gid="tile", blur=2.2))
    svg.add(svg.group("letters", logo_letter(svg, 69, 56, "TE", 70)))


def title_letter(svg, ch):
    svg.add(raised_rect(svg, 3, 2, 59, 56, "ivory", r=12, lip=4.5,
                        gid="tile", blur=1.4))
    svg.add(svg.group("letter", logo_letter(svg, 32.5, 30, ch, 38)))


for _i, _ch in enumerate("SSARY", 1):
    image("main_titleletter%d" % _i, 65, 67,
          "Title letter tile '%s' of TESSARY." % _ch)(
        (lambda ch: lambda svg: title_letter(svg, ch))(_ch))


# ---------------------------------------------------------------- options

@image("options_buttonbg", 190, 56, "Options button face (white label).")
def options_buttonbg(svg):
    wide_button(svg, 190, 56, "teal")


# ---------------------------------------------------------------- app icon

@image("tessary", 64, 64, "Application icon (rendered at 64..512).",
       folder="art/icon")
def app_icon(svg):
    svg.add(svg.group(
        "plate",
        rrect(2, 2, 60, 60, 14, fill=svg.vgradient("plate-tone", [
            (0, c("teal_hi")), (1, c("teal_edge"))])),
        rrect(2.75, 2.75, 58.5, 58.5, 13.25, fill="none",
              stroke=svg.highlight(), stroke_width=1.5)))
    svg.add('<g id="back-tile" transform="rotate(12 42 30)">\n%s\n</g>' %
            raised_rect(svg, 31, 13, 24, 24, "terracotta", r=5, lip=2.5,
                        blur=1, gid="back-tile-body"))
    svg.add('<g id="front-tile" transform="rotate(-6 28 34)">\n%s\n%s\n</g>'
            % (raised_rect(svg, 11, 17, 34, 34, "ivory", r=7, lip=3.5,
                           blur=1.2, gid="front-tile-body"),
               logo_letter(svg, 28, 34, "T", 27)))


def main(argv):
    wanted = argv or sorted(IMAGES)
    for name in wanted:
        fn, w, h, title, folder = IMAGES[name]
        svg = Svg(name, w, h, title)
        fn(svg)
        out_dir = os.path.join(ROOT, folder)
        os.makedirs(out_dir, exist_ok=True)
        target = os.path.join(out_dir, name + ".svg")
        text = svg.text()
        old = None
        if os.path.exists(target):
            with open(target, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            with open(target, "w", encoding="utf-8") as f:
                f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
