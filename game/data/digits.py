"""Digit strips: the frames 0 to 9 of equal width side by side, and a sign
frame after the 9 where the number shows one; each glyph is centred in its
frame and filled with a gradient inside a dark outline.
"""
from PIL import Image

from paint import font, over, text_layer, text_size

DIGITS = "0123456789"

# Name: frame width and height, glyphs, fill stops top to bottom, outline colour and width.
STRIPS = {
    # The own progress, on the light name card above the board.
    "score": (18, 26, DIGITS, [(0, (255, 196, 64)), (1, (226, 84, 24))], (92, 32, 8), 2),
    # The other players' progress, on their cards.
    "smallscore": (12, 17, DIGITS, [(0, (255, 190, 70)), (1, (222, 88, 30))], (92, 32, 8), 1),
    # The score that rises from a cleared cell: the digits and a plus sign.
    "plus": (17, 24, DIGITS + "+", [(0, (255, 255, 214)), (0.45, (255, 226, 80)), (1, (255, 150, 20))],
             (70, 22, 0), 2),
    # The rows added this round, on the dark side panel.
    "num": (18, 26, DIGITS, [(0, (255, 255, 255)), (1, (150, 214, 255))], (14, 36, 86), 2),
    # The steps left to the target, on the dark side panel.
    "num2": (18, 26, DIGITS, [(0, (255, 246, 170)), (1, (244, 170, 30))], (84, 40, 0), 2),
}


def fitting_font(glyphs, width, height, stroke):
    """The largest size at which every glyph, outline included, fits its frame with a pixel to spare."""
    for size in range(height + 6, 4, -1):
        typeface = font("latin", size)
        if all(text_size(glyph, typeface)[0] + 2 * stroke <= width - 1 and
               text_size(glyph, typeface)[1] + 2 * stroke <= height - 1 for glyph in glyphs):
            return typeface
    raise SystemExit("make_data: no font size fits a %dx%d digit frame" % (width, height))


def digit_strip(name):
    width, height, glyphs, fill, outline, stroke = STRIPS[name]
    typeface = fitting_font(glyphs, width, height, stroke)
    # Digits share one baseline: centre them on the height of a digit, not of each glyph.
    digit_height = text_size("0", typeface)[1]
    strip = Image.new("RGBA", (width * len(glyphs), height), (255, 255, 255, 0))
    for i, glyph in enumerate(glyphs):
        frame_size = (width, height)
        glyph_height = text_size(glyph, typeface)[1]
        top = text_size(glyph, typeface)[3] - text_size("0", typeface)[3]
        centre_y = height / 2 + (top + glyph_height / 2 - digit_height / 2) if glyph in DIGITS else height / 2
        frame = text_layer(frame_size, glyph, typeface, (width / 2, centre_y), fill, stroke, outline, 0.35)
        over(strip, frame, (i * width, 0))
    return strip
