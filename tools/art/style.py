"""Shared look of Tessary's artwork: palette, shapes and SVG helpers.

Every image in art/images/ is written from these definitions by
build_svgs.py, so a colour or radius changed here changes it everywhere.
The helpers return small pieces of SVG text; Svg collects the pieces and
the <defs> they need and writes one tidy, hand-editable file.
"""

import math

# Palette.  Each colour family has a light top (hi), a face colour and a
# dark lip/edge colour; raised shapes are lit from above.
PALETTE = {
    # warm backdrop
    "bg_top": "#FCF1DE",
    "bg_bottom": "#F3D7AE",
    "bg_tile": "#E3B982",
    # ivory wooden tiles (logo tiles, round utility buttons)
    "ivory_hi": "#FFFAF0",
    "ivory": "#F7E4C2",
    "ivory_edge": "#B98450",
    # dark brown ink: icon strokes on ivory, shadows
    "ink": "#4A2A17",
    "shadow": "#3A200F",
    # slots and recesses
    "slot": "#DDBB8C",
    "slot_deep": "#C59C67",
    # colour families (white text and icons sit on all of these)
    "terracotta_hi": "#E9854B",
    "terracotta": "#CF5B27",
    "terracotta_edge": "#8E3511",
    "teal_hi": "#2E949B",
    "teal": "#1C6E75",
    "teal_edge": "#0F474C",
    "plum_hi": "#A7609F",
    "plum": "#82407B",
    "plum_edge": "#552551",
    "green_hi": "#5DB25F",
    "green": "#36893F",
    "green_edge": "#1F5E27",
    "crimson_hi": "#D9535B",
    "crimson": "#B42F3C",
    "crimson_edge": "#761A24",
    "stone_hi": "#A69585",
    "stone": "#867465",
    "stone_edge": "#5A4C40",
    "dusk_hi": "#9A8399",
    "dusk": "#7A6479",
    "dusk_edge": "#4F3E4E",
    "gold_hi": "#FFDA6B",
    "gold": "#F0AE27",
    "gold_edge": "#B07409",
    # signals
    "wrong": "#D93A30",
    "meter_green_hi": "#8EDB6A",
    "meter_green": "#45A83A",
    "meter_green_lo": "#2E7E27",
    "meter_red_hi": "#FF8A70",
    "meter_red": "#E0412F",
    "meter_red_lo": "#A82518",
    "white": "#FFFFFF",
}

# Families that can be used as a raised shape's colour scheme.
FAMILIES = ("ivory", "terracotta", "teal", "plum", "green", "crimson",
            "stone", "dusk", "gold")

# Shape rules (logical units).
RADIUS_TILE = 0.2     # corner radius as a fraction of a tile's shorter side
RADIUS_PANEL = 14     # panels and wide buttons
LIP = 0.075           # raised-shape lip depth as a fraction of its height
LIP_MIN, LIP_MAX = 2.0, 6.0
SHADOW_OPACITY = 0.28
SHADOW_BLUR = 1.6     # feGaussianBlur stdDeviation, logical units
ICON_STROKE = 0.09    # icon stroke width as a fraction of the icon box

FONT = "Lato Black, Lato"   # the display face; weight 900
CAP = 0.72                  # Lato cap height / em


def c(name):
    return PALETTE[name]


def fmt(v):
    """Number without a trailing .0, rounded to two decimals."""
    if isinstance(v, str):
        return v
    v = round(v, 2)
    if v == int(v):
        return str(int(v))
    return ("%.2f" % v).rstrip("0")


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        k = k.rstrip("_").replace("_", "-")
        out.append('%s="%s"' % (k, fmt(v)))
    return " ".join(out)


def lip_for(h):
    return max(LIP_MIN, min(LIP_MAX, h * LIP))


