#!/usr/bin/env python3
"""Draws the window programs' banner (1200 x 300, 24-bit BMP) and application icon (ICO with
16 to 256 pixel images at 32 bits) from the shapes below; standard library only, so the build
needs nothing but Python.

    draw_resources.py OUTPUT_FOLDER   writes banner.bmp and app.ico there
"""

import math
import os
import struct
import sys

# The pages' warm palette, and the darker tones the pictures add to it.
CREAM = (251, 246, 236)
INK = (36, 30, 24)
GOLD = (232, 182, 96)
RUST_DEEP = (92, 38, 24)
RUST = (170, 74, 38)
AMBER = (226, 132, 62)
HILL_FAR = (120, 58, 34)
HILL_NEAR = (64, 32, 22)

BANNER_W, BANNER_H = 1200, 300
ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 128, 256)


def mix(a, b, t):
    t = min(1.0, max(0.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def arc(cx, cy, rx, ry, a0, a1, steps=16):
    """Points along an ellipse arc, angles in degrees, y up."""
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * k / steps)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * k / steps))) for k in range(steps + 1)]


# A stroke font for the product name: each glyph is (advance width, polylines), in units
# with the baseline at y = 0, capitals 10 high and small letters 6.5 high.
def bowl(x0=0.0):
    return arc(x0 + 3, 3.25, 3, 3.25, 0, 360, 24)


GLYPHS = {
    "V": (7, [[(0, 10), (3.5, 0), (7, 10)]]),
    "D": (7, [[(0, 0), (0, 10), (3, 10)] + arc(3, 5, 4, 5, 90, -90, 20) + [(0, 0)]]),
    "o": (6, [bowl()]),
    "e": (6, [[(0, 3.25), (6, 3.25)] + arc(3, 3.25, 3, 3.25, 0, 315, 24)]),
    "l": (0, [[(0, 0), (0, 10.5)]]),
    "m": (7, [[(0, 0), (0, 6.5)], [(0, 4.2)] + arc(1.75, 4.2, 1.75, 2.3, 180, 0, 10) + [(3.5, 0)],
              [(3.5, 4.2)] + arc(5.25, 4.2, 1.75, 2.3, 180, 0, 10) + [(7, 0)]]),
    "r": (3.6, [[(0, 0), (0, 6.5)], [(0, 3.6)] + arc(2.6, 3.6, 2.6, 2.9, 180, 70, 10)]),
    "a": (6, [bowl(), [(6, 0), (6, 6.5)]]),
    "d": (6, [bowl(), [(6, 0), (6, 10.5)]]),
    "u": (6, [[(0, 6.5), (0, 3.25)] + arc(3, 3.25, 3, 3.25, 180, 360, 16) + [(6, 6.5)], [(6, 6.5), (6, 0)]]),
    "i": (0, [[(0, 0), (0, 6.5)], [(0, 9.2), (0, 9.3)]]),
    " ": (2.2, []),
}


def segments_of(text, origin_x, baseline, scale, gap):
    """Pixel-space segments of every glyph, one list per glyph, and the text's width."""
    glyphs, x = [], 0.0
    for ch in text:
        width, lines = GLYPHS[ch]
        segs = []
        for line in lines:
            pts = [(origin_x + (x + px) * scale, baseline - py * scale) for px, py in line]
            segs += [(pts[k], pts[k + 1]) for k in range(len(pts) - 1)]
        if segs:
            glyphs.append(segs)
        x += width + gap
    return glyphs, (x - gap) * scale


def text_width(text, scale, gap):
    return segments_of(text, 0, 0, scale, gap)[1]


def segment_distance(px, py, a, b):
    ax, ay = a
    dx, dy = b[0] - ax, b[1] - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    ex, ey = px - (ax + t * dx), py - (ay + t * dy)
    return math.sqrt(ex * ex + ey * ey)


def stroke_coverage(glyphs, thickness, w, h):
    """Anti-aliased coverage (0..1) of the strokes, as a sparse map {(x, y): coverage}."""
    cover = {}
    half = thickness / 2
    for segs in glyphs:
        xs = [p[0] for s in segs for p in s]
        ys = [p[1] for s in segs for p in s]
        x0, x1 = max(0, int(min(xs) - half - 2)), min(w - 1, int(max(xs) + half + 2))
        y0, y1 = max(0, int(min(ys) - half - 2)), min(h - 1, int(max(ys) + half + 2))
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                d = min(segment_distance(x + 0.5, y + 0.5, a, b) for a, b in segs)
                c = max(0.0, min(1.0, half + 0.5 - d))
                if c > 0:
                    cover[(x, y)] = max(cover.get((x, y), 0.0), c)
    return cover


def hill(x, base, amplitude, period, phase):
    return base - amplitude * (0.6 * math.sin(x / period + phase) + 0.4 * math.sin(x / (period * 0.43) + phase * 2))


