"""Icon drawings shared by hint buttons, title tiles and menu buttons.

Each icon is drawn inside a square box of side s centred on (cx, cy), in
one colour `ink`.  `gap` is the colour of the surface under the icon and is
used where an icon cuts through itself (the crossing of the shuffle arrows,
the X on the removed tile).  emboss() draws an icon twice: a shade copy a
little lower, then the icon, which is how every icon in the game gets its
depth.
"""

import math

from style import circle, fmt, path, polygon, rrect, sparkle_path, star_points


def _p(cx, cy, s, pts):
    return [(cx + x * s, cy + y * s) for x, y in pts]


def _d(cx, cy, s, cmds):
    """Path data from a list of (command, x, y, ...) in box units."""
    out = []
    for cmd in cmds:
        op, nums = cmd[0], cmd[1:]
        vals = []
        for i, v in enumerate(nums):
            vals.append(fmt((cx if i % 2 == 0 else cy) + v * s))
        out.append(op + " " + " ".join(vals) if vals else op)
    return " ".join(out)


def shuffle(cx, cy, s, ink, gap):
    sw = s * 0.12
    head = s * 0.17

    def arrow(y0, y1):
        d = _d(cx, cy, s, [("M", -0.42, y0), ("C", -0.08, y0, 0.0, y1, 0.26, y1)])
        tip = _p(cx, cy, s, [(0.24, y1 - 0.17), (0.47, y1), (0.24, y1 + 0.17)])
        return d, tip

    d1, t1 = arrow(0.25, -0.25)
    d2, t2 = arrow(-0.25, 0.25)
    return "\n".join([
        path(d1, fill="none", stroke=ink, stroke_width=sw,
             stroke_linecap="round"),
        polygon(t1, fill=ink, stroke=ink, stroke_width=s * 0.05,
                stroke_linejoin="round"),
        # the second arrow passes over the first with a thin gap around it
        path(d2, fill="none", stroke=gap, stroke_width=sw + s * 0.1,
             stroke_linecap="butt"),
        path(d2, fill="none", stroke=ink, stroke_width=sw,
             stroke_linecap="round"),
        polygon(t2, fill=ink, stroke=ink, stroke_width=s * 0.05,
                stroke_linejoin="round"),
    ])


def remove(cx, cy, s, ink, gap):
    """A letter tile with an X across it."""
    t = s * 0.66
    x0, y0 = cx - t / 2, cy - t / 2
    a = t * 0.24
    return "\n".join([
        '<g transform="rotate(-8 %s %s)">' % (fmt(cx), fmt(cy)),
        "  " + rrect(x0, y0, t, t, t * 0.2, fill=ink),
        "  " + path("M%s,%s L%s,%s M%s,%s L%s,%s" % tuple(fmt(v) for v in (
            cx - a, cy - a, cx + a, cy + a, cx + a, cy - a, cx - a, cy + a)),
            fill="none", stroke=gap, stroke_width=s * 0.11,
            stroke_linecap="round"),
        "</g>",
    ])


def reveal(cx, cy, s, ink, gap):
    """An open eye."""
    d = _d(cx, cy, s, [("M", -0.47, 0), ("Q", 0, -0.44, 0.47, 0),
                       ("Q", 0, 0.44, -0.47, 0), ("Z",)])
    return "\n".join([
        path(d, fill=ink, stroke=ink, stroke_width=s * 0.03,
             stroke_linejoin="round"),
        circle(cx, cy, s * 0.165, fill=gap),
        circle(cx + s * 0.055, cy - s * 0.055, s * 0.05, fill=ink),
    ])


