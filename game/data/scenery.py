"""The board window's background and frame, the time bar and progress column,
the marks laid over the boards, and the three dialogs with their buttons.
Positions are the board window's (770 x 708) where the game places things.
"""
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter

import pieces
from pieces import star_points
from paint import (Sketch, darker, font, glossy_panel, horizontal_gradient, inset_well, layer, lighter, over,
                   radial_alpha, rounded_mask, scale_mask, shadow, text_layer, vertical_gradient, WHITE)

BOARD_SIZE = (770, 708)
BAND = (270, 156, 676, 620)             # the own board's visible rows
FRAME_AT = (264, 148)                   # where the frame picture is placed
FRAME_SIZE = (418, 480)
SMALL_BOARDS = [(41, 143), (41, 495)]   # views 0 and 1, 147 x 168 each
SMALL_BOARD_SIZE = (147, 168)
TIME_BAR = (366, 659, 292, 18)
PROGRESS_COLUMN = (720, 239, 16, 336)
ADD_ROW_BUTTON = (248, 651, 80, 37)

GOLD = [(0, (255, 236, 150)), (0.35, (246, 196, 72)), (0.7, (214, 150, 40)), (1, (168, 106, 22))]
CARD = [(0, (255, 251, 240)), (1, (240, 228, 202))]
INK = (96, 64, 36)                      # captions on the light cards
SKY = [(0, (64, 138, 190)), (0.45, (44, 92, 160)), (1, (28, 44, 100))]


def paste_layer(base, picture, position):
    base.alpha_composite(picture, (int(position[0]), int(position[1])))


def card(width, height, radius=14, stops=CARD):
    """A light card with a soft shadow; the card lies 4 pixels in from every edge."""
    out = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    body = rounded_mask(width, height, radius, 4)
    over(out, shadow(body, (0, 3), 3.0, 0.45))
    over(out, glossy_panel(width, height, radius, stops[0][1], stops[-1][1], (200, 178, 136), gloss=0.0, inset=4,
                           highlight=0.9))
    return out


def gold_ring(width, height, hole, radius=10):
    """A gold frame of the size given, open over the rectangle `hole`."""
    size = (width, height)
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    outer = rounded_mask(width, height, radius)
    over(out, layer(size, (110, 66, 10), outer))
    over(out, layer(size, vertical_gradient(width, height, GOLD), rounded_mask(width, height, radius - 1, 1)))
    # A bright edge along the outside and a dark one along the opening.
    shine = ImageChops.subtract(rounded_mask(width, height, radius - 1, 1), rounded_mask(width, height, radius - 2, 2))
    over(out, layer(size, (255, 248, 210), scale_mask(shine, 0.7)))
    left, top, right, bottom = hole
    lip = Image.new("L", size, 0)
    ImageDraw.Draw(lip).rectangle((left - 2, top - 2, right + 1, bottom + 1), fill=255)
    over(out, layer(size, (120, 74, 12), lip))
    cut = Image.new("L", size, 255)
    ImageDraw.Draw(cut).rectangle((left, top, right - 1, bottom - 1), fill=0)
    out.putalpha(ImageChops.multiply(out.getchannel("A"), cut))
    return out


def well(width, height, cell, origin=(0, 0)):
    """The dark well of a board with a socket for every cell, the first cell at origin."""
    out = Image.new("RGBA", (width, height), pieces.WELL + (255,))
    socket = pieces.socket(cell)
    for y in range(origin[1], height, cell):
        for x in range(origin[0], width, cell):
            out.alpha_composite(socket, (x, y))
    return out


def frame_picture():
    """The frame around the own board with the well inside it, drawn under the board's tiles."""
    width, height = FRAME_SIZE
    inner = (BAND[0] - FRAME_AT[0], BAND[1] - FRAME_AT[1], BAND[2] - FRAME_AT[0], BAND[3] - FRAME_AT[1])
    out = Image.new("RGBA", FRAME_SIZE, (0, 0, 0, 0))
    out.alpha_composite(well(inner[2] - inner[0], inner[3] - inner[1], pieces.CELL), (inner[0], inner[1]))
    out.alpha_composite(gold_ring(width, height, inner))
    return out


