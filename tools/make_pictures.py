"""Draws the program's glossy round-button pictures and writes res/Quorl.ico and the toolbar strips res/Toolbar*.bmp
(one per display scale), the icons of the sample endpoints program of the tests (tests/helpers/EndpointsChild.ico) and
of the programs the README pictures show (tools/pictures/*.ico), and tests/helpers/IdleChild.ico, a plain square of a
colour of its own at each size, which tells a test the size of the image a row shows."""
import math
import os
import struct

SAMPLES = 5                  # supersamples per pixel side
MAGENTA = (255, 0, 255)      # toolbar background, keyed exactly at run time
WHITE = (255, 255, 255)
PAPER = (214, 226, 240)      # near-white for the back parts of two-tone symbols
BALL = None                  # paint that restores the ball's own shading (cuts holes)

GREEN = (44, 150, 52)
BLUE = (34, 96, 206)
RED = (200, 36, 36)
GREY = (112, 118, 128)
ORANGE = (220, 118, 22)
TEAL = (18, 136, 146)
PURPLE = (120, 62, 172)


# ---- shapes: predicates over button coordinates (ball radius 1, centre 0,0, y down) ----

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse_ring(cx, cy, a, b, w):
    def inside(x, y, a, b):
        return ((x - cx) / a) ** 2 + ((y - cy) / b) ** 2 <= 1.0
    return lambda x, y: inside(x, y, a + w / 2, b + w / 2) and not inside(x, y, a - w / 2, b - w / 2)


def arc(cx, cy, r, w, start, end):
    """Ring of width w from angle start to end, degrees clockwise from east."""
    span = (end - start) % 360 or 360

    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > w / 2:
            return False
        return (math.degrees(math.atan2(y - cy, x - cx)) - start) % 360 <= span
    return inside