def solve(cx, cy, s, ink, gap):
    """A magic wand with sparkles."""
    a = _p(cx, cy, s, [(-0.4, 0.4), (0.1, -0.1)])
    return "\n".join([
        path("M%s,%s L%s,%s" % (fmt(a[0][0]), fmt(a[0][1]), fmt(a[1][0]),
                                fmt(a[1][1])),
             fill="none", stroke=ink, stroke_width=s * 0.13,
             stroke_linecap="round"),
        path(sparkle_path(cx + s * 0.2, cy - s * 0.2, s * 0.27, 0.2), fill=ink),
        path(sparkle_path(cx - s * 0.22, cy - s * 0.33, s * 0.12, 0.22),
             fill=ink),
        path(sparkle_path(cx + s * 0.35, cy + s * 0.16, s * 0.11, 0.22),
             fill=ink),
    ])


def lock(cx, cy, s, ink, gap):
    sw = s * 0.12
    shackle = _d(cx, cy, s, [("M", -0.2, 0.0), ("L", -0.2, -0.14)]) + \
        " A %s %s 0 0 1 %s %s" % (fmt(0.2 * s), fmt(0.2 * s),
                                  fmt(cx + 0.2 * s), fmt(cy - 0.14 * s)) + \
        " L %s %s" % (fmt(cx + 0.2 * s), fmt(cy))
    return "\n".join([
        path(shackle, fill="none", stroke=ink, stroke_width=sw,
             stroke_linecap="round"),
        rrect(cx - 0.32 * s, cy - 0.04 * s, 0.64 * s, 0.48 * s, 0.09 * s,
              fill=ink),
        circle(cx, cy + 0.15 * s, 0.07 * s, fill=gap),
        rrect(cx - 0.03 * s, cy + 0.17 * s, 0.06 * s, 0.14 * s, 0.03 * s,
              fill=gap),
    ])


def gear(cx, cy, s, ink, gap, teeth=8):
    ro, ri, hole = 0.47 * s, 0.35 * s, 0.15 * s
    pts = []
    step = 2 * math.pi / teeth
    for i in range(teeth):
        a = i * step - math.pi / 2
        for da, r in ((-0.30, ri), (-0.17, ro), (0.17, ro), (0.30, ri)):
            pts.append((cx + r * math.cos(a + da * step * 1.3),
                        cy + r * math.sin(a + da * step * 1.3)))
    d = "M" + " L".join("%s,%s" % (fmt(x), fmt(y)) for x, y in pts) + " Z"
    return "\n".join([
        path(d, fill=ink, stroke=ink, stroke_width=s * 0.04,
             stroke_linejoin="round"),
        circle(cx, cy, hole, fill=gap),
    ])


def question(cx, cy, s, ink, gap):
    """A question mark drawn as strokes, so it needs no font."""
    sw = s * 0.15
    d = _d(cx, cy, s, [("M", -0.2, -0.17), ("C", -0.2, -0.44, 0.22, -0.44,
                                            0.22, -0.17),
                       ("C", 0.22, 0.0, 0.0, -0.02, 0.0, 0.13)])
    return "\n".join([
        path(d, fill="none", stroke=ink, stroke_width=sw,
             stroke_linecap="round", stroke_linejoin="round"),
        circle(cx, cy + 0.36 * s, sw * 0.62, fill=ink),
    ])


def _speaker_body(cx, cy, s, ink):
    pts = _p(cx, cy, s, [(-0.4, -0.13), (-0.2, -0.13), (0.04, -0.34),
                         (0.04, 0.34), (-0.2, 0.13), (-0.4, 0.13)])
    return polygon(pts, fill=ink, stroke=ink, stroke_width=s * 0.06,
                   stroke_linejoin="round")


def sound_on(cx, cy, s, ink, gap):
    parts = [_speaker_body(cx - 0.04 * s, cy, s, ink)]
    for r in (0.17, 0.32):
        a = math.radians(42)
        x0, y0 = cx + 0.05 * s + r * s * math.cos(-a), cy + r * s * math.sin(-a)
        x1, y1 = cx + 0.05 * s + r * s * math.cos(a), cy + r * s * math.sin(a)
        parts.append(path("M%s,%s A%s,%s 0 0 1 %s,%s" % tuple(
            fmt(v) for v in (x0, y0, r * s, r * s, x1, y1)),
            fill="none", stroke=ink, stroke_width=s * 0.09,
            stroke_linecap="round"))
    return "\n".join(parts)