def avatar(size, colour):
    """A round badge with a person's outline, beside the names."""
    out = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    disc = Sketch(size, size).ellipse(1, 1, size - 1, size - 1).mask()
    over(out, shadow(disc, (0, 1), 1.0, 0.35))
    over(out, layer(out.size, vertical_gradient(size, size, [(0, lighter(colour, 0.3)), (1, darker(colour, 0.2))]), disc))
    person = Sketch(size, size)
    c = size / 2
    person.ellipse(c - size * 0.16, size * 0.2, c + size * 0.16, size * 0.52)
    person.ellipse(c - size * 0.3, size * 0.56, c + size * 0.3, size * 1.05)
    person_mask = ImageChops.multiply(person.mask(), Sketch(size, size).ellipse(3, 3, size - 3, size - 3).mask())
    over(out, layer(out.size, lighter(colour, 0.85), person_mask))
    ring = ImageChops.subtract(disc, Sketch(size, size).ellipse(2.5, 2.5, size - 2.5, size - 2.5).mask())
    over(out, layer(out.size, WHITE, scale_mask(ring, 0.9)))
    return out


def caption(size, text, centre, colour=INK, points=13, stroke=0, stroke_colour=(0, 0, 0)):
    return text_layer(size, text, font("cjk", points), centre, colour, stroke, stroke_colour)


def sky(width, height):
    """The blue backdrop: a gradient, a soft light behind the own board, faint lights and sparkles."""
    out = vertical_gradient(width, height, SKY).convert("RGBA")
    glow = radial_alpha(width, height, 470, 360, 460, 120, 0)
    over(out, layer(out.size, (120, 190, 240), glow))
    generator = random.Random(770)
    lights = Sketch(width, height)
    for _ in range(26):
        x, y = generator.uniform(0, width), generator.uniform(0, height)
        r = generator.uniform(10, 46)
        lights.ellipse(x - r, y - r, x + r, y + r, int(generator.uniform(10, 26)))
    over(out, layer(out.size, WHITE, lights.mask().filter(ImageFilter.GaussianBlur(3))))
    sparkles = Sketch(width, height)
    for _ in range(60):
        x, y = generator.uniform(0, width), generator.uniform(0, height)
        sparkles.polygon(star_points(x, y, generator.uniform(2, 5), 0.3, 4), int(generator.uniform(40, 110)))
    over(out, layer(out.size, WHITE, sparkles.mask()))
    return out


def title(size):
    """The game's name after its four tile faces, top left."""
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    for kind in range(4):
        tile = pieces.face_tile(kind).resize((26, 26), Image.LANCZOS)
        out.alpha_composite(tile, (22 + kind * 25, 13))
    name = text_layer(size, "Ruvo", font("latin", 28), (172, 26), [(0, (255, 255, 255)), (1, (255, 226, 140))], 2,
                      (90, 54, 10), 0.5, (0, 2))
    over(out, name)
    return out


def player_card(image, top, colour):
    """A seat's card on the left: names at (75, top + 10/25), progress at (92, top + 66), board below."""
    paste_layer(image, card(184, 282), (20, top - 6))
    paste_layer(image, avatar(34, colour), (35, top + 8))
    over(image, caption(image.size, "得分", (60, top + 73.5)))
    board_x, board_y = SMALL_BOARDS[0][0], top + 95
    ring = gold_ring(SMALL_BOARD_SIZE[0] + 8, SMALL_BOARD_SIZE[1] + 8, (4, 4, 4 + SMALL_BOARD_SIZE[0],
                                                                          4 + SMALL_BOARD_SIZE[1]), 6)
    paste_layer(image, ring, (board_x - 4, board_y - 4))
    paste_layer(image, well(SMALL_BOARD_SIZE[0], SMALL_BOARD_SIZE[1], pieces.SMALL_CELL), (board_x, board_y))


def side_panel(image):
    """The dark panel on the right: the steps to the target, the progress column and the rows added."""
    left, top, right, bottom = 700, 116, 769, 702
    panel = Image.new("RGBA", (right - left, bottom - top), (0, 0, 0, 0))
    body = rounded_mask(panel.width, panel.height, 14, 3)
    over(panel, shadow(body, (0, 3), 3, 0.4))
    over(panel, layer(panel.size, vertical_gradient(panel.width, panel.height,
                                                    [(0, (22, 40, 84)), (1, (14, 24, 58))]), body))
    edge = ImageChops.subtract(body, rounded_mask(panel.width, panel.height, 13, 4))
    over(panel, layer(panel.size, (120, 170, 230), scale_mask(edge, 0.6)))
    paste_layer(image, panel, (left, top))
    over(image, caption(image.size, "目标", (739, 136), (200, 226, 255), 13))
    over(image, caption(image.size, "进度", (728, 218), (200, 226, 255), 13))
    x, y, w, h = PROGRESS_COLUMN
    tube = inset_well(w + 8, h + 8, 8, (6, 12, 30), 0.8)
    paste_layer(image, tube, (x - 4, y - 4))
    for quarter in range(1, 4):
        tick_y = y + h - h * quarter // 4
        ImageDraw.Draw(image).line((x + w + 6, tick_y, x + w + 10, tick_y), fill=(140, 180, 230, 255), width=1)
    over(image, caption(image.size, "加行", (740, 628), (200, 226, 255), 13))