def draw_banner():
    w, h = BANNER_W, BANNER_H
    sun_x, sun_y, sun_r = 1085.0, 250.0, 62.0
    pixels = []
    for y in range(h):
        row = []
        v = y / (h - 1)
        sky = mix(RUST_DEEP, RUST, v / 0.55) if v < 0.55 else mix(RUST, AMBER, (v - 0.55) / 0.45)
        for x in range(w):
            colour = sky
            d = math.hypot(x - sun_x, y - sun_y)
            colour = mix(colour, GOLD, 0.55 * math.exp(-((d / (sun_r * 2.6)) ** 2)))
            if d < sun_r:
                colour = mix(colour, (246, 206, 130), min(1.0, sun_r - d))
            far = hill(x, 262, 16, 90, 0.7)
            if y >= far:
                colour = mix(colour, HILL_FAR, min(1.0, y - far + 0.5))
            near = hill(x, 284, 12, 60, 2.1)
            if y >= near:
                colour = mix(colour, HILL_NEAR, min(1.0, y - near + 0.5))
            row.append(colour)
        pixels.append(row)

    # The product name sits in the middle of the picture, so that a page showing only a
    # centred band of the banner still shows all of it.
    title, scale, gap, thickness = "Velmora Dodududi", 7.2, 2.3, 12.0
    width = text_width(title, scale, gap)
    origin = (w - width) / 2
    baseline = h / 2 + 10 * scale / 2
    glyphs, _ = segments_of(title, origin, baseline, scale, gap)
    shadow = stroke_coverage([[((a[0] + 4, a[1] + 4), (b[0] + 4, b[1] + 4)) for a, b in g] for g in glyphs],
                             thickness + 2, w, h)
    for (x, y), c in shadow.items():
        pixels[y][x] = mix(pixels[y][x], INK, 0.55 * c)
    for (x, y), c in stroke_coverage(glyphs, thickness, w, h).items():
        pixels[y][x] = mix(pixels[y][x], CREAM, c)

    # Gold rules above and below the name frame it within the centred band.
    for rule_y in (int(baseline - 10 * scale - 26), int(baseline + 22)):
        for x in range(int(origin), int(origin + width)):
            edge = min(x - origin, origin + width - x)
            pixels[rule_y][x] = mix(pixels[rule_y][x], GOLD, min(1.0, edge / 120))
    return pixels


def write_bmp(path, pixels):
    h, w = len(pixels), len(pixels[0])
    stride = (w * 3 + 3) & ~3
    body = bytearray()
    for row in reversed(pixels):  # bottom-up rows
        line = bytearray()
        for r, g, b in row:
            line += bytes((round(b), round(g), round(r)))
        body += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(body), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + body)


def rounded_rect_distance(x, y, cx, cy, half_w, half_h, radius):
    qx, qy = abs(x - cx) - half_w + radius, abs(y - cy) - half_h + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def figure_distance(x, y, cx, top, size):
    """A person seen from the front: a round head over rounded shoulders."""
    head = math.hypot(x - cx, y - (top + 0.16 * size)) - 0.15 * size
    body = rounded_rect_distance(x, y, cx, top + 0.62 * size, 0.3 * size, 0.3 * size, 0.22 * size)
    return min(head, body)


def draw_icon(n):
    """One icon image, n x n RGBA rows, top row first."""
    s = float(n)
    rows = []
    for y in range(n):
        row = []
        for x in range(n):
            px, py = x + 0.5, y + 0.5
            tile = rounded_rect_distance(px, py, s / 2, s / 2, s * 0.47, s * 0.47, s * 0.2)
            alpha = max(0.0, min(1.0, 0.5 - tile))
            colour = mix(AMBER, RUST_DEEP, py / s)
            # Two characters side by side: the one behind in gold, the one in front in cream,
            # each with a dark outline so that they stay apart at small sizes.
            back = figure_distance(px, py, s * 0.62, s * 0.2, s * 0.6)
            front = figure_distance(px, py, s * 0.4, s * 0.3, s * 0.62)
            outline = max(1.0, s / 40)
            colour = mix(colour, INK, max(0.0, min(1.0, 0.5 - (back - outline))) * 0.6)
            colour = mix(colour, GOLD, max(0.0, min(1.0, 0.5 - back)))
            colour = mix(colour, INK, max(0.0, min(1.0, 0.5 - (front - outline))) * 0.7)
            colour = mix(colour, CREAM, max(0.0, min(1.0, 0.5 - front)))
            row.append((colour, alpha))
        rows.append(row)
    return rows


def icon_image(n):
    rows = draw_icon(n)
    colour = bytearray()
    for row in reversed(rows):  # bottom-up rows
        for (r, g, b), a in row:
            colour += bytes((round(b * a), round(g * a), round(r * a), round(a * 255)))
    mask_stride = ((n + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return info + colour + mask


def write_ico(path, sizes):
    images = [icon_image(n) for n in sizes]
    offset = 6 + 16 * len(sizes)
    directory = struct.pack("<HHH", 0, 1, len(sizes))
    for n, image in zip(sizes, images):
        side = 0 if n >= 256 else n  # 0 stands for 256 in the directory
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(directory + b"".join(images))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_bmp(os.path.join(out, "banner.bmp"), draw_banner())
    write_ico(os.path.join(out, "app.ico"), ICON_SIZES)


if __name__ == "__main__":
    main()