def sound_off(cx, cy, s, ink, gap):
    a = 0.13 * s
    x = cx + 0.29 * s
    return "\n".join([
        _speaker_body(cx - 0.1 * s, cy, s, ink),
        path("M%s,%s L%s,%s M%s,%s L%s,%s" % tuple(fmt(v) for v in (
            x - a, cy - a, x + a, cy + a, x + a, cy - a, x - a, cy + a)),
            fill="none", stroke=ink, stroke_width=s * 0.1,
            stroke_linecap="round"),
    ])


def trophy(cx, cy, s, ink, gap):
    cup = _d(cx, cy, s, [("M", -0.25, -0.38), ("L", 0.25, -0.38),
                         ("L", 0.25, -0.14),
                         ("C", 0.25, 0.1, 0.12, 0.17, 0, 0.17),
                         ("C", -0.12, 0.17, -0.25, 0.1, -0.25, -0.14),
                         ("Z",)])
    handles = _d(cx, cy, s, [("M", -0.25, -0.3),
                             ("C", -0.47, -0.3, -0.45, 0.0, -0.2, 0.02),
                             ("M", 0.25, -0.3),
                             ("C", 0.47, -0.3, 0.45, 0.0, 0.2, 0.02)])
    return "\n".join([
        path(handles, fill="none", stroke=ink, stroke_width=s * 0.08,
             stroke_linecap="round"),
        path(cup, fill=ink, stroke=ink, stroke_width=s * 0.03,
             stroke_linejoin="round"),
        rrect(cx - 0.06 * s, cy + 0.12 * s, 0.12 * s, 0.17 * s, 0, fill=ink),
        rrect(cx - 0.22 * s, cy + 0.27 * s, 0.44 * s, 0.13 * s, 0.04 * s,
              fill=ink),
        polygon(star_points(cx, cy - 0.13 * s, 0.11 * s, 0.045 * s),
                fill=gap),
    ])


def back_arrow(cx, cy, s, ink, gap):
    pts = _p(cx, cy, s, [(-0.36, 0), (-0.02, -0.31), (-0.02, -0.12),
                         (0.34, -0.12), (0.34, 0.12), (-0.02, 0.12),
                         (-0.02, 0.31)])
    return polygon(pts, fill=ink, stroke=ink, stroke_width=s * 0.08,
                   stroke_linejoin="round")


def play(cx, cy, s, ink, gap):
    pts = _p(cx, cy, s, [(-0.22, -0.3), (0.32, 0), (-0.22, 0.3)])
    return polygon(pts, fill=ink, stroke=ink, stroke_width=s * 0.1,
                   stroke_linejoin="round")


def chevron_down(cx, cy, s, ink, gap):
    d = _d(cx, cy, s, [("M", -0.3, -0.14), ("L", 0, 0.16), ("L", 0.3, -0.14)])
    return path(d, fill="none", stroke=ink, stroke_width=s * 0.16,
                stroke_linecap="round", stroke_linejoin="round")


def emboss(icon, cx, cy, s, ink, gap, shade, depth=None, shade_opacity=1.0):
    """Icon with a shade copy `depth` below it."""
    d = depth if depth is not None else max(1.0, s * 0.045)
    under = icon(cx, cy + d, s, shade, shade)
    if shade_opacity < 1:
        under = '<g opacity="%s">\n%s\n</g>' % (fmt(shade_opacity), under)
    def indent(t):
        return "\n".join("  " + line for line in t.split("\n"))
    return "\n".join([
        '<g id="icon-shade">', indent(under), "</g>",
        '<g id="icon">', indent(icon(cx, cy, s, ink, gap)), "</g>"])