def own_card(image):
    paste_layer(image, card(404, 78), (272, 68))
    paste_layer(image, avatar(36, (226, 120, 60)), (286, 81))
    star = Sketch(*image.size).polygon(star_points(466, 118, 9, 0.45)).mask()
    over(image, shadow(star, (0, 1), 1, 0.35))
    over(image, layer(image.size, horizontal_gradient(image.width, image.height, [(0, (255, 214, 80)),
                                                                                 (1, (236, 150, 30))]), star))


def time_bar_track(image):
    x, y, w, h = TIME_BAR
    paste_layer(image, inset_well(w + 8, h + 8, 8, (8, 14, 34), 0.8), (x - 4, y - 4))
    clock = Sketch(*image.size)
    clock.ellipse(333, 657, 355, 679)
    clock.ellipse(336, 660, 352, 676, 0)
    clock.line([(344, 668), (344, 662)], 2)
    clock.line([(344, 668), (349, 670)], 2)
    over(image, shadow(clock.mask(), (0, 1), 1, 0.4))
    over(image, layer(image.size, (232, 242, 255), clock.mask()))
    x, y, w, h = ADD_ROW_BUTTON
    paste_layer(image, inset_well(w + 6, h + 6, 12, (14, 26, 60), 0.7), (x - 3, y - 3))


def background():
    """The board window's background, drawn over the own board: open over its visible rows only."""
    width, height = BOARD_SIZE
    image = sky(width, height)
    # The frame's shadow, then the frame itself.
    frame_outer = Image.new("L", BOARD_SIZE, 0)
    ImageDraw.Draw(frame_outer).rounded_rectangle((258, 142, 688, 634), radius=12, fill=255)
    over(image, shadow(frame_outer, (0, 5), 7, 0.55))
    paste_layer(image, gold_ring(426, 488, (BAND[0] - 262, BAND[1] - 144, BAND[2] - 262, BAND[3] - 144), 12),
                (262, 144))
    over(image, title(image.size))
    player_card(image, 48, (70, 130, 210))
    player_card(image, 398, (70, 170, 120))
    own_card(image)
    side_panel(image)
    time_bar_track(image)
    hole = Image.new("L", BOARD_SIZE, 255)
    ImageDraw.Draw(hole).rectangle((BAND[0], BAND[1], BAND[2] - 1, BAND[3] - 1), fill=0)
    image.putalpha(ImageChops.multiply(image.getchannel("A"), hole))
    return image


def bar(colours):
    """The time bar: the same glossy cross-section all along, since the game stretches its first columns."""
    x, y, w, h = TIME_BAR
    column = vertical_gradient(1, h, colours)
    out = column.resize((w, h), Image.NEAREST).convert("RGBA")
    shine = vertical_gradient(1, h, [(0, (0, 0, 0)), (0.12, (150, 150, 150)), (0.4, (40, 40, 40)), (0.5, (0, 0, 0)),
                                     (1, (0, 0, 0))]).convert("L").resize((w, h), Image.NEAREST)
    over(out, layer(out.size, WHITE, shine))
    return out


def progress_bar():
    return bar([(0, (150, 240, 120)), (0.5, (70, 196, 70)), (0.51, (44, 170, 56)), (1, (26, 120, 40))])


def danger_bar():
    return bar([(0, (255, 150, 120)), (0.5, (236, 64, 48)), (0.51, (212, 40, 32)), (1, (150, 20, 20))])


