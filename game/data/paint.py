"""Drawing helpers shared by the game's pictures: gradients, anti-aliased
shapes drawn at four times the size and scaled down, glossy panels, text in
Debian's fonts, shadows, and the hand-over of pictures to PNG and GIF.
"""
import io
import math
import os

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

import gifwriter

SS = 4  # shapes are drawn at this many times their size, then scaled down

FONT_FILES = {
    "latin": "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "cjk": "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
}
WHITE = (255, 255, 255)
KEY = WHITE  # the colour key the game draws its special pieces with


def font(kind, size):
    path = FONT_FILES[kind]
    if not os.path.exists(path):
        raise SystemExit("make_data: the font %s is missing (scripts/setup.sh installs it)" % path)
    return ImageFont.truetype(path, size)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def lighter(colour, t):
    return mix(colour, WHITE, t)


def darker(colour, t):
    return mix(colour, (0, 0, 0), t)


def along(stops, t):
    """The colour at t (0..1) of a gradient given as (position, colour) stops."""
    t = max(0.0, min(1.0, t))
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, 0 if p1 == p0 else (t - p0) / (p1 - p0))
    return stops[-1][1]


def vertical_gradient(width, height, stops):
    column = Image.new("RGB", (1, height))
    for y in range(height):
        column.putpixel((0, y), along(stops, y / max(1, height - 1)))
    return column.resize((width, height), Image.NEAREST)


def horizontal_gradient(width, height, stops):
    row = Image.new("RGB", (width, 1))
    for x in range(width):
        row.putpixel((x, 0), along(stops, x / max(1, width - 1)))
    return row.resize((width, height), Image.NEAREST)


