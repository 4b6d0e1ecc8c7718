#!/usr/bin/env python3
"""Draws every picture compiled into the program (images/*.png) and rewrites images.qrc.

Run it with Debian's python3-pil (Pillow) after changing a picture:  /usr/bin/python3 make_images.py
Each picture is drawn at four times its size and scaled down, which gives clean antialiased edges.
"""

import os
import xml.sax.saxutils

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")
SS = 4  # supersampling factor

# One palette for the whole program.
ACCENT = (0, 122, 204)
ACCENT_DARK = (0, 90, 158)
ACCENT_LIGHT = (214, 234, 248)
NAV_BG = (248, 248, 248)
GLYPH = (96, 96, 96)
GLYPH_DARK = (40, 40, 40)
GREY_LINE = (194, 194, 194)
DISABLED = (170, 170, 170)
RED = (214, 48, 49)
GREEN = (38, 166, 91)
ORANGE = (240, 140, 0)
WHITE = (255, 255, 255)

FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


class Canvas:
    """A supersampled RGBA drawing surface; coordinates are given in final pixels."""

    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS, h * SS), bg)
        self.d = ImageDraw.Draw(self.img)

    @staticmethod
    def s(v):
        return int(round(v * SS))

    def box(self, x0, y0, x1, y1):
        return [self.s(x0), self.s(y0), self.s(x1), self.s(y1)]

    def rect(self, x0, y0, x1, y1, fill=None, outline=None, width=1, radius=0):
        self.d.rounded_rectangle(self.box(x0, y0, x1, y1), radius=self.s(radius), fill=fill, outline=outline,
                                 width=self.s(width) if outline else 0)

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=1):
        self.d.ellipse(self.box(x0, y0, x1, y1), fill=fill, outline=outline, width=self.s(width) if outline else 0)

    def line(self, pts, fill, width=1.5):
        self.d.line([(self.s(x), self.s(y)) for x, y in pts], fill=fill, width=self.s(width), joint="curve")
        r = width / 2.0
        for x, y in (pts[0], pts[-1]):  # round caps
            self.ellipse(x - r, y - r, x + r, y + r, fill=fill)

    def polygon(self, pts, fill):
        self.d.polygon([(self.s(x), self.s(y)) for x, y in pts], fill=fill)

    def arc(self, x0, y0, x1, y1, start, end, fill, width=1.5):
        self.d.arc(self.box(x0, y0, x1, y1), start, end, fill=fill, width=self.s(width))

    def text(self, x, y, txt, size, fill, anchor="mm"):
        font = ImageFont.truetype(FONT_BOLD, self.s(size))
        self.d.text((self.s(x), self.s(y)), txt, font=font, fill=fill, anchor=anchor)

    def vgradient(self, x0, y0, x1, y1, top, bottom, radius=0):
        grad = Image.new("RGBA", (self.s(x1 - x0), self.s(y1 - y0)))
        gd = ImageDraw.Draw(grad)
        hh = grad.size[1]
        for yy in range(hh):
            t = yy / max(1, hh - 1)
            c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)
            gd.line([(0, yy), (grad.size[0], yy)], fill=c)
        mask = Image.new("L", grad.size, 0)
        ImageDraw.Draw(mask).rounded_rectangle([0, 0, grad.size[0] - 1, grad.size[1] - 1], radius=self.s(radius),
                                               fill=255)
        self.img.paste(grad, (self.s(x0), self.s(y0)), mask)

    def save(self, name):
        out = self.img.resize((self.w, self.h), Image.LANCZOS)
        out.save(os.path.join(OUT, name), optimize=True)
        return name


# ---- glyphs, each drawn into a square (x, y, size) ----

def glyph_base_station(c, x, y, s, col):
    cx = x + s / 2
    c.line([(cx, y + s * 0.35), (cx - s * 0.28, y + s * 0.95)], col, s * 0.09)
    c.line([(cx, y + s * 0.35), (cx + s * 0.28, y + s * 0.95)], col, s * 0.09)
    c.line([(cx - s * 0.16, y + s * 0.7), (cx + s * 0.16, y + s * 0.7)], col, s * 0.08)
    c.ellipse(cx - s * 0.08, y + s * 0.27, cx + s * 0.08, y + s * 0.43, fill=col)
    for r in (0.22, 0.38):
        c.arc(cx - s * r, y + s * 0.35 - s * r, cx + s * r, y + s * 0.35 + s * r, 200, 340, col, s * 0.07)


