#!/usr/bin/python3
"""Generates the panorama assets the application directory is installed with:

  Map.png                      example site plan, 1800 x 950 (the monitor's scene size)
  images/bs_online.png         station image while online
  images/bs_offline.png        station image while offline
  images/bs_maintenance.png    station image while under maintenance
  dong.snd                     alarm bell, headerless PCM: 16 kHz, signed 16-bit little-endian, mono

Run from anywhere: python3 data/panorama/make_assets.py   (needs python3-pil and fonts-wqy-microhei)
"""

import array
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
MAP_SIZE = (1800, 950)
STATION_SIZE = 48
FONT_FILE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"


def font(size):
    try:
        return ImageFont.truetype(FONT_FILE, size)
    except OSError:
        sys.exit("missing %s (Debian package fonts-wqy-microhei)" % FONT_FILE)


def centred_text(draw, box, text, fnt, fill):
    l, t, r, b = draw.textbbox((0, 0), text, font=fnt)
    x = box[0] + (box[2] - box[0] - (r - l)) / 2 - l
    y = box[1] + (box[3] - box[1] - (b - t)) / 2 - t
    draw.text((x, y), text, font=fnt, fill=fill)


def make_map(path):
    w, h = MAP_SIZE
    img = Image.new("RGB", MAP_SIZE, (244, 246, 243))
    d = ImageDraw.Draw(img)

    # Survey grid every 50 map pixels, heavier every 250.
    for x in range(0, w, 50):
        d.line([(x, 0), (x, h)], fill=(232, 235, 231) if x % 250 else (220, 224, 219))
    for y in range(0, h, 50):
        d.line([(0, y), (w, y)], fill=(232, 235, 231) if y % 250 else (220, 224, 219))

    # Green areas and the site fence.
    d.rounded_rectangle([1330, 620, 1740, 900], 30, fill=(214, 232, 206))
    d.rounded_rectangle([60, 640, 420, 900], 30, fill=(214, 232, 206))
    d.rectangle([30, 30, w - 30, h - 30], outline=(150, 160, 150), width=3)

    # Roads with centre lines.
    road = (205, 208, 212)
    d.rectangle([30, 560, w - 30, 620], fill=road)
    d.rectangle([860, 30, 920, 560], fill=road)
    for x in range(40, w - 40, 60):
        d.line([(x, 590), (x + 30, 590)], fill=(255, 255, 255), width=3)
    for y in range(40, 550, 60):
        d.line([(890, y), (890, y + 30)], fill=(255, 255, 255), width=3)

    label = font(30)
    small = font(20)
    buildings = [
        ([80, 80, 500, 330], "一号演播厅", (221, 231, 244)),
        ([540, 80, 820, 330], "二号演播厅", (221, 231, 244)),
        ([80, 370, 440, 520], "导控室", (244, 232, 214)),
        ([480, 370, 820, 520], "设备机房", (236, 222, 236)),
        ([960, 80, 1380, 260], "新闻中心", (221, 231, 244)),
        ([1420, 80, 1740, 260], "转播车库", (230, 230, 230)),
        ([960, 300, 1380, 520], "三号演播厅", (221, 231, 244)),
        ([1420, 300, 1740, 520], "化妆间 / 道具库", (240, 236, 220)),
        ([480, 660, 1280, 900], "办公楼", (230, 236, 228)),
    ]
    for box, name, colour in buildings:
        d.rectangle([box[0] + 6, box[1] + 6, box[2] + 6, box[3] + 6], fill=(222, 224, 221))
        d.rectangle(box, fill=colour, outline=(110, 120, 135), width=3)
        centred_text(d, box, name, label, (60, 66, 80))
    # Doors on the road side.
    for x0, y1 in [(270, 330), (660, 330), (240, 520), (630, 520), (1150, 520), (1560, 520)]:
        d.rectangle([x0, y1 - 4, x0 + 40, y1 + 4], fill=(244, 246, 243))

    centred_text(d, [60, 800, 420, 880], "停车场", small, (90, 110, 90))
    centred_text(d, [1330, 820, 1740, 890], "室外演播区", small, (90, 110, 90))
    # Title plate on the fence, clear of the grid.
    l, t, r, b = d.textbbox((0, 0), "示例厂区平面图", font=small)
    d.rectangle([44, 16, 44 + (r - l) + 20, 44], fill=(244, 246, 243), outline=(150, 160, 150), width=2)
    d.text((54 - l, 30 - (b - t) / 2 - t), "示例厂区平面图", font=small, fill=(90, 96, 104))

    # North arrow.
    cx, cy = 1690, 700
    d.polygon([(cx, cy - 50), (cx - 18, cy + 10), (cx, cy), (cx + 18, cy + 10)], fill=(80, 90, 110))
    centred_text(d, [cx - 20, cy + 14, cx + 20, cy + 44], "北", small, (80, 90, 110))
    img.save(path, optimize=True)