def radial_alpha(width, height, cx, cy, radius, inner=255, outer=0):
    """An L mask that fades from inner at (cx, cy) to outer at radius."""
    small = 4
    w, h = max(1, width // small), max(1, height // small)
    mask = Image.new("L", (w, h))
    pixels = mask.load()
    for y in range(h):
        for x in range(w):
            d = math.hypot((x + 0.5) * small - cx, (y + 0.5) * small - cy) / radius
            t = max(0.0, min(1.0, d))
            t = t * t * (3 - 2 * t)
            pixels[x, y] = int(round(inner + (outer - inner) * t))
    return mask.resize((width, height), Image.BILINEAR)


class Sketch:
    """A mask drawn at SS times the size; `mask()` gives it at the real size."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.big = Image.new("L", (width * SS, height * SS), 0)
        self.draw = ImageDraw.Draw(self.big)

    @staticmethod
    def s(value):
        return value * SS

    def rounded(self, left, top, right, bottom, radius, value=255):
        s = self.s
        self.draw.rounded_rectangle((s(left), s(top), s(right) - 1, s(bottom) - 1), radius=s(radius), fill=value)
        return self

    def ellipse(self, left, top, right, bottom, value=255):
        s = self.s
        self.draw.ellipse((s(left), s(top), s(right) - 1, s(bottom) - 1), fill=value)
        return self

    def polygon(self, points, value=255):
        self.draw.polygon([(self.s(x), self.s(y)) for x, y in points], fill=value)
        return self

    def line(self, points, width, value=255):
        s = self.s
        self.draw.line([(s(x), s(y)) for x, y in points], fill=value, width=max(1, int(round(s(width)))),
                       joint="curve")
        for x, y in (points[0], points[-1]):
            r = s(width) / 2
            self.draw.ellipse((s(x) - r, s(y) - r, s(x) + r, s(y) + r), fill=value)
        return self

    def mask(self):
        return self.big.resize((self.width, self.height), Image.LANCZOS)


def rounded_mask(width, height, radius, inset=0):
    return Sketch(width, height).rounded(inset, inset, width - inset, height - inset, radius).mask()


def layer(size, colour_or_image, mask):
    """An RGBA layer of a colour (or an RGB picture) through an L mask."""
    if isinstance(colour_or_image, tuple):
        picture = Image.new("RGB", size, colour_or_image)
    else:
        picture = colour_or_image
    out = picture.convert("RGBA")
    out.putalpha(mask)
    return out


def scale_mask(mask, factor):
    return mask.point(lambda v: int(v * factor))


def over(base, top, position=(0, 0)):
    """top composited over base in place (both RGBA)."""
    base.alpha_composite(top, dest=position)
    return base


def shadow(mask, offset=(0, 2), blur=2.0, opacity=0.45, colour=(0, 0, 0)):
    """A soft shadow of a mask, as an RGBA layer of the same size."""
    shifted = ImageChops.offset(mask, offset[0], offset[1])
    if offset[0] > 0:
        shifted.paste(0, (0, 0, offset[0], mask.height))
    if offset[1] > 0:
        shifted.paste(0, (0, 0, mask.width, offset[1]))
    blurred = shifted.filter(ImageFilter.GaussianBlur(blur)) if blur > 0 else shifted
    return layer(mask.size, colour, scale_mask(blurred, opacity))


def glossy_panel(width, height, radius, top_colour, bottom_colour, rim=None, gloss=0.35, inset=0,
                 highlight=0.5):
    """A raised rounded panel: gradient body, a rim, a light top edge and a sheen over its upper half."""
    size = (width, height)
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    body = rounded_mask(width, height, radius, inset)
    rim = rim or darker(bottom_colour, 0.35)
    over(out, layer(size, rim, body))
    inner = rounded_mask(width, height, max(1, radius - 1), inset + 1)
    gradient = vertical_gradient(width, height, [(0, top_colour), (1, bottom_colour)])
    over(out, layer(size, gradient, inner))
    # A light line along the top edge, fading out down the sides.
    edge = ImageChops.subtract(inner, ImageChops.offset(rounded_mask(width, height, max(1, radius - 1), inset + 1), 0, 1))
    fade = vertical_gradient(width, height, [(0, WHITE), (0.5, (0, 0, 0)), (1, (0, 0, 0))]).convert("L")
    over(out, layer(size, WHITE, scale_mask(ImageChops.multiply(edge, fade), highlight)))
    if gloss > 0:
        sheen = Sketch(width, height)
        pad = inset + 2
        sheen.rounded(pad, pad, width - pad, inset + (height - 2 * inset) * 0.5, max(1, radius - 2))
        fade = vertical_gradient(width, height, [(0, (255, 255, 255)), (0.55, (40, 40, 40)), (1, (0, 0, 0))])
        sheen_mask = ImageChops.multiply(sheen.mask(), fade.convert("L"))
        over(out, layer(size, WHITE, scale_mask(sheen_mask, gloss)))
    return out


def text_size(text, typeface):
    left, top, right, bottom = typeface.getbbox(text)
    return right - left, bottom - top, left, top


def text_layer(size, text, typeface, centre, fill, stroke=0, stroke_colour=(0, 0, 0), shadow_opacity=0.0,
               shadow_offset=(0, 1)):
    """Text centred on a point, filled with a colour or a vertical gradient (list of stops)."""
    width, height, left, top = text_size(text, typeface)
    x = centre[0] - width / 2 - left
    y = centre[1] - height / 2 - top
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    if stroke:
        outline = Image.new("L", size, 0)
        ImageDraw.Draw(outline).text((x, y), text, font=typeface, fill=255, stroke_width=stroke, stroke_fill=255)
        if shadow_opacity:
            over(out, shadow(outline, shadow_offset, 1.0, shadow_opacity))
        over(out, layer(size, stroke_colour, outline))
    glyphs = Image.new("L", size, 0)
    ImageDraw.Draw(glyphs).text((x, y), text, font=typeface, fill=255)
    if shadow_opacity and not stroke:
        over(out, shadow(glyphs, shadow_offset, 1.0, shadow_opacity))
    if isinstance(fill, list):
        top_y = int(centre[1] - height / 2)
        paint = Image.new("RGB", size, fill[-1][1])
        paint.paste(vertical_gradient(size[0], max(1, height), fill), (0, top_y))
        if top_y > 0:
            paint.paste(fill[0][1], (0, 0, size[0], top_y))
    else:
        paint = fill
    over(out, layer(size, paint, glyphs))
    return out


def inset_well(width, height, radius, colour, depth=0.45):
    """A recessed rounded area: a dark inner shadow along its top and left edges."""
    size = (width, height)
    out = layer(size, colour, rounded_mask(width, height, radius))
    hole = rounded_mask(width, height, radius)
    inner = ImageChops.offset(hole, 1, 2)
    ring = ImageChops.subtract(hole, inner).filter(ImageFilter.GaussianBlur(1.2))
    over(out, layer(size, (0, 0, 0), ImageChops.multiply(scale_mask(ring, depth), hole)))
    return out


# --- Handing pictures over -------------------------------------------------

def png_bytes(picture, alpha=True):
    buffer = io.BytesIO()
    if alpha:
        picture.convert("RGBA").save(buffer, "PNG", optimize=True)
    else:
        picture.convert("RGB").save(buffer, "PNG", optimize=True)
    return buffer.getvalue()


def flatten_keyed(picture, edge_colour):
    """An RGBA picture as the game's keyed pieces need it: where it is not
    transparent, composited over the colour it usually lies on (so its soft
    edges blend into that), and pure white, the colour key, everywhere else.
    No visible pixel keeps the key colour."""
    rgba = picture.convert("RGBA")
    backdrop = Image.new("RGBA", rgba.size, edge_colour + (255,))
    backdrop.alpha_composite(rgba)
    flat = backdrop.convert("RGB")
    visible = rgba.getchannel("A").point(lambda v: 255 if v >= 24 else 0)
    # A highlight that reached pure white would vanish under the key.
    r, g, b = flat.split()
    b = ImageChops.darker(b, Image.new("L", flat.size, 254))
    not_white = Image.merge("RGB", (r, g, b))
    keyed = Image.new("RGB", rgba.size, KEY)
    keyed.paste(not_white, (0, 0), visible)
    return keyed, visible


def quantise(picture, reserve_key=None):
    """(indices, palette) of an RGB picture with at most 256 colours; with
    reserve_key (an L mask of the visible pixels), entry 255 is the pure white
    key and is used exactly where the mask is 0."""
    colours = 255 if reserve_key is not None else 256
    rgb = picture.convert("RGB")
    if reserve_key is not None:
        # The palette is chosen from the visible pixels only.
        probe = rgb.copy()
        hidden = ImageChops.invert(reserve_key)
        visible_average = Image.new("RGB", rgb.size, average_colour(rgb, reserve_key))
        probe.paste(visible_average, (0, 0), hidden)
        palette_picture = probe.quantize(colors=colours, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    else:
        palette_picture = rgb.quantize(colors=colours, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    mapped = rgb.quantize(palette=palette_picture, dither=Image.Dither.FLOYDSTEINBERG)
    raw = mapped.getpalette()[:colours * 3]
    palette = [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]
    palette += [(0, 0, 0)] * (256 - len(palette))
    indices = list(mapped.getdata())
    # The mapping may pick an unused (black) entry past the colours asked for.
    for i, index in enumerate(indices):
        if index >= colours:
            indices[i] = nearest(palette[:colours], rgb.getpixel((i % rgb.width, i // rgb.width)))
    if reserve_key is not None:
        for i, (r, g, b) in enumerate(palette[:255]):
            if (r, g, b) == KEY:
                palette[i] = (255, 255, 254)
        palette[255] = KEY
        visible = list(reserve_key.getdata())
        indices = [index if shown else 255 for index, shown in zip(indices, visible)]
    return indices, palette


def nearest(palette, colour):
    return min(range(len(palette)), key=lambda i: sum((palette[i][c] - colour[c]) ** 2 for c in range(3)))


def average_colour(rgb, mask):
    count = 0
    total = [0, 0, 0]
    for (r, g, b), shown in zip(rgb.getdata(), mask.getdata()):
        if shown:
            total[0] += r
            total[1] += g
            total[2] += b
            count += 1
    if not count:
        return (0, 0, 0)
    return tuple(v // count for v in total)


def keyed_gif(frames, edge_colour, delays):
    """A GIF of RGBA frames drawn with the white colour key."""
    width, height = frames[0].size
    encoded = []
    for frame, delay in zip(frames, delays):
        flat, visible = flatten_keyed(frame, edge_colour)
        indices, palette = quantise(flat, visible)
        encoded.append((indices, palette, delay))
    return gifwriter.gif_bytes(width, height, encoded)


def opaque_gif(frames, delays):
    width, height = frames[0].size
    encoded = []
    for frame, delay in zip(frames, delays):
        indices, palette = quantise(frame.convert("RGB"))
        encoded.append((indices, palette, delay))
    return gifwriter.gif_bytes(width, height, encoded)