def progress_column():
    """The progress column's fill, whose bottom part the game shows: gold rising to green."""
    x, y, w, h = PROGRESS_COLUMN
    out = vertical_gradient(w, h, [(0, (120, 240, 120)), (0.5, (250, 220, 70)), (1, (250, 150, 40))]).convert("RGBA")
    across = horizontal_gradient(w, h, [(0, (0, 0, 0)), (0.3, (170, 170, 170)), (0.55, (60, 60, 60)), (1, (0, 0, 0))])
    over(out, layer(out.size, WHITE, across.convert("L")))
    mask = rounded_mask(w, h, 6)
    out.putalpha(mask)
    return out


# --- Marks over the boards ---------------------------------------------------

def check_mask(size, points, width):
    return Sketch(*size).line(points, width).mask()


def badge(size, radius, colour, centre):
    """A round glossy badge with a white ring."""
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    cx, cy = centre
    disc = Sketch(*size).ellipse(cx - radius, cy - radius, cx + radius, cy + radius).mask()
    over(out, shadow(disc, (0, 4), 4, 0.5))
    over(out, layer(size, WHITE, disc))
    inner = Sketch(*size).ellipse(cx - radius + 5, cy - radius + 5, cx + radius - 5, cy + radius - 5).mask()
    over(out, layer(size, vertical_gradient(size[0], size[1], [(0, lighter(colour, 0.35)), (1, darker(colour, 0.25))]),
                    inner))
    sheen = Sketch(*size).ellipse(cx - radius * 0.72, cy - radius * 0.9, cx + radius * 0.72, cy + radius * 0.1).mask()
    over(out, layer(size, WHITE, scale_mask(ImageChops.multiply(sheen, inner), 0.28)))
    return out


def ready_mark():
    """The own ready mark over the empty board: a green badge with a tick and a ribbon."""
    size = (144, 144)
    out = badge(size, 58, (60, 190, 80), (72, 64))
    tick = check_mask(size, [(46, 64), (64, 82), (98, 44)], 13)
    over(out, shadow(tick, (0, 2), 1.5, 0.45))
    over(out, layer(size, WHITE, tick))
    ribbon = glossy_panel(120, 36, 10, (255, 214, 90), (232, 150, 30), (150, 90, 10), 0.3)
    over(out, shadow(ribbon.getchannel("A"), (0, 2), 2, 0.4), (12, 104))
    over(out, ribbon, (12, 104))
    over(out, caption(size, "准备", (72, 122), WHITE, 22, 2, (150, 80, 0)))
    return out


def small_ready_mark():
    size = (88, 49)
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    pill = glossy_panel(84, 40, 20, (120, 220, 120), (40, 150, 60), (20, 90, 30), 0.35)
    over(out, shadow(pill.getchannel("A"), (0, 2), 2, 0.45), (2, 2))
    over(out, pill, (2, 2))
    tick = check_mask(size, [(14, 23), (21, 30), (33, 15)], 5)
    over(out, layer(size, WHITE, tick))
    over(out, caption(size, "准备", (58, 22), WHITE, 18, 1, (20, 90, 30)))
    return out


