"""The pieces of the board: face-down tiles, the four tile faces, the special
tiles, the flip and turn-back animations, the clearing burst and the
end-of-round cells, all on the 58-pixel cell grid of the own board (21 for the
small boards).
"""
import math
import random

from PIL import Image, ImageChops, ImageFilter

from paint import (Sketch, darker, glossy_panel, layer, lighter, mix, over, rounded_mask,
                   scale_mask, shadow, vertical_gradient, WHITE)

CELL = 58
SMALL_CELL = 21
TILE_INSET = 2
TILE_RADIUS = 10

WELL = (20, 27, 52)          # the board's well between the sockets
SOCKET = (29, 39, 72)        # the socket every cell sits in
EDGE = mix(WELL, SOCKET, 0.6)  # what a tile's soft edge lies on

# The four kinds: colour and symbol, distinct in hue and in shape.
KINDS = [
    {"name": "heart", "colour": (228, 62, 78)},
    {"name": "gem", "colour": (46, 124, 226)},
    {"name": "clover", "colour": (52, 172, 84)},
    {"name": "star", "colour": (244, 170, 28)},
]
BACK = (124, 108, 204)       # face-down tiles: a violet none of the faces has
REVERSE = (214, 66, 164)
CYCLONE = (18, 170, 178)
STONE = (96, 102, 120)


# --- Symbols, as masks on a cell ---------------------------------------------

def heart_points(cx, cy, r):
    points = []
    for i in range(96):
        t = 2 * math.pi * i / 96
        x = 16 * math.sin(t) ** 3
        y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        points.append((cx + x * r / 16.5, cy + (y + 1.5) * r / 16.5))
    return points


def star_points(cx, cy, r, inner=0.46, tips=5, turn=-math.pi / 2):
    points = []
    for i in range(tips * 2):
        radius = r if i % 2 == 0 else r * inner
        angle = turn + math.pi * i / tips
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return points


def gem_points(cx, cy, r):
    return [(cx - r, cy - 0.28 * r), (cx - 0.52 * r, cy - 0.78 * r), (cx + 0.52 * r, cy - 0.78 * r),
            (cx + r, cy - 0.28 * r), (cx, cy + 0.95 * r)]


def symbol_mask(name, size, cx, cy, r):
    sketch = Sketch(size[0], size[1])
    if name == "heart":
        sketch.polygon(heart_points(cx, cy, r))
    elif name == "gem":
        sketch.polygon(gem_points(cx, cy, r))
    elif name == "clover":
        lobe = 0.43 * r
        for angle in (-90, 30, 150):
            a = math.radians(angle)
            x, y = cx + 0.48 * r * math.cos(a), cy - 0.08 * r + 0.48 * r * math.sin(a)
            sketch.ellipse(x - lobe, y - lobe, x + lobe, y + lobe)
        sketch.ellipse(cx - 0.3 * r, cy - 0.38 * r, cx + 0.3 * r, cy + 0.22 * r)
        sketch.line([(cx, cy + 0.1 * r), (cx + 0.12 * r, cy + 0.6 * r), (cx + 0.32 * r, cy + 0.95 * r)], 0.17 * r)
    elif name == "star":
        sketch.polygon(star_points(cx, cy + 0.05 * r, r * 1.05))
    return sketch.mask()


def symbol_details(name, size, cx, cy, r):
    """Darker lines inside a symbol (the gem's facets); None when it has none."""
    if name != "gem":
        return None
    sketch = Sketch(size[0], size[1])
    top = cy - 0.78 * r
    girdle = cy - 0.28 * r
    width = 0.06 * r
    sketch.line([(cx - r * 0.96, girdle), (cx + r * 0.96, girdle)], width)
    sketch.line([(cx - 0.2 * r, top), (cx - 0.42 * r, girdle), (cx, cy + 0.9 * r)], width)
    sketch.line([(cx + 0.2 * r, top), (cx + 0.42 * r, girdle), (cx, cy + 0.9 * r)], width)
    return sketch.mask()


def emboss_symbol(picture, mask, colour, details=None):
    """A light symbol with a dark shadow under it and a soft glow, on a tile of colour."""
    size = picture.size
    over(picture, shadow(mask, (0, 2), 1.2, 0.55, darker(colour, 0.55)))
    fill = vertical_gradient(size[0], size[1], [(0, WHITE), (0.55, lighter(colour, 0.82)), (1, lighter(colour, 0.55))])
    over(picture, layer(size, fill, mask))
    if details is not None:
        over(picture, layer(size, lighter(colour, 0.2), ImageChops.multiply(details, mask)))
    return picture