def line(x0, y0, x1, y1, w):
    """Segment of thickness w with round caps."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= w * w / 4
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
            if (ya > y) != (yb > y) and x < xa + (y - ya) * (xb - xa) / (yb - ya):
                hit = not hit
        return hit
    return inside


def rect(x0, y0, x1, y1):
    return polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


def clipped(shape, clip):
    return lambda x, y: shape(x, y) and clip(x, y)


def arrow_head(cx, cy, r, angle, size):
    """Triangle at angle on a circle, pointing clockwise along it."""
    a = math.radians(angle)
    px, py = cx + r * math.cos(a), cy + r * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)          # clockwise tangent
    nx, ny = math.cos(a), math.sin(a)           # outward normal
    return polygon([(px + tx * size, py + ty * size),
                    (px - tx * size * 0.2 + nx * size, py - ty * size * 0.2 + ny * size),
                    (px - tx * size * 0.2 - nx * size, py - ty * size * 0.2 - ny * size)])


# ---- symbols: each answers a list of (shape, paint) drawn in order; w is the stroke width,
#      fine is false at small sizes where only the main strokes fit ----

def circling_arrows(w, fine):
    r = 0.46
    return [(arc(0, 0, r, w * 1.1, 195, 315), WHITE), (arrow_head(0, 0, r, 315, w * 2.1), WHITE),
            (arc(0, 0, r, w * 1.1, 15, 135), WHITE), (arrow_head(0, 0, r, 135, w * 2.1), WHITE)]


def globe(w, fine):
    r = 0.62 if fine else 0.67
    ops = [(arc(0, 0, r, w, 0, 360), WHITE), (ellipse_ring(0, 0, r * (0.48 if fine else 0.4), r, w), WHITE),
           (line(-r, 0, r, 0, w), WHITE)]
    if fine:
        ops.append((line(0, -r, 0, r, w), WHITE))
        for y in (-r * 0.52, r * 0.52):
            ops.append((clipped(line(-r, y, r, y, w * 0.85), disc(0, 0, r)), WHITE))
    return ops


def burst(w, fine):
    ops = [(disc(0, 0, 0.2), WHITE)]
    for i in range(8):
        a = math.radians(i * 45 + 22.5)
        c, s = math.cos(a), math.sin(a)
        ops.append((line(0.34 * c, 0.34 * s, 0.66 * c, 0.66 * s, w), WHITE))
    return ops


def open_folder(w, fine):
    back = polygon([(-0.62, -0.42), (-0.24, -0.42), (-0.14, -0.30), (0.42, -0.30),
                    (0.42, 0.46), (-0.62, 0.46)])
    front = [(-0.40, -0.08), (0.66, -0.08), (0.44, 0.46), (-0.62, 0.46)]
    gap = [(x + dx, y + dy) for (x, y), (dx, dy) in
           zip(front, [(-w / 2, -w / 2), (w / 2, -w / 2), (w / 2, w / 2), (-w / 2, w / 2)])]
    return [(back, PAPER), (polygon(gap), BALL), (polygon(front), WHITE)]


def cross(w, fine):
    d = 0.4
    return [(line(-d, -d, d, d, w * 1.5), WHITE), (line(-d, d, d, -d, w * 1.5), WHITE)]


def power(w, fine):
    return [(arc(0, 0.06, 0.46, w * 1.2, -55, 235), WHITE), (line(0, -0.62, 0, -0.06, w * 1.2), WHITE)]


def magnifier(w, fine):
    cx, cy, r, arm = -0.12, -0.12, 0.36, 0.17
    return [(line(cx + r * 0.7, cy + r * 0.7, 0.58, 0.58, w * 1.7), WHITE),
            (arc(cx, cy, r, w, 0, 360), WHITE),
            (line(cx - arm, cy, cx + arm, cy, w * 0.9), WHITE),
            (line(cx, cy - arm, cx, cy + arm, w * 0.9), WHITE)]


def pages(w, fine):
    ops = [(rect(-0.50, -0.60, 0.18, 0.22), PAPER),
           (rect(-0.22 - w / 2, -0.28 - w / 2, 0.46 + w / 2, 0.56 + w / 2), BALL),
           (rect(-0.22, -0.28, 0.46, 0.56), WHITE)]
    for y in (-0.12, 0.08, 0.28):
        ops.append((rect(-0.10, y, 0.34, y + w * 0.55), BALL))
    return ops


def letter_i(w, fine):
    return [(disc(0, -0.42, w * 1.1), WHITE), (rect(-w * 0.8, -0.16, w * 0.8, 0.46), WHITE),
            (rect(-w * 1.9, -0.16, w * 0.8, -0.16 + w * 0.9), WHITE),
            (rect(-w * 1.9, 0.46 - w * 0.9, w * 1.9, 0.46), WHITE)]


def rack(w, fine):
    ops = []
    for y in (-0.44, -0.08, 0.28):
        ops.append((rect(-0.52, y, 0.52, y + 0.26), WHITE))
        ops.append((disc(0.34, y + 0.13, w * 0.6), BALL))
    return ops


def app_window(w, fine):
    return [(rect(-0.56, -0.46, 0.56, 0.46), WHITE), (rect(-0.56 + w, -0.22, 0.56 - w, 0.46 - w), PAPER)]


def speech(w, fine):
    return [(polygon([(-0.56, -0.42), (0.56, -0.42), (0.56, 0.22), (-0.04, 0.22), (-0.34, 0.52), (-0.30, 0.22),
                      (-0.56, 0.22)]), WHITE)]


def waves(w, fine):
    """A dot sending waves to both sides: the list following the machine as it changes."""
    ops = [(disc(0, 0, 0.15), WHITE)]
    for r in ((0.34, 0.58) if fine else (0.42,)):
        ops += [(arc(0, 0, r, w, -45, 45), WHITE), (arc(0, 0, r, w, 135, 225), WHITE)]
    return ops


# The toolbar strip, left to right: ball colour and symbol.
PICTURES = [
    (GREEN, circling_arrows),   # Refresh
    (BLUE, globe),              # TCP, also the program icon
    (BLUE, burst),              # UDP
    (BLUE, open_folder),        # Path
    (RED, cross),               # Kill
    (RED, power),               # Close
    (GREEN, magnifier),         # Properties
    (GREEN, pages),             # Copy
    (GREY, letter_i),           # About
    (GREEN, waves),             # Live
]
ICON_PICTURE = 1
# The sample endpoints program: a picture of its own, so that its rows show an icon that is not Quorl's.
SAMPLE_ICON = (RED, burst)
# The toolbar's picture size at each display scale from 100% (the 96-DPI design) to 300%.
TOOLBAR_SIZES = (32, 40, 48, 56, 64, 80, 96)
# Quorl's own icon and the sample program's: a true-colour image for the large size, sixteen colours for the small.
PROGRAM_IMAGES = ((48, 24), (16, 4))
# Quorl's icon also holds a true-colour image of twice the large size, from which the About box draws its picture
# above 100%.
QUORL_IMAGES = PROGRAM_IMAGES + ((96, 24),)
# The programs of the README pictures: their names and pictures, at the sizes of the small icons from 100% to 200%
# and the large one, so that their rows stay sharp at every scale.
PICTURE_PROGRAMS = (('webserver', (ORANGE, rack)), ('browser', (TEAL, app_window)), ('chat', (PURPLE, speech)))
PICTURE_PROGRAM_IMAGES = ((48, 24), (32, 24), (24, 24), (20, 24), (16, 24))
# The test icon: one plain colour per small-icon size of 96, 120, 144 and 192 DPI.
SIZED_SQUARES = ((16, (255, 0, 0)), (20, (0, 160, 0)), (24, (0, 0, 255)), (32, (255, 200, 0)))


# ---- the glossy button ----

def mix(a, b, t):
    return tuple(p + (q - p) * t for p, q in zip(a, b))


def smoothstep(e0, e1, v):
    t = max(0.0, min(1.0, (v - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def body(base, x, y):
    """Ball shading without gloss: darker top, glow at the bottom, darker rim."""
    r = math.hypot(x, y)
    colour = tuple(c * (0.78 + 0.22 * (y + 1) / 2) for c in base)
    glow = max(0.0, 1 - math.hypot(x, y - 0.75) / 0.85) ** 2
    colour = mix(colour, mix(base, WHITE, 0.45), glow * 0.7)
    return mix(colour, tuple(c * 0.45 for c in base), smoothstep(0.72, 1.0, r) * 0.8)


def gloss(colour, x, y, strength):
    """White highlight in the upper part, fading downward and at its edge."""
    a, b, cy = 0.74, 0.50, -0.44
    e = (x / a) ** 2 + ((y - cy) / b) ** 2
    if e >= 1:
        return colour
    fade = 1 - (y - (cy - b)) / (2 * b)
    return mix(colour, WHITE, strength * fade ** 1.3 * smoothstep(1.0, 0.8, e))


def paint_at(ops, x, y):
    paint = BALL
    for shape, colour in ops:
        if shape(x, y):
            paint = colour
    return paint


def render_button(base, symbol, size):
    """Answers size x size pixels, top row first: an RGB triple or None outside the ball."""
    unit = 1 / (size / 2 - 0.5)
    fine = size >= 24
    ops = symbol(max(0.13, 1.2 * unit), fine)
    shine = 0.7 if fine else 0.35       # a small button keeps its symbol readable
    rim = tuple(c * 0.4 for c in base)
    shadow = min(1.2 * unit, 0.08)

    def colour_at(x, y, sx, sy):
        """One sample: the dark rim off the ball, else the symbol or the shaded body, then gloss."""
        if x * x + y * y > 1:
            return rim
        colour = paint_at(ops, sx, sy)
        if colour is BALL:
            colour = body(base, x, y)
            if paint_at(ops, sx - shadow, sy - shadow) is not BALL:
                colour = mix(colour, rim, 0.6)
        return gloss(colour, x, y, shine)

    def pixel(i, j):
        """Mean of the pixel's samples, or None when less than half of it lies on the ball."""
        steps = [(k + 0.5) / SAMPLES for k in range(SAMPLES)]
        points = [((i + u - size / 2) * unit, (j + v - size / 2) * unit) for v in steps for u in steps]
        if sum(x * x + y * y <= 1 for x, y in points) * 2 < len(points):
            return None
        # a small symbol is sampled once, half a pixel off centre, so thin strokes fill whole pixels
        centre = ((i + 1 - size / 2) * unit, (j + 1 - size / 2) * unit)
        colours = [colour_at(x, y, *((x, y) if fine else centre)) for x, y in points]
        return tuple(int(round(sum(c[k] for c in colours) / len(colours))) for k in range(3))

    return [[pixel(i, j) for i in range(size)] for j in range(size)]