def glyph_network(c, x, y, s, col):
    pts = [(x + s * 0.5, y + s * 0.18), (x + s * 0.16, y + s * 0.8), (x + s * 0.84, y + s * 0.8)]
    for a in pts:
        for b in pts:
            if a < b:
                c.line([a, b], col, s * 0.07)
    r = s * 0.13
    for px, py in pts:
        c.ellipse(px - r, py - r, px + r, py + r, fill=col)


def glyph_microphone(c, x, y, s, col):
    cx = x + s / 2
    c.rect(cx - s * 0.14, y + s * 0.08, cx + s * 0.14, y + s * 0.58, fill=col, radius=s * 0.14)
    c.arc(cx - s * 0.27, y + s * 0.2, cx + s * 0.27, y + s * 0.72, 0, 180, col, s * 0.07)
    c.line([(cx, y + s * 0.72), (cx, y + s * 0.88)], col, s * 0.07)
    c.line([(cx - s * 0.18, y + s * 0.9), (cx + s * 0.18, y + s * 0.9)], col, s * 0.07)


def glyph_handset(c, x, y, s, col):
    # a walkie-talkie: body, antenna, speaker grille
    c.rect(x + s * 0.28, y + s * 0.25, x + s * 0.72, y + s * 0.95, fill=col, radius=s * 0.08)
    c.line([(x + s * 0.38, y + s * 0.25), (x + s * 0.38, y + s * 0.05)], col, s * 0.08)
    for i in range(3):
        yy = y + s * (0.42 + i * 0.1)
        c.line([(x + s * 0.38, yy), (x + s * 0.62, yy)], WHITE + (210,), s * 0.04)


def glyph_headphone(c, x, y, s, col):
    c.arc(x + s * 0.14, y + s * 0.12, x + s * 0.86, y + s * 0.84, 180, 360, col, s * 0.08)
    c.rect(x + s * 0.1, y + s * 0.5, x + s * 0.3, y + s * 0.86, fill=col, radius=s * 0.06)
    c.rect(x + s * 0.7, y + s * 0.5, x + s * 0.9, y + s * 0.86, fill=col, radius=s * 0.06)


def glyph_bell(c, x, y, s, col):
    cx = x + s / 2
    c.polygon([(cx - s * 0.1, y + s * 0.2), (cx + s * 0.1, y + s * 0.2), (cx + s * 0.3, y + s * 0.5),
               (cx + s * 0.38, y + s * 0.75), (cx - s * 0.38, y + s * 0.75), (cx - s * 0.3, y + s * 0.5)], col)
    c.ellipse(cx - s * 0.22, y + s * 0.14, cx + s * 0.22, y + s * 0.56, fill=col)
    c.ellipse(cx - s * 0.1, y + s * 0.74, cx + s * 0.1, y + s * 0.92, fill=col)
    c.ellipse(cx - s * 0.06, y + s * 0.06, cx + s * 0.06, y + s * 0.18, fill=col)


def glyph_slash(c, x, y, s, col):
    c.line([(x + s * 0.12, y + s * 0.12), (x + s * 0.88, y + s * 0.88)], WHITE, s * 0.16)
    c.line([(x + s * 0.12, y + s * 0.12), (x + s * 0.88, y + s * 0.88)], col, s * 0.08)


def glyph_expand(c, x, y, s, col):
    w = s * 0.08
    for (ax, ay), (dx, dy) in (((0.15, 0.15), (1, 1)), ((0.85, 0.15), (-1, 1)), ((0.15, 0.85), (1, -1)),
                               ((0.85, 0.85), (-1, -1))):
        px, py = x + s * ax, y + s * ay
        c.line([(px, py), (px + dx * s * 0.25, py)], col, w)
        c.line([(px, py), (px, py + dy * s * 0.25)], col, w)


def glyph_list(c, x, y, s, col):
    for i in range(3):
        yy = y + s * (0.25 + i * 0.25)
        c.ellipse(x + s * 0.08, yy - s * 0.06, x + s * 0.2, yy + s * 0.06, fill=col)
        c.line([(x + s * 0.32, yy), (x + s * 0.9, yy)], col, s * 0.09)


def glyph_trash(c, x, y, s, col):
    c.line([(x + s * 0.18, y + s * 0.24), (x + s * 0.82, y + s * 0.24)], col, s * 0.08)
    c.rect(x + s * 0.4, y + s * 0.1, x + s * 0.6, y + s * 0.2, outline=col, width=s * 0.06)
    c.polygon([(x + s * 0.25, y + s * 0.32), (x + s * 0.75, y + s * 0.32), (x + s * 0.7, y + s * 0.92),
               (x + s * 0.3, y + s * 0.92)], col)
    for xx in (0.4, 0.5, 0.6):
        c.line([(x + s * xx, y + s * 0.42), (x + s * xx, y + s * 0.82)], WHITE + (220,), s * 0.04)