# --- Tiles -------------------------------------------------------------------

def tile_body(colour, size=CELL, inset=TILE_INSET, radius=TILE_RADIUS, gloss=0.38):
    """A glossy tile of colour filling a cell with a small margin and a soft shadow."""
    out = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    body = rounded_mask(size, size, radius, inset)
    over(out, shadow(body, (0, 2 if size > 30 else 1), 1.4 if size > 30 else 0.7, 0.55))
    panel = glossy_panel(size, size, radius, lighter(colour, 0.28), darker(colour, 0.22), darker(colour, 0.5),
                         gloss=gloss, inset=inset)
    over(out, panel)
    return out


def back_tile(size=CELL):
    """The face-down tile: violet, with a light frame line and a four-pointed sparkle."""
    if size == CELL:
        out = tile_body(BACK)
        line = Sketch(size, size).rounded(8, 8, size - 8, size - 8, 6).mask()
        hole = Sketch(size, size).rounded(9.5, 9.5, size - 9.5, size - 9.5, 5).mask()
        over(out, layer(out.size, lighter(BACK, 0.6), scale_mask(ImageChops.subtract(line, hole), 0.55)))
        sparkle = Sketch(size, size).polygon(star_points(29, 29, 11, 0.28, 4)).mask()
        dot = Sketch(size, size).polygon(star_points(29, 29, 5.5, 0.3, 4, math.pi / 4)).mask()
        emboss_symbol(out, ImageChops.lighter(sparkle, scale_mask(dot, 0.7)), BACK)
        return out
    out = tile_body(BACK, size, 1, 4, 0.3)
    sparkle = Sketch(size, size).polygon(star_points(size / 2, size / 2, 4.6, 0.3, 4)).mask()
    over(out, layer(out.size, lighter(BACK, 0.75), sparkle))
    return out


def face_tile(kind):
    colour = KINDS[kind]["colour"]
    out = tile_body(colour)
    name = KINDS[kind]["name"]
    r = 17 if name != "star" else 18
    mask = symbol_mask(name, out.size, 29, 28, r)
    emboss_symbol(out, mask, colour, symbol_details(name, out.size, 29, 28, r))
    return out


def faces_strip():
    """The four faces side by side, kind k at 59k with one clear column after each."""
    strip = Image.new("RGBA", (59 * len(KINDS), CELL), (255, 255, 255, 0))
    for kind in range(len(KINDS)):
        strip.alpha_composite(face_tile(kind), (59 * kind, 0))
    return strip


# --- Special tiles -----------------------------------------------------------

def arrows_mask(size, angle):
    """Two curved arrows chasing each other round the centre."""
    cx = cy = size / 2
    sketch = Sketch(size, size)
    radius = 13
    for half in (0, math.pi):
        start = angle + half + 0.35
        stop = angle + half + math.pi - 0.55
        arc = [(cx + radius * math.cos(start + (stop - start) * i / 20),
                cy + radius * math.sin(start + (stop - start) * i / 20)) for i in range(21)]
        sketch.line(arc, 4.6)
        # The head points along the turn.
        tip_angle = stop + 0.55
        tip = (cx + radius * math.cos(tip_angle), cy + radius * math.sin(tip_angle))
        base = stop
        outer = (cx + (radius + 5.2) * math.cos(base), cy + (radius + 5.2) * math.sin(base))
        inner = (cx + (radius - 5.2) * math.cos(base), cy + (radius - 5.2) * math.sin(base))
        sketch.polygon([tip, outer, inner])
    return sketch.mask()


def reverse_frames():
    """Nine frames: the arrows turn half a round in eight steps, then rest with a glint (the ninth is held)."""
    frames = []
    for i in range(9):
        out = tile_body(REVERSE)
        turn = math.pi * (i + 1) / 8 if i < 8 else 0
        emboss_symbol(out, arrows_mask(CELL, turn - math.pi / 2), REVERSE)
        if i == 8:
            glint = Sketch(CELL, CELL).polygon(star_points(42, 16, 6, 0.22, 4)).mask()
            over(out, layer(out.size, WHITE, glint))
        frames.append(out)
    return frames