class Svg:
    """One image: logical size, defs, and a body of named groups."""

    def __init__(self, name, w, h, title):
        self.name, self.w, self.h, self.title = name, w, h, title
        self.defs = {}       # id -> svg text, kept in insertion order
        self.body = []

    # ----- defs -----
    def gradient(self, family):
        """Vertical face gradient for a colour family: hi at top, face below."""
        gid = "face-" + family
        if gid not in self.defs:
            self.defs[gid] = (
                '<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1">\n'
                '  <stop offset="0" stop-color="%s"/>\n'
                '  <stop offset="0.55" stop-color="%s"/>\n'
                '  <stop offset="1" stop-color="%s"/>\n'
                '</linearGradient>' % (gid, c(family + "_hi"), c(family),
                                       c(family)))
        return "url(#%s)" % gid

    def vgradient(self, gid, stops):
        """Any vertical gradient; stops = [(offset, colour[, opacity])]."""
        if gid not in self.defs:
            rows = []
            for s in stops:
                op = "" if len(s) < 3 else ' stop-opacity="%s"' % fmt(s[2])
                rows.append('  <stop offset="%s" stop-color="%s"%s/>'
                            % (fmt(s[0]), s[1], op))
            self.defs[gid] = ('<linearGradient id="%s" x1="0" y1="0" x2="0" '
                              'y2="1">\n%s\n</linearGradient>'
                              % (gid, "\n".join(rows)))
        return "url(#%s)" % gid

    def hgradient(self, gid, stops):
        if gid not in self.defs:
            rows = []
            for s in stops:
                op = "" if len(s) < 3 else ' stop-opacity="%s"' % fmt(s[2])
                rows.append('  <stop offset="%s" stop-color="%s"%s/>'
                            % (fmt(s[0]), s[1], op))
            self.defs[gid] = ('<linearGradient id="%s" x1="0" y1="0" x2="1" '
                              'y2="0">\n%s\n</linearGradient>'
                              % (gid, "\n".join(rows)))
        return "url(#%s)" % gid

    def rgradient(self, gid, stops, cx=0.5, cy=0.5, r=0.5):
        if gid not in self.defs:
            rows = []
            for s in stops:
                op = "" if len(s) < 3 else ' stop-opacity="%s"' % fmt(s[2])
                rows.append('  <stop offset="%s" stop-color="%s"%s/>'
                            % (fmt(s[0]), s[1], op))
            self.defs[gid] = ('<radialGradient id="%s" cx="%s" cy="%s" r="%s">'
                              '\n%s\n</radialGradient>'
                              % (gid, fmt(cx), fmt(cy), fmt(r),
                                 "\n".join(rows)))
        return "url(#%s)" % gid

    def highlight(self):
        """Bevel-light stroke: white at the top fading out by mid height."""
        return self.vgradient("bevel-light", [
            (0, "#FFFFFF", 0.55), (0.45, "#FFFFFF", 0.0),
            (1, "#FFFFFF", 0.0)])

    def blur(self, sd=SHADOW_BLUR):
        """Soft blur for shadow shapes.  rsvg drops feDropShadow, so shadows
        are plain shapes in the shadow colour run through feGaussianBlur."""
        fid = "blur-" + fmt(sd).replace(".", "_")
        if fid not in self.defs:
            self.defs[fid] = (
                '<filter id="%s" x="-50%%" y="-50%%" width="200%%" '
                'height="200%%">\n'
                '  <feGaussianBlur stdDeviation="%s"/>\n'
                '</filter>' % (fid, fmt(sd)))
        return "url(#%s)" % fid

    def add_def(self, did, text):
        self.defs.setdefault(did, text)

    # ----- body -----
    def group(self, gid, *parts, **kw):
        inner = "\n".join(p for p in parts if p)
        inner = "\n".join("  " + line for line in inner.split("\n"))
        extra = attrs(**kw)
        return '<g id="%s"%s>\n%s\n</g>' % (gid, (" " + extra) if extra else "",
                                           inner)

    def add(self, *parts):
        self.body.extend(p for p in parts if p)

    def text(self):
        out = ['<?xml version="1.0" encoding="UTF-8"?>',
               '<!-- Tessary artwork: %s (%s x %s logical units).' % (
                   self.name, fmt(self.w), fmt(self.h)),
               '     %s' % self.title,
               '     Written by tools/art/build_svgs.py from the shared style in'
               ' tools/art/style.py;',
               '     colours and rules are listed in art/README.md. -->',
               '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" '
               'viewBox="0 0 %s %s">' % (fmt(self.w), fmt(self.h),
                                         fmt(self.w), fmt(self.h)),
               '<title>%s</title>' % self.name]
        if self.defs:
            out.append("<defs>")
            for d in self.defs.values():
                out.extend("  " + line for line in d.split("\n"))
            out.append("</defs>")
        out.extend(self.body)
        out.append("</svg>")
        return "\n".join(out) + "\n"


# ----- primitive shapes -----

def rrect(x, y, w, h, r, **kw):
    return "<rect %s/>" % attrs(x=x, y=y, width=w, height=h, rx=r, **kw)


def circle(cx, cy, r, **kw):
    return "<circle %s/>" % attrs(cx=cx, cy=cy, r=r, **kw)


def path(d, **kw):
    return "<path %s/>" % attrs(d=d, **kw)


def polygon(points, **kw):
    pts = " ".join("%s,%s" % (fmt(x), fmt(y)) for x, y in points)
    return "<polygon %s/>" % attrs(points=pts, **kw)