# ---- the pictures ----

# Wide enough for the English page names beside the glyph ("Base stations").
NAV_W = 160


def navigation():
    names = []
    glyphs = {"BsMana": glyph_base_station, "NetCtrl": glyph_network, "VoiceMana": glyph_microphone,
              "TerminalManager": glyph_handset}
    for key, glyph in glyphs.items():
        states = [("Unselected", NAV_BG, GLYPH, None), ("Selected", ACCENT, WHITE, WHITE)]
        if key != "TerminalManager":
            states.append(("Hover", ACCENT_LIGHT, ACCENT_DARK, ACCENT))
        for state, bg, col, bar in states:
            c = Canvas(NAV_W, 40, bg + (255,))
            if state == "Selected":
                c.vgradient(0, 0, NAV_W, 40, (18, 142, 222), ACCENT_DARK)
            c.rect(0, 39, NAV_W, 40, fill=(232, 232, 232) if state == "Unselected" else bg)
            # The bar goes last so the bottom rule does not cut into it.
            if bar:
                c.rect(0, 0, 4, 40, fill=bar)
            glyph(c, 12, 10, 20, col)
            names.append(c.save("%s%s.png" % (key, state)))
    return names


def title_buttons():
    names = []

    def make(name, bg, draw, col):
        c = Canvas(25, 40, bg)
        draw(c, col)
        names.append(c.save(name))

    def minimise(c, col):
        c.line([(7.5, 21), (17.5, 21)], col, 1.4)

    def maximise(c, col):
        c.rect(7.5, 15, 17.5, 25, outline=col, width=1.3)

    def normal(c, col):
        c.rect(9.5, 14, 18, 22.5, outline=col, width=1.2)
        c.rect(7, 17, 15.5, 25.5, fill=(255, 255, 255, 255), outline=col, width=1.2)

    def close(c, col):
        c.line([(8, 15.5), (17, 24.5)], col, 1.4)
        c.line([(17, 15.5), (8, 24.5)], col, 1.4)

    def close_hover(c, col):
        c.ellipse(3.5, 11, 21.5, 29, fill=RED)
        close(c, WHITE)

    def settings(c, col):
        # A gear: eight teeth around a ring, drawn as spokes under the ring.
        import math
        cx, cy = 12.5, 20
        for k in range(8):
            a = k * math.pi / 4
            c.line([(cx + 3.5 * math.cos(a), cy + 3.5 * math.sin(a)),
                    (cx + 6.2 * math.cos(a), cy + 6.2 * math.sin(a))], col, 2.2)
        c.ellipse(cx - 4.6, cy - 4.6, cx + 4.6, cy + 4.6, outline=col, width=1.6)

    def on_circle(fn):
        def draw(c, col):
            c.ellipse(3.5, 11, 21.5, 29, fill=ACCENT_LIGHT)
            if fn is normal:
                c.rect(9.5, 14, 18, 22.5, outline=col, width=1.2)
                c.rect(7, 17, 15.5, 25.5, fill=ACCENT_LIGHT, outline=col, width=1.2)
            else:
                fn(c, col)
        return draw

    white = WHITE + (255,)
    make("btnMin.png", white, minimise, GLYPH)
    make("btnMinHover.png", white, on_circle(minimise), ACCENT_DARK)
    make("btnMax.png", white, maximise, GLYPH)
    make("btnMaxHover.png", white, on_circle(maximise), ACCENT_DARK)
    make("btnNormal.png", white, normal, GLYPH)
    make("btnNormalHover.png", white, on_circle(normal), ACCENT_DARK)
    make("btnSettings.png", white, settings, GLYPH)
    make("btnSettingsHover.png", white, on_circle(settings), ACCENT_DARK)
    make("btnClose.png", white, close, GLYPH)
    make("btnCloseHover.png", white, close_hover, WHITE)
    strip = (229, 229, 229, 255)  # the title strip of the configuration dialogs and the player
    make("btnClose_1.png", strip, close, GLYPH_DARK)
    make("btnCloseHover_1.png", strip, close_hover, WHITE)
    return names


def push_buttons():
    names = []
    for name, top, bottom, border in (("btnUnselected.png", (252, 252, 252), (232, 236, 241), GREY_LINE),
                                      ("btnHover.png", (232, 244, 253), (204, 228, 247), (120, 174, 222)),
                                      ("btnSelected.png", (18, 142, 222), ACCENT_DARK, ACCENT_DARK)):
        c = Canvas(75, 30)
        c.vgradient(0.5, 0.5, 74.5, 29.5, top, bottom, radius=4)
        c.rect(0.5, 0.5, 74.5, 29.5, outline=border, width=1, radius=4)
        names.append(c.save(name))
    return names