def make_station(path, body, ring, mark):
    s = STATION_SIZE
    scale = 4  # drawn large and scaled down for smooth edges
    big = Image.new("RGBA", (s * scale, s * scale), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    S = s * scale
    d.ellipse([6, 6, S - 6, S - 6], fill=ring)
    d.ellipse([22, 22, S - 22, S - 22], fill=body)
    # Antenna mast with radio waves: a base station at a glance.
    white = (255, 255, 255, 255)
    c = S // 2
    top = 74
    d.polygon([(c, top), (c - 26, S - 40), (c + 26, S - 40)], fill=white)
    d.ellipse([c - 12, top - 12, c + 12, top + 12], fill=white)
    for r in (24, 40):
        d.arc([c - r, top - r, c + r, top + r], 205, 335, fill=white, width=8)
    mark(d, S)
    big.resize((s, s), Image.LANCZOS).save(path, optimize=True)


def online_mark(d, S):
    d.ellipse([S - 70, S - 70, S - 14, S - 14], fill=(255, 255, 255, 255))
    d.line([(S - 58, S - 42), (S - 46, S - 28), (S - 24, S - 58)], fill=(30, 150, 60, 255), width=9)


def offline_mark(d, S):
    d.ellipse([S - 70, S - 70, S - 14, S - 14], fill=(255, 255, 255, 255))
    d.line([(S - 56, S - 56), (S - 28, S - 28)], fill=(200, 30, 30, 255), width=10)
    d.line([(S - 28, S - 56), (S - 56, S - 28)], fill=(200, 30, 30, 255), width=10)


def maintenance_mark(d, S):
    d.ellipse([S - 70, S - 70, S - 14, S - 14], fill=(255, 255, 255, 255))
    # A spanner: handle and open jaw.
    d.line([(S - 56, S - 26), (S - 34, S - 48)], fill=(60, 60, 60, 255), width=10)
    d.ellipse([S - 46, S - 62, S - 22, S - 38], fill=(60, 60, 60, 255))
    d.ellipse([S - 38, S - 60, S - 26, S - 48], fill=(255, 255, 255, 255))


def make_bell(path, rate=16000, seconds=0.8):
    # A struck bell: a few inharmonic partials with exponential decay and a short attack.
    partials = [(880.0, 1.0, 3.5), (1760.0 * 1.19, 0.45, 5.0), (2640.0 * 1.08, 0.25, 7.0), (440.0, 0.35, 2.5)]
    n = int(rate * seconds)
    samples = array.array("h")
    peak = sum(a for _, a, _ in partials)
    for i in range(n):
        t = i / rate
        attack = min(1.0, t / 0.004)
        v = sum(a * math.exp(-k * t) * math.sin(2 * math.pi * f * t) for f, a, k in partials)
        fade = min(1.0, (n - i) / (0.02 * rate))  # no click at the end
        samples.append(int(0.7 * 32767 * attack * fade * v / peak))
    if sys.byteorder != "little":
        samples.byteswap()
    with open(path, "wb") as f:
        f.write(samples.tobytes())


def main():
    images = os.path.join(HERE, "images")
    os.makedirs(images, exist_ok=True)
    make_map(os.path.join(HERE, "Map.png"))
    make_station(os.path.join(images, "bs_online.png"), (40, 170, 80, 255), (40, 170, 80, 90), online_mark)
    make_station(os.path.join(images, "bs_offline.png"), (150, 150, 150, 255), (220, 40, 40, 200), offline_mark)
    make_station(os.path.join(images, "bs_maintenance.png"), (240, 160, 20, 255), (240, 160, 20, 90),
                 maintenance_mark)
    make_bell(os.path.join(HERE, "dong.snd"))


if __name__ == "__main__":
    main()