def out_plaque(size, inset):
    """A red plaque with a light inner line, on a soft shadow."""
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    width, height = size[0] - 2 * inset, size[1] - 2 * inset
    radius = min(22, height // 3)
    plaque = glossy_panel(width, height, radius, (236, 92, 80), (150, 26, 34), (90, 10, 20), 0.3)
    over(out, shadow(plaque.getchannel("A"), (0, 4), 5, 0.55), (inset, inset))
    over(out, plaque, (inset, inset))
    line = ImageChops.subtract(rounded_mask(width, height, radius - 5, 6), rounded_mask(width, height, radius - 6, 7))
    over(out, layer((width, height), (255, 200, 180), scale_mask(line, 0.7)), (inset, inset))
    return out


def out_mark():
    """The own board's out mark: a red plaque with three locked blocks over its title."""
    size = (249, 199)
    out = out_plaque(size, 10)
    stone = pieces.stone_frames()[0].resize((34, 34), Image.LANCZOS)
    for i in range(3):
        over(out, stone, (72 + i * 36, 26))
    over(out, caption(size, "出局", (124.5, 110), WHITE, 50, 3, (110, 10, 20)))
    over(out, text_layer(size, "GAME OVER", font("latin", 16), (124.5, 152), (255, 220, 210), 0))
    return out


def small_out_mark():
    size = (135, 64)
    out = out_plaque(size, 4)
    over(out, caption(size, "出局", (67.5, 31), WHITE, 28, 2, (110, 10, 20)))
    return out


def warning_banner():
    """The danger warning above the board: a red banner with hazard stripes at both ends."""
    size = (468, 50)
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    width, height = 460, 42
    banner = glossy_panel(width, height, 14, (250, 90, 70), (190, 24, 24), (110, 0, 0), 0.35)
    stripes = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    pen = Sketch(width, height)
    for x in list(range(-40, 70, 16)) + list(range(width - 76, width + 40, 16)):
        pen.polygon([(x, height), (x + 8, height), (x + 8 + height, 0), (x + height, 0)])
    ends = Image.new("L", (width, height), 0)
    ImageDraw.Draw(ends).rectangle((0, 0, 54, height), fill=255)
    ImageDraw.Draw(ends).rectangle((width - 55, 0, width, height), fill=255)
    over(stripes, layer((width, height), (255, 214, 60), ImageChops.multiply(
        ImageChops.multiply(pen.mask(), ends), rounded_mask(width, height, 13, 3))))
    over(banner, stripes)
    over(out, shadow(banner.getchannel("A"), (0, 3), 3, 0.5), (4, 2))
    over(out, banner, (4, 2))
    sign = Sketch(*size).polygon([(94, 40), (112, 9), (130, 40)]).mask()
    over(out, layer(size, (255, 220, 70), sign))
    mark = Sketch(*size)
    mark.line([(112, 19), (112, 29)], 3.2)
    mark.ellipse(110.2, 32.4, 113.8, 36)
    over(out, layer(size, (120, 20, 0), mark.mask()))
    over(out, caption(size, "危险！牌已到达顶部", (262, 23), WHITE, 22, 2, (120, 0, 0)))
    return out


def hint_arrow():
    """The arrow that bounces beside the add-row button, pointing at it."""
    size = (40, 44)
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    points = [(3, 15), (19, 15), (19, 4), (37, 22), (19, 40), (19, 29), (3, 29)]
    outline = Sketch(*size).polygon(points).mask().filter(ImageFilter.MaxFilter(5))
    over(out, shadow(outline, (1, 2), 1.5, 0.5))
    over(out, layer(size, WHITE, outline))
    arrow = Sketch(*size).polygon(points).mask()
    over(out, layer(size, vertical_gradient(40, 44, [(0, (255, 220, 90)), (1, (240, 120, 20))]), arrow))
    return out


def medals():
    """The three place medals, 48 x 31 each: gold, silver and bronze with their numbers."""
    size = (144, 31)
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    colours = [(246, 196, 50), (196, 204, 216), (208, 128, 60)]
    ribbons = [(210, 50, 60), (60, 110, 200), (60, 160, 90)]
    for place, (colour, ribbon) in enumerate(zip(colours, ribbons)):
        x0 = place * 48
        tails = Sketch(*size)
        tails.polygon([(x0 + 12, 4), (x0 + 20, 4), (x0 + 16, 14)])
        tails.polygon([(x0 + 2, 20), (x0 + 14, 10), (x0 + 18, 18), (x0 + 8, 28)])
        tails.polygon([(x0 + 46, 20), (x0 + 34, 10), (x0 + 30, 18), (x0 + 40, 28)])
        over(out, layer(size, ribbon, tails.mask()))
        disc = Sketch(*size).ellipse(x0 + 10.5, 2, x0 + 37.5, 29).mask()
        over(out, shadow(disc, (0, 1), 1, 0.4))
        over(out, layer(size, darker(colour, 0.35), disc))
        face = Sketch(*size).ellipse(x0 + 12.5, 4, x0 + 35.5, 27).mask()
        over(out, layer(size, vertical_gradient(144, 31, [(0, lighter(colour, 0.5)), (1, darker(colour, 0.15))]),
                        face))
        over(out, text_layer(size, str(place + 1), font("latin", 15), (x0 + 24, 15.5), WHITE, 1,
                             darker(colour, 0.55)))
    return out


# --- Dialogs -------------------------------------------------------------------

def button_strip(width, height, label, colour, points=18, icon=None):
    """A button's three looks side by side: normal, hovered (lighter) and pressed (darker, one pixel lower)."""
    strip = Image.new("RGBA", (width * 3, height), (0, 0, 0, 0))
    radius = height // 2 - 1
    looks = [(colour, 0.38, 0), (lighter(colour, 0.18), 0.5, 0), (darker(colour, 0.15), 0.18, 1)]
    for state, (tint, gloss, drop) in enumerate(looks):
        face = glossy_panel(width, height, radius, lighter(tint, 0.22), darker(tint, 0.2), darker(colour, 0.55),
                            gloss=gloss, inset=1)
        size = (width, height)
        text_centre = (width / 2 + (9 if icon else 0), height / 2 - 1 + drop)
        if icon:
            over(face, layer(size, WHITE, icon(size, drop)))
        over(face, caption(size, label, text_centre, WHITE, points, 2, darker(colour, 0.5)))
        strip.alpha_composite(face, (state * width, 0))
    return strip


def up_arrow_icon(size, drop):
    cx, cy = 18, size[1] / 2 + drop
    return Sketch(*size).polygon([(cx - 7, cy + 1), (cx, cy - 8), (cx + 7, cy + 1), (cx + 3, cy + 1), (cx + 3, cy + 8),
                                  (cx - 3, cy + 8), (cx - 3, cy + 1)]).mask()


def dialog_panel(size, header_text, header_colour, margin=6):
    """A dialog's look: a light rounded panel on a soft shadow, with a coloured header band."""
    width, height = size
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    body = rounded_mask(width, height, 18, margin)
    over(out, shadow(body, (0, 3), 3, 0.55))
    over(out, layer(size, (150, 120, 80), body))
    over(out, layer(size, vertical_gradient(width, height, CARD), rounded_mask(width, height, 17, margin + 1)))
    header = Image.new("L", size, 0)
    ImageDraw.Draw(header).rectangle((0, 0, width, margin + 40), fill=255)
    header = ImageChops.multiply(header, rounded_mask(width, height, 17, margin + 1))
    over(out, layer(size, vertical_gradient(width, height, [(0, lighter(header_colour, 0.25)),
                                                           (0.16, darker(header_colour, 0.1)), (1, header_colour)]),
                    header))
    ImageDraw.Draw(out).line((margin + 1, margin + 41, width - margin - 2, margin + 41),
                             fill=darker(header_colour, 0.4) + (255,))
    over(out, caption(size, header_text, (width / 2, margin + 21), WHITE, 20, 2, darker(header_colour, 0.5)))
    return out


def start_dialog():
    size = (249, 198)
    out = dialog_panel(size, "新的一局", (60, 120, 210))
    for kind in range(4):
        tile = pieces.face_tile(kind).resize((34, 34), Image.LANCZOS)
        out.alpha_composite(tile, (52 + kind * 37, 58))
    over(out, caption(size, "准备好了就点开始", (124.5, 106), INK, 14))
    return out


def start_button():
    return button_strip(93, 44, "开始", (54, 170, 76), 20)


def add_row_dialog():
    size = (80, 37)
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    over(out, layer(size, (70, 40, 6), rounded_mask(80, 37, 17)))
    return out


def add_row_button():
    return button_strip(80, 37, "加一行", (238, 140, 30), 14, up_arrow_icon)


def result_dialog(won):
    size = (436, 324)
    colour = (224, 150, 30) if won else (60, 120, 210)
    out = dialog_panel(size, "恭喜你赢了！" if won else "本局结果", colour)
    if won:
        for x in (120, 316):
            star = Sketch(*size).polygon(star_points(x, 27, 11, 0.45)).mask()
            over(out, layer(size, (255, 240, 150), star))
    headers = [("名次", 54), ("玩家", 164), ("成绩", 306), ("积分", 400)]
    for text, x in headers:
        over(out, caption(size, text, (x, 87), INK, 13))
    rows = [(103, 143), (154, 194), (199, 239)]
    for index, (top, bottom) in enumerate(rows):
        shade = (255, 248, 226) if index % 2 == 0 else (246, 234, 206)
        strip = Image.new("L", size, 0)
        ImageDraw.Draw(strip).rounded_rectangle((20, top, 415, bottom - 1), radius=8, fill=255)
        over(out, layer(size, (214, 192, 150), strip))
        inner = Image.new("L", size, 0)
        ImageDraw.Draw(inner).rounded_rectangle((21, top + 1, 414, bottom - 2), radius=7, fill=255)
        over(out, layer(size, shade if not (won and index == 0) else (255, 240, 190), inner))
    return out


def continue_button():
    return button_strip(130, 44, "继续", (54, 170, 76), 20)


def exit_button():
    return button_strip(130, 44, "离开", (206, 70, 60), 20)