def small_icons():
    names = []
    # alarm switch of the network monitor, 20 x 20
    c = Canvas(20, 20)
    glyph_bell(c, 1, 1, 18, ORANGE)
    names.append(c.save("btnAlarmEn.png"))
    c = Canvas(20, 20)
    glyph_bell(c, 1, 1, 18, DISABLED)
    glyph_slash(c, 1, 1, 18, RED)
    names.append(c.save("btnAlarmDis.png"))

    # 60 x 20 buttons: enlarge view, placement list
    for key, glyph in (("Extend", glyph_expand), ("PanoEditListBtn", glyph_list)):
        for state, top, bottom, border, col in (("En", (18, 142, 222), ACCENT_DARK, ACCENT_DARK, WHITE),
                                                ("Dis", (246, 246, 246), (228, 228, 228), GREY_LINE, DISABLED)):
            c = Canvas(60, 20)
            c.vgradient(0.5, 0.5, 59.5, 19.5, top, bottom, radius=3)
            c.rect(0.5, 0.5, 59.5, 19.5, outline=border, width=1, radius=3)
            glyph(c, 22, 2, 16, col)
            names.append(c.save("%s%s.png" % (key, state)))

    # player, 25 x 25
    c = Canvas(25, 25)
    c.ellipse(0.5, 0.5, 24.5, 24.5, fill=ACCENT)
    c.polygon([(9.5, 7), (9.5, 18), (18.5, 12.5)], WHITE)
    names.append(c.save("btnPlay.png"))
    c = Canvas(25, 25)
    c.ellipse(0.5, 0.5, 24.5, 24.5, fill=ACCENT)
    c.rect(8, 8, 17, 17, fill=WHITE, radius=1)
    names.append(c.save("btnStop.png"))

    # recording switch, 100 x 100: open = recording (red), close = idle (grey)
    for name, ring, core, label in (("btnRecordOpen.png", (255, 214, 214), RED, "REC"),
                                    ("btnRecordClose.png", (226, 226, 226), (150, 150, 150), "OFF")):
        c = Canvas(100, 100)
        c.ellipse(2, 2, 98, 98, fill=ring)
        c.ellipse(12, 12, 88, 88, fill=WHITE)
        c.ellipse(18, 18, 82, 82, fill=core)
        c.text(50, 50, label, 15, WHITE)
        names.append(c.save(name))

    # terminal tile buttons, 28 x 28
    for key, glyph, on in (("TerminalSend", glyph_microphone, GREEN), ("TerminalRecv", glyph_headphone, ACCENT)):
        c = Canvas(28, 28)
        c.ellipse(0.5, 0.5, 27.5, 27.5, fill=on)
        glyph(c, 5, 5, 18, WHITE)
        names.append(c.save(key + "En.png"))
        c = Canvas(28, 28)
        c.ellipse(0.5, 0.5, 27.5, 27.5, fill=(228, 228, 228))
        glyph(c, 5, 5, 18, DISABLED)
        glyph_slash(c, 5, 5, 18, RED)
        names.append(c.save(key + "Dis.png"))
    c = Canvas(28, 28)
    c.ellipse(0.5, 0.5, 27.5, 27.5, fill=(253, 226, 226))
    glyph_trash(c, 6, 5, 16, RED)
    names.append(c.save("TerminalDelete.png"))
    return names


def logo_and_icon():
    names = []
    c = Canvas(120, 40, WHITE + (255,))
    c.ellipse(8, 6, 36, 34, fill=ACCENT)
    glyph_base_station(c, 12, 9, 20, WHITE)
    c.text(42, 20, "VelMs", 17, ACCENT_DARK, anchor="lm")
    names.append(c.save("logo.png"))

    c = Canvas(32, 32)
    c.rect(0.5, 0.5, 31.5, 31.5, fill=ACCENT, radius=7)
    glyph_base_station(c, 5, 4, 22, WHITE)
    names.append(c.save("exeicon.png"))
    return names


def write_qrc(names):
    lines = ["<RCC>", '    <qresource prefix="/images">']
    lines += ["        <file>images/%s</file>" % xml.sax.saxutils.escape(n) for n in sorted(names)]
    lines += ["    </qresource>", "</RCC>", ""]
    with open(os.path.join(HERE, "images.qrc"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def main():
    os.makedirs(OUT, exist_ok=True)
    names = navigation() + title_buttons() + push_buttons() + small_icons() + logo_and_icon()
    write_qrc(names)
    print("%d images written to %s" % (len(names), OUT))


if __name__ == "__main__":
    main()