def swirl_mask(size, angle):
    cx = cy = size / 2
    sketch = Sketch(size, size)
    for arm in range(3):
        base = angle + arm * 2 * math.pi / 3
        points = []
        for i in range(24):
            t = i / 23
            r = 3 + 17 * t
            a = base + 2.4 * t
            points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        # The arm thins out towards its end.
        for i in range(len(points) - 1):
            width = 5.2 - 3.6 * i / len(points)
            sketch.line([points[i], points[i + 1]], width)
    sketch.ellipse(cx - 4, cy - 4, cx + 4, cy + 4)
    return sketch.mask()


def cyclone_frames():
    """Eight frames of a three-armed swirl turning a third of a round."""
    frames = []
    for i in range(8):
        out = tile_body(CYCLONE)
        emboss_symbol(out, swirl_mask(CELL, -i * (2 * math.pi / 3) / 8), CYCLONE)
        frames.append(out)
    return frames


# --- Flips -------------------------------------------------------------------

FLIP_SIZE = (66, 70)
FLIP_OFFSET = (4, 6)  # where the cell lies in a flip frame


def squeezed(tile, share, lift, shade):
    """The tile turned about its vertical axis to `share` of its width, raised by `lift`."""
    canvas = Image.new("RGBA", FLIP_SIZE, (0, 0, 0, 0))
    grow = 1 + 0.07 * lift
    width = max(2, int(round(CELL * share * grow)))
    height = int(round(CELL * grow))
    turned = tile.resize((width, height), Image.LANCZOS)
    if shade:
        dark = Image.new("RGBA", turned.size, (0, 0, 0, int(255 * shade)))
        dark.putalpha(ImageChops.multiply(dark.getchannel("A"), turned.getchannel("A")))
        turned.alpha_composite(dark)
    cx = FLIP_OFFSET[0] + CELL / 2
    cy = FLIP_OFFSET[1] + CELL / 2 - 4 * lift
    canvas.alpha_composite(turned, (int(round(cx - width / 2)), int(round(cy - height / 2))))
    return canvas


def flip_frames(kind):
    """Face-down tile turning over to the face of kind: seven frames; the last is the face in its place."""
    back = back_tile()
    face = face_tile(kind)
    steps = [(back, 1.0, 0.0, 0.0), (back, 0.72, 0.5, 0.1), (back, 0.34, 0.9, 0.25),
             (face, 0.34, 1.0, 0.25), (face, 0.72, 0.7, 0.1), (face, 1.0, 0.3, 0.0), (face, 1.0, 0.0, 0.0)]
    return [squeezed(tile, share, lift, shade) for tile, share, lift, shade in steps]


def turn_back_frames(kind):
    return list(reversed(flip_frames(kind)))


# --- The clearing burst and the end of a round --------------------------------

def socket(size=CELL):
    """One cell of the well: the socket a tile sits in."""
    out = Image.new("RGBA", (size, size), WELL + (255,))
    inset = 3 if size == CELL else 1
    radius = 9 if size == CELL else 4
    hole = rounded_mask(size, size, radius, inset)
    over(out, layer(out.size, SOCKET, hole))
    rim = ImageChops.subtract(hole, ImageChops.offset(hole, 0, 2)).filter(ImageFilter.GaussianBlur(0.8))
    over(out, layer(out.size, (6, 9, 22), scale_mask(rim, 0.8)))
    low = ImageChops.subtract(hole, ImageChops.offset(hole, 0, -1))
    over(out, layer(out.size, (60, 74, 120), scale_mask(low, 0.5)))
    return out


def light(picture, colour, mask):
    """Light of colour through mask added onto picture (screen blending: bright, never muddy)."""
    glow = Image.new("RGB", picture.size, colour)
    glow = ImageChops.multiply(glow, Image.merge("RGB", (mask, mask, mask)))
    lit = ImageChops.screen(picture.convert("RGB"), glow).convert("RGBA")
    lit.putalpha(picture.getchannel("A"))
    picture.paste(lit)
    return picture