# ---- palette: median cut over the colours in use, nearest-colour mapping ----

def box_stats(box):
    n = sum(c for _, c in box)
    mean = tuple(sum(col[k] * c for col, c in box) / n for k in range(3))
    error = sum(c * sum((col[k] - mean[k]) ** 2 for k in range(3)) for col, c in box)
    return mean, error


def split(box):
    spans = [max(col[k] for col, _ in box) - min(col[k] for col, _ in box) for k in range(3)]
    k = spans.index(max(spans))
    box = sorted(box, key=lambda e: (e[0][k], e[0]))
    half, run = sum(c for _, c in box) / 2, 0
    for cut, (_, c) in enumerate(box[:-1], 1):
        run += c
        if run >= half:
            break
    return box[:cut], box[cut:]


def median_cut(pixels, count):
    """Answers at most count colours that stand for the given pixels."""
    histogram = {}
    for p in pixels:
        histogram[p] = histogram.get(p, 0) + 1
    boxes = [sorted(histogram.items())]
    stats = [box_stats(boxes[0])]
    while len(boxes) < count:
        candidates = [(s[1], -i) for i, s in enumerate(stats) if len(boxes[i]) > 1]
        if not candidates:
            break
        i = -max(candidates)[1]
        halves = split(boxes.pop(i))
        stats.pop(i)
        boxes[i:i] = halves
        stats[i:i] = [box_stats(h) for h in halves]
    return [tuple(int(round(v)) for v in s[0]) for s in stats]


