#!/usr/bin/env python3
"""Draws the skins the program ships: each a folder under skins\\ with its
skin.ini (GB code page 936, CRLF), skin.ico and the bitmaps the framework and
the game ask for by name.

    make_skins.py --out <program folder>

Every picture is drawn here from a palette per skin; nothing is read in.
"""
import argparse
import os
import random
import struct

MAGENTA = (255, 0, 255)  # the colour key of the corner pictures


def mix(a, b, t):
    """The colour t of the way from a to b (0 <= t <= 1)."""
    if t <= 0:
        return a
    if t >= 1:
        return b
    return (int(round(a[0] + (b[0] - a[0]) * t)), int(round(a[1] + (b[1] - a[1]) * t)),
            int(round(a[2] + (b[2] - a[2]) * t)))


def shade(colour, amount):
    """Lighter (amount > 0) or darker (amount < 0) by a share of the way to white or black."""
    return mix(colour, (255, 255, 255), amount) if amount >= 0 else mix(colour, (0, 0, 0), -amount)


class Canvas:
    """A picture of RGB pixels, row 0 at the top; alpha only matters for icons."""

    def __init__(self, width, height, colour=(0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [[colour for _ in range(width)] for _ in range(height)]
        self.alpha = [[255] * width for _ in range(height)]

    def put(self, x, y, colour, alpha=255):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour
            self.alpha[y][x] = alpha

    def get(self, x, y):
        return self.pixels[y][x]

    def blend(self, x, y, colour, t):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = mix(self.pixels[y][x], colour, t)

    def fill(self, left, top, right, bottom, colour):
        for y in range(max(0, top), min(self.height, bottom)):
            for x in range(max(0, left), min(self.width, right)):
                self.pixels[y][x] = colour

    def vertical_gradient(self, left, top, right, bottom, stops):
        """stops: (position 0..1, colour) in ascending order, top to bottom."""
        span = max(1, bottom - top - 1)
        for y in range(max(0, top), min(self.height, bottom)):
            colour = along(stops, (y - top) / span)
            for x in range(max(0, left), min(self.width, right)):
                self.pixels[y][x] = colour

    def horizontal_gradient(self, left, top, right, bottom, stops):
        span = max(1, right - left - 1)
        for x in range(max(0, left), min(self.width, right)):
            colour = along(stops, (x - left) / span)
            for y in range(max(0, top), min(self.height, bottom)):
                self.pixels[y][x] = colour

    def frame(self, left, top, right, bottom, light, dark):
        """A one-pixel bevel: light top and left, dark bottom and right."""
        for x in range(left, right):
            self.put(x, top, light)
            self.put(x, bottom - 1, dark)
        for y in range(top, bottom):
            self.put(left, y, light)
            self.put(right - 1, y, dark)

    def rounded_panel(self, left, top, right, bottom, radius, stops, border, highlight):
        """A panel with rounded corners, a vertical gradient, a border and an inner highlight."""
        for y in range(top, bottom):
            colour = along(stops, (y - top) / max(1, bottom - top - 1))
            for x in range(left, right):
                coverage = corner_coverage(x, y, left, top, right, bottom, radius)
                if coverage <= 0:
                    continue
                edge = corner_coverage(x, y, left + 1, top + 1, right - 1, bottom - 1, radius - 1)
                pixel = mix(border, colour, edge)
                if y == top + 1 and edge > 0.5:
                    pixel = mix(pixel, highlight, 0.6)
                if coverage >= 1 and 0 <= x < self.width and 0 <= y < self.height:
                    self.pixels[y][x] = pixel
                else:
                    self.blend(x, y, pixel, coverage)

    def disc(self, cx, cy, radius, colour, soft=1.0):
        for y in range(int(cy - radius - 2), int(cy + radius + 3)):
            for x in range(int(cx - radius - 2), int(cx + radius + 3)):
                distance = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                coverage = max(0.0, min(1.0, (radius - distance) / soft + 0.5))
                if coverage > 0:
                    self.blend(x, y, colour, coverage)

    def noise(self, seed, strength):
        """Fine grain, the same on every run; every pixel on its own, so it tiles."""
        generator = random.Random(seed)
        for y in range(self.height):
            for x in range(self.width):
                self.pixels[y][x] = shade(self.pixels[y][x], generator.uniform(-strength, strength))

    def tile(self, x, y, size, face, edge, mark):
        """A small game tile: a raised square with a mark in the middle."""
        self.rounded_panel(x, y, x + size, y + size, max(2, size // 5),
                           [(0, shade(face, 0.35)), (1, shade(face, -0.15))], edge, (255, 255, 255))
        self.disc(x + size / 2, y + size / 2, size / 5, mark)


def along(stops, t):
    t = max(0.0, min(1.0, t))
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, 0 if p1 == p0 else (t - p0) / (p1 - p0))
    return stops[-1][1]


def corner_coverage(x, y, left, top, right, bottom, radius):
    """How much of pixel (x, y) lies inside the rounded rectangle, 0..1."""
    if x < left or x >= right or y < top or y >= bottom:
        return 0.0
    if radius <= 0 or left + radius <= x + 0.5 <= right - radius or top + radius <= y + 0.5 <= bottom - radius:
        return 1.0
    cx = min(max(x + 0.5, left + radius), right - radius)
    cy = min(max(y + 0.5, top + radius), bottom - radius)
    distance = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
    return max(0.0, min(1.0, radius - distance + 0.5))


def bmp_bytes(canvas):
    """A bottom-up BMP of 24 bits a pixel."""
    stride = (canvas.width * 3 + 3) & ~3
    rows = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        row = bytearray()
        for r, g, b in canvas.pixels[y]:
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows += row
    header = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(rows), 0, 0, 14 + len(header))
    return file_header + header + bytes(rows)


def ico_bytes(canvases):
    """An icon file with one 32-bit image (alpha and AND mask) per canvas."""
    images = []
    for canvas in canvases:
        pixels = bytearray()
        for y in range(canvas.height - 1, -1, -1):
            for x in range(canvas.width):
                r, g, b = canvas.pixels[y][x]
                pixels += bytes((b, g, r, canvas.alpha[y][x]))
        mask_stride = ((canvas.width + 31) // 32) * 4
        mask = bytearray()
        for y in range(canvas.height - 1, -1, -1):
            row = bytearray(mask_stride)
            for x in range(canvas.width):
                if canvas.alpha[y][x] < 128:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += row
        header = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height * 2, 1, 32, 0,
                             len(pixels) + len(mask), 0, 0, 0, 0)
        images.append((canvas, header + bytes(pixels) + bytes(mask)))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    data = b""
    for canvas, image in images:
        entries += struct.pack("<BBBBHHII", canvas.width % 256, canvas.height % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    return directory + entries + data


# The palette of a skin: every picture takes its colours from here.
SKINS = [
    {
        "folder": "skin1",
        "name": "翠竹",
        "seed": 11,
        "felt": (38, 104, 62),
        "felt_pattern": (52, 124, 78),
        "bar_top": (74, 132, 80),
        "bar_bottom": (22, 66, 38),
        "dark": (12, 40, 22),
        "accent": (214, 182, 92),
        "accent_dark": (138, 104, 40),
        "light": (232, 244, 220),
        "dialog_top": (238, 246, 226),
        "dialog_bottom": (186, 214, 160),
        "seats": [(206, 92, 72), (72, 128, 200), (226, 176, 60)],
        "wait_fg": "46 70 26",
        "wait_bg": "115 148 66",
        "frame": ["20 56 30", "96 140 96", "200 222 184", "246 252 240"],
    },
    {
        "folder": "skin2",
        "name": "海蓝",
        "seed": 23,
        "felt": (32, 74, 128),
        "felt_pattern": (44, 92, 150),
        "bar_top": (92, 140, 200),
        "bar_bottom": (24, 52, 104),
        "dark": (10, 26, 60),
        "accent": (150, 214, 236),
        "accent_dark": (56, 120, 160),
        "light": (226, 238, 252),
        "dialog_top": (236, 244, 252),
        "dialog_bottom": (170, 198, 232),
        "seats": [(220, 110, 96), (96, 196, 150), (236, 196, 84)],
        "wait_fg": "24 52 112",
        "wait_bg": "120 160 214",
        "frame": ["14 30 70", "90 120 170", "196 212 236", "244 248 255"],
    },
]

# Bitmap name -> file of each skin; the sizes are the drawing functions'.
BITMAP_FILES = [
    "CommDlgBK", "DlgBarBK", "DlgBarBKLeft",
    "SplitterVerBK", "SplitterVerBKHeader", "SplitterHorBK",
    "OperateBK", "CornerRightTop", "TableCloth", "PlayerBK",
    "CornerLeftTop", "CornerLeftBottom", "pan0", "pan1", "pan2",
]

OPERATE_HEIGHT = 65
DIALOG_BAR_HEIGHT = 48
DIALOG_BAR_LEFT_WIDTH = 160
BUTTON_WIDTH = 76
BUTTON_HEIGHT = 36


def bar_stops(skin):
    return [(0, shade(skin["bar_top"], 0.25)), (0.08, skin["bar_top"]), (0.85, skin["bar_bottom"]),
            (1, skin["dark"])]


def draw_wait_dialog(skin):
    """The wait dialog's background, stretched over the whole dialog."""
    canvas = Canvas(312, 68)
    canvas.vertical_gradient(0, 0, 312, 68, [(0, skin["dialog_top"]), (1, skin["dialog_bottom"])])
    canvas.horizontal_gradient(0, 0, 312, 4, [(0, skin["bar_top"]), (1, skin["bar_bottom"])])
    canvas.frame(0, 0, 312, 68, skin["light"], skin["dark"])
    canvas.frame(1, 4, 311, 67, (255, 255, 255), shade(skin["dialog_bottom"], -0.3))
    for i, colour in enumerate(skin["seats"]):
        canvas.tile(6 + i * 5, 10 + i * 4, 12, colour, shade(colour, -0.5), skin["light"])
    return canvas


def draw_dialog_bar(skin):
    canvas = Canvas(16, DIALOG_BAR_HEIGHT)
    canvas.vertical_gradient(0, 0, 16, DIALOG_BAR_HEIGHT, bar_stops(skin))
    return canvas


def draw_dialog_bar_left(skin):
    """The dialog bar's left end: the game's tiles on a band of the accent colour."""
    canvas = Canvas(DIALOG_BAR_LEFT_WIDTH, DIALOG_BAR_HEIGHT)
    canvas.vertical_gradient(0, 0, DIALOG_BAR_LEFT_WIDTH, DIALOG_BAR_HEIGHT, bar_stops(skin))
    canvas.rounded_panel(6, 6, DIALOG_BAR_LEFT_WIDTH - 10, DIALOG_BAR_HEIGHT - 6, 10,
                         [(0, shade(skin["accent"], 0.3)), (1, skin["accent_dark"])], skin["dark"], (255, 255, 255))
    for i, colour in enumerate(skin["seats"]):
        canvas.tile(16 + i * 28, 13, 22, colour, shade(colour, -0.55), skin["light"])
    for x in range(DIALOG_BAR_LEFT_WIDTH - 56, DIALOG_BAR_LEFT_WIDTH):
        fade = (x - (DIALOG_BAR_LEFT_WIDTH - 56)) / 56
        for y in range(DIALOG_BAR_HEIGHT):
            canvas.blend(x, y, along(bar_stops(skin), y / (DIALOG_BAR_HEIGHT - 1)), fade)
    return canvas


def draw_vertical_splitter(skin, height, stops=None):
    """A vertical bar's tile: the same across (bars start anywhere), grooves along it."""
    canvas = Canvas(5, height)
    for y in range(height):
        colour = along(stops, y / max(1, height - 1)) if stops else skin["bar_bottom"]
        if not stops and y % 4 == 0:
            colour = shade(colour, 0.18)
        canvas.fill(0, y, 5, y + 1, colour)
    return canvas


def draw_horizontal_splitter(skin):
    canvas = Canvas(32, 5)
    for x in range(32):
        colour = shade(skin["bar_bottom"], 0.18) if x % 4 == 0 else skin["bar_bottom"]
        canvas.fill(x, 0, x + 1, 5, colour)
    return canvas


def draw_operate_background(skin):
    """The button strip, as high as its pane."""
    canvas = Canvas(32, OPERATE_HEIGHT)
    canvas.vertical_gradient(0, 0, 32, OPERATE_HEIGHT, bar_stops(skin))
    for x in range(32):
        canvas.put(x, 1, shade(skin["bar_top"], 0.45))
        canvas.put(x, OPERATE_HEIGHT - 2, shade(skin["dark"], 0.15))
    return canvas


def draw_corner_right_top(skin):
    """A tab of the accent colour that hangs from the top edge; magenta is left out."""
    canvas = Canvas(64, 24)
    canvas.vertical_gradient(0, 0, 64, 24, [(0, bar_stops(skin)[0][1]), (1, along(bar_stops(skin), 24 / 64))])
    canvas.rounded_panel(0, -12, 64, 22, 11, [(0, shade(skin["accent"], 0.4)), (1, skin["accent_dark"])],
                         skin["dark"], (255, 255, 255))
    for i, colour in enumerate(skin["seats"]):
        canvas.disc(17 + i * 15, 9, 4.5, colour)
        canvas.disc(16 + i * 15, 8, 1.5, shade(colour, 0.6))
    return keyed(canvas, lambda x, y: corner_coverage(x, y, 0, -12, 64, 22, 11))


def keyed(canvas, coverage):
    """Drawn over the colour it will stand on, then cut out: what the shape
    covers less than half becomes the colour key, so no fringe of magenta shows."""
    for y in range(canvas.height):
        for x in range(canvas.width):
            if coverage(x, y) < 0.5:
                canvas.put(x, y, MAGENTA)
    return canvas


def draw_table_cloth(skin):
    """Felt with a faint diamond weave; 64 x 64 and seamless when tiled."""
    canvas = Canvas(64, 64, skin["felt"])
    for y in range(64):
        for x in range(64):
            d = (abs((x % 32) - 16) + abs((y % 32) - 16))
            if d in (15, 16):
                canvas.blend(x, y, skin["felt_pattern"], 0.7)
            elif d == 0:
                canvas.blend(x, y, skin["felt_pattern"], 0.9)
    canvas.noise(skin["seed"], 0.06)
    return canvas


def draw_player_background(skin):
    canvas = Canvas(200, 48, skin["dark"])
    canvas.rounded_panel(0, 0, 200, 48, 8, [(0, shade(skin["felt"], 0.25)), (1, shade(skin["felt"], -0.35))],
                         skin["dark"], skin["light"])
    return canvas


def draw_corner(skin, bottom):
    """A quarter ornament for a left corner of the table; magenta is left out."""
    canvas = Canvas(24, 24, skin["felt"])
    cy = 24 if bottom else 0
    canvas.disc(0, cy, 21, skin["accent_dark"])
    canvas.disc(0, cy, 18, skin["accent"])
    canvas.disc(0, cy, 10, shade(skin["accent"], 0.45))
    return keyed(canvas, lambda x, y: 1.0 if ((x + 0.5) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5 <= 21 else 0.0)


def draw_seat_panel(skin, seat):
    """The frame of a player's board, in the seat's colour."""
    colour = skin["seats"][seat]
    canvas = Canvas(180, 240, skin["felt"])
    canvas.rounded_panel(0, 0, 180, 240, 14, [(0, shade(colour, 0.35)), (0.1, colour), (1, shade(colour, -0.45))],
                         shade(colour, -0.6), (255, 255, 255))
    canvas.rounded_panel(10, 26, 170, 230, 8, [(0, shade(skin["felt"], -0.3)), (1, skin["felt"])],
                         shade(colour, -0.6), shade(skin["felt"], 0.4))
    canvas.disc(20, 13, 6, skin["light"])
    canvas.disc(20, 13, 3.5, colour)
    return canvas


def draw_icon(skin, size):
    """Two overlapping tiles in the skin's colours, on a clear background."""
    canvas = Canvas(size, size, (0, 0, 0))
    canvas.alpha = [[0] * size for _ in range(size)]
    tile = size * 11 // 16
    canvas.tile(0, 0, tile, skin["seats"][0], shade(skin["seats"][0], -0.55), skin["light"])
    canvas.tile(size - tile, size - tile, tile, skin["felt"], skin["dark"], skin["accent"])
    for y in range(size):
        for x in range(size):
            first = corner_coverage(x, y, 0, 0, tile, tile, max(2, tile // 5))
            second = corner_coverage(x, y, size - tile, size - tile, size, size, max(2, tile // 5))
            canvas.alpha[y][x] = int(round(255 * max(first, second)))
    return canvas


def draw_bitmaps(skin):
    return {
        "CommDlgBK": draw_wait_dialog(skin),
        "DlgBarBK": draw_dialog_bar(skin),
        "DlgBarBKLeft": draw_dialog_bar_left(skin),
        "SplitterVerBK": draw_vertical_splitter(skin, 32),
        "SplitterVerBKHeader": draw_vertical_splitter(skin, OPERATE_HEIGHT, bar_stops(skin)),
        "SplitterHorBK": draw_horizontal_splitter(skin),
        "OperateBK": draw_operate_background(skin),
        "CornerRightTop": draw_corner_right_top(skin),
        "TableCloth": draw_table_cloth(skin),
        "PlayerBK": draw_player_background(skin),
        "CornerLeftTop": draw_corner(skin, False),
        "CornerLeftBottom": draw_corner(skin, True),
        "pan0": draw_seat_panel(skin, 0),
        "pan1": draw_seat_panel(skin, 1),
        "pan2": draw_seat_panel(skin, 2),
    }


def skin_ini(skin):
    felt = "%d %d %d" % skin["felt"]
    lines = [
        "[SKIN]",
        "Name=" + skin["name"],
        "Version=1.0",
        "",
        "[BitmapResource]",
    ]
    lines += ["%s=%s.bmp" % (name, name) for name in BITMAP_FILES]
    lines += [
        "DlgBarBKLeftWidth=%d" % DIALOG_BAR_LEFT_WIDTH,
        "",
        "[JPGResource]",
        "",
        "[CommColors]",
        "WaitBarfg=" + skin["wait_fg"],
        "WaitBarbg=" + skin["wait_bg"],
        "TableColor=" + felt,
        "",
        "[DLGBAR]",
        "AdvertLeft=3",
        "AdvertTop=3",
        "BTNWidth=%d" % BUTTON_WIDTH,
        "BTNHeight=%d" % BUTTON_HEIGHT,
        "BTNInterval=4",
        "BTNTopOffset=0",
        "",
        "[SPLITTER]",
        "VerWidth=5",
        "HorHeight=5",
        "",
        "[FRAMECOLOR]",
        "LeftIn=" + skin["frame"][0],
        "LeftOut=" + skin["frame"][1],
        "RightIn=" + skin["frame"][2],
        "RightOut=" + skin["frame"][3],
    ]
    return ("\r\n".join(lines) + "\r\n").encode("gbk")


def write(path, data):
    # Written only when different, so that the build sees no change otherwise.
    if os.path.exists(path):
        with open(path, "rb") as existing:
            if existing.read() == data:
                return
    with open(path, "wb") as out:
        out.write(data)


def make_skin(skin, skins_folder):
    folder = os.path.join(skins_folder, skin["folder"])
    os.makedirs(folder, exist_ok=True)
    for name, canvas in draw_bitmaps(skin).items():
        write(os.path.join(folder, name + ".bmp"), bmp_bytes(canvas))
    write(os.path.join(folder, "skin.ico"), ico_bytes([draw_icon(skin, 32), draw_icon(skin, 16)]))
    write(os.path.join(folder, "skin.ini"), skin_ini(skin))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="the program folder; the skins go into its skins folder")
    parser.add_argument("--stamp", help="a file touched when every skin is written")
    args = parser.parse_args()
    skins_folder = os.path.join(args.out, "skins")
    for skin in SKINS:
        make_skin(skin, skins_folder)
    if args.stamp:
        with open(args.stamp, "w") as stamp:
            stamp.write("\n".join(skin["folder"] for skin in SKINS) + "\n")


if __name__ == "__main__":
    main()