def bomb_frames():
    """Ten opaque frames on the socket: a flash, a ring and sparks that fade back to the empty socket."""
    generator = random.Random(58)
    sparks = []
    for i in range(12):
        angle = 2 * math.pi * i / 12 + generator.uniform(-0.2, 0.2)
        speed = generator.uniform(0.8, 1.1)
        colour = [(255, 226, 120), (255, 160, 70), (255, 250, 210), (120, 210, 255)][i % 4]
        sparks.append((angle, speed, colour))
    frames = []
    count = 10
    for i in range(count):
        t = i / (count - 1)
        out = socket().copy()
        size = out.size
        if i < count - 1:
            glow = Sketch(*size)
            radius = 10 + 14 * t ** 0.6
            glow.ellipse(29 - radius, 29 - radius, 29 + radius, 29 + radius)
            light(out, (255, 196, 90), scale_mask(glow.mask().filter(ImageFilter.GaussianBlur(5)), (1 - t) ** 2))
            if t < 0.45:
                core = Sketch(*size)
                r = 10 * (1 - t / 0.45) + 5
                core.polygon(star_points(29, 29, r * 1.6, 0.32, 8, 0.3 * i))
                light(out, (255, 248, 220), scale_mask(core.mask().filter(ImageFilter.GaussianBlur(0.8)), 1 - t))
            ring = Sketch(*size)
            r = 7 + 17 * t
            ring.ellipse(29 - r, 29 - r, 29 + r, 29 + r)
            ring.ellipse(29 - r + 2, 29 - r + 2, 29 + r - 2, 29 + r - 2, 0)
            light(out, (255, 236, 180), scale_mask(ring.mask(), 0.9 * (1 - t)))
            for angle, speed, colour in sparks:
                d = 6 + 19 * speed * t ** 0.7
                x, y = 29 + d * math.cos(angle), 29 + d * math.sin(angle) + 4 * t * t
                spark = Sketch(*size).polygon(star_points(x, y, 3.4 * (1 - 0.5 * t), 0.35, 4)).mask()
                light(out, colour, scale_mask(spark, 1 - t * 0.7))
        frames.append(out)
    return frames


def padlock_mask(size, cx, cy):
    sketch = Sketch(*size)
    sketch.rounded(cx - 10, cy - 3, cx + 10, cy + 13, 3)
    shackle = [(cx - 6.5, cy - 2)] + [(cx + 6.5 * math.cos(math.pi - math.pi * i / 16),
                                        cy - 7 - 6.5 * math.sin(math.pi * i / 16)) for i in range(17)] + \
              [(cx + 6.5, cy - 2)]
    sketch.line(shackle, 3.2)
    sketch.ellipse(cx - 2.2, cy + 2, cx + 2.2, cy + 6.4, 0)
    sketch.rounded(cx - 1.1, cy + 4, cx + 1.1, cy + 10, 1, 0)
    return sketch.mask()


def stone_frames():
    """Six frames of the grey locked block that fills an empty cell when a round ends, a sheen sweeping over it."""
    frames = []
    lock = padlock_mask((CELL, CELL), 29, 28)
    for i in range(6):
        out = tile_body(STONE, gloss=0.2)
        size = out.size
        emboss_symbol(out, lock, STONE)
        sheen = Sketch(*size)
        x = -24 + i * 17
        sheen.polygon([(x, 56), (x + 12, 56), (x + 42, 2), (x + 30, 2)])
        body = rounded_mask(CELL, CELL, TILE_RADIUS, TILE_INSET + 1)
        over(out, layer(size, WHITE, scale_mask(ImageChops.multiply(sheen.mask(), body), 0.28)))
        frames.append(out)
    return frames


def end_frame():
    """The glowing outline that marks an empty cell at the end of a round; its middle is clear."""
    size = (CELL, CELL)
    out = Image.new("RGBA", size, (255, 255, 255, 0))
    outer = rounded_mask(CELL, CELL, TILE_RADIUS, 2)
    inner = rounded_mask(CELL, CELL, TILE_RADIUS - 3, 6)
    ring = ImageChops.subtract(outer, inner)
    glow = ring.filter(ImageFilter.GaussianBlur(2.2))
    over(out, layer(size, (255, 180, 60), scale_mask(glow, 0.8)))
    over(out, layer(size, (255, 214, 110), ring))
    line = ImageChops.subtract(rounded_mask(CELL, CELL, TILE_RADIUS - 1, 3), rounded_mask(CELL, CELL, TILE_RADIUS - 2, 4))
    over(out, layer(size, (255, 246, 205), scale_mask(line, 0.8)))
    return out