def index_colours(rows, background, count):
    """Palette of count entries (background first, the rest by median cut) and the rows as indices."""
    palette = [background] + median_cut([p for row in rows for p in row if p is not None], count - 1)
    palette += [(0, 0, 0)] * (count - len(palette))
    memo = {}
    return palette, [[0 if p is None else nearest(palette, p, memo) for p in row] for row in rows]


def nearest(palette, colour, memo):
    """Index of the closest palette entry, leaving out entry 0 (the background)."""
    if colour not in memo:
        memo[colour] = min(range(1, len(palette)),
                           key=lambda n: (sum((palette[n][k] - colour[k]) ** 2 for k in range(3)), n))
    return memo[colour]


# ---- file writers ----

def info_header(width, height, bits, image_size, colours):
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, image_size, 2835, 2835, colours, 0)


def palette_bytes(palette):
    return b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in palette)


def pack_rows(rows, bits):
    """Bottom-up rows of indices (or BGR triples at 24 bits), each padded to 4 bytes."""
    out = bytearray()
    for row in reversed(rows):
        if bits == 24:
            data = b''.join(bytes((b, g, r)) for r, g, b in row)
        else:
            per = 8 // bits
            data = bytes(sum(v << (8 - bits * (n + 1)) for n, v in enumerate(row[i:i + per]))
                         for i in range(0, len(row), per))
        out += data + bytes(-len(data) % 4)
    return bytes(out)


def toolbar_bitmap(size):
    """The pictures side by side at one size, 8 bits per pixel on magenta."""
    buttons = [render_button(base, symbol, size) for base, symbol in PICTURES]
    rows = [[p for button in buttons for p in button[j]] for j in range(size)]
    palette, indices = index_colours(rows, MAGENTA, 256)
    bits = pack_rows(indices, 8)
    offset = 14 + 40 + 1024
    return (b'BM' + struct.pack('<IHHI', offset + len(bits), 0, 0, offset)
            + info_header(len(PICTURES) * size, size, 8, len(bits), 256) + palette_bytes(palette) + bits)


def toolbar_file(size):
    return 'res/Toolbar.bmp' if size == 32 else 'res/Toolbar%d.bmp' % size


def button_rows(picture):
    """The rows of a picture at a size: the glossy button, None outside the ball."""
    base, symbol = picture
    return lambda size: render_button(base, symbol, size)


def square_rows(colour):
    return lambda size: [[colour] * size for _ in range(size)]


def icon_image(draw, size, bits):
    """One icon image: header, palette (when indexed), colour bits and the AND mask."""
    rows = draw(size)
    mask = pack_rows([[1 if p is None else 0 for p in row] for row in rows], 1)
    if bits == 24:
        palette = []
        colour = pack_rows([[p or (0, 0, 0) for p in row] for row in rows], 24)
    else:
        palette, indices = index_colours(rows, (0, 0, 0), 16)
        colour = pack_rows(indices, 4)
    return (info_header(size, size * 2, bits, len(colour) + len(mask), len(palette))
            + palette_bytes(palette) + colour + mask)


def icon_file(images):
    """An icon file of (size, bits per pixel, rows at a size) images, in that order."""
    images = [(size, bits, icon_image(draw, size, bits)) for size, bits, draw in images]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bits, data in images:
        out += struct.pack('<BBBBHHII', size, size, 16 if bits == 4 else 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b''.join(data for _, _, data in images)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    def program_icon(picture, images):
        return icon_file([(size, bits, button_rows(picture)) for size, bits in images])
    outputs = [('res/Quorl.ico', program_icon(PICTURES[ICON_PICTURE], QUORL_IMAGES)),
               ('tests/helpers/EndpointsChild.ico', program_icon(SAMPLE_ICON, PROGRAM_IMAGES)),
               ('tests/helpers/IdleChild.ico', icon_file([(size, 24, square_rows(colour))
                                                          for size, colour in SIZED_SQUARES]))]
    outputs += [(toolbar_file(size), toolbar_bitmap(size)) for size in TOOLBAR_SIZES]
    outputs += [('tools/pictures/%s.ico' % name, program_icon(picture, PICTURE_PROGRAM_IMAGES))
                for name, picture in PICTURE_PROGRAMS]
    for name, data in outputs:
        with open(os.path.join(root, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