def label(x, y, s, size, fill, anchor="middle", spacing=None, **kw):
    """Display-face caption whose capitals are vertically centred on y."""
    base = y + size * CAP / 2
    return "<text %s>%s</text>" % (attrs(
        x=x, y=base, font_family=FONT, font_weight=900, font_size=size,
        text_anchor=anchor, letter_spacing=spacing, fill=fill, **kw), s)


def raised_text(svg, x, y, s, size, family, fill="#FFFFFF", depth=None,
                anchor="middle", spacing=None):
    """A caption with a lip of the family's edge colour under it, so white
    text looks pressed out of the face."""
    d = depth if depth is not None else max(1.0, size * 0.07)
    return "\n".join([
        label(x, y + d, s, size, c(family + "_edge"), anchor, spacing),
        label(x, y, s, size, fill, anchor, spacing)])


def raised_rect(svg, x, y, w, h, family, r=None, lip=None, shadow=True,
                gid=None, blur=SHADOW_BLUR):
    """The house shape: a rounded face lit from above, standing on a darker
    lip, with a soft shadow under it.  (x, y, w, h) is the face; the lip
    and shadow go below it, so leave lip + ~3 units of room."""
    if r is None:
        r = min(w, h) * RADIUS_TILE
    if lip is None:
        lip = lip_for(h)
    parts = []
    if shadow:
        parts.append(rrect(x + 0.5, y + lip + 1.2, w - 1, h, r,
                           fill=c("shadow"), opacity=SHADOW_OPACITY,
                           filter=svg.blur(blur)))
    parts.append(rrect(x, y + lip, w, h, r, fill=c(family + "_edge")))
    parts.append(rrect(x, y, w, h, r, fill=svg.gradient(family)))
    sw = max(1.0, min(w, h) * 0.035)
    parts.append(rrect(x + sw / 2 + 0.3, y + sw / 2 + 0.3, w - sw - 0.6,
                       h - sw - 0.6, max(0, r - sw / 2 - 0.3), fill="none",
                       stroke=svg.highlight(), stroke_width=sw))
    return svg.group(gid or ("tile-" + family), *parts)


def raised_circle(svg, cx, cy, r, family, lip=None, shadow=True, gid=None,
                  ring=None, blur=SHADOW_BLUR):
    if lip is None:
        lip = lip_for(2 * r)
    parts = []
    if shadow:
        parts.append(circle(cx, cy + lip + 1.2, r - 0.3, fill=c("shadow"),
                            opacity=SHADOW_OPACITY, filter=svg.blur(blur)))
    parts.append(circle(cx, cy + lip, r, fill=c(family + "_edge")))
    parts.append(circle(cx, cy, r, fill=svg.gradient(family)))
    if ring:
        parts.append(circle(cx, cy, r - ring[1] / 2 - 0.5, fill="none",
                            stroke=ring[0], stroke_width=ring[1]))
    sw = max(1.0, r * 0.07)
    parts.append(circle(cx, cy, r - sw / 2 - 0.3, fill="none",
                        stroke=svg.highlight(), stroke_width=sw))
    return svg.group(gid or ("disc-" + family), *parts)


def recessed_rect(svg, x, y, w, h, r, fill, deep, gid="slot"):
    """A slot pressed into the surface: dark upper inner edge, light lower
    rim."""
    clip = "clip-" + gid
    svg.add_def(clip, '<clipPath id="%s">\n  %s\n</clipPath>'
                % (clip, rrect(x, y, w, h, r)))
    return svg.group(
        gid,
        rrect(x, y + 1, w, h, r, fill="#FFFFFF", opacity=0.55),
        rrect(x, y, w, h, r, fill=fill),
        '<g clip-path="url(#%s)">\n  %s\n</g>' % (
            clip, rrect(x - 4, y - 4 + h * 0.12, w + 8, h + 8, r + 3,
                        fill="none", stroke=deep, stroke_width=8,
                        opacity=0.9, filter=svg.blur(1.4))),
        rrect(x + 0.5, y + 0.5, w - 1, h - 1, r - 0.5, fill="none",
              stroke=c("shadow"), stroke_opacity=0.25, stroke_width=1))


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def sparkle_path(cx, cy, r, waist=0.18):
    """Four-point sparkle made of concave curves."""
    w = r * waist
    return ("M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z"
            % tuple(fmt(v) for v in (
                cx, cy - r,
                cx + w, cy - w, cx + r, cy,
                cx + w, cy + w, cx, cy + r,
                cx - w, cy + w, cx - r, cy,
                cx - w, cy - w, cx, cy - r)))
