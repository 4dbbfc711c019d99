"""A contact sheet of the game's pictures for looking at them: a mock-up of
the board in play as the game composes it, then every file with its frames,
on a checkerboard where it has transparent parts. Not shipped.
"""
import io
import random

from PIL import Image, ImageDraw

import scenery
from paint import font

KEY = (255, 255, 255)


def decoded(name, data):
    """The frames of a written file, as the game will see them (keyed white made transparent for keyed GIFs)."""
    picture = Image.open(io.BytesIO(data))
    frames = []
    try:
        while True:
            frame = picture.convert("RGBA")
            if name.endswith(".gif") and not name.startswith("bomb"):
                pixels = frame.load()
                for y in range(frame.height):
                    for x in range(frame.width):
                        if pixels[x, y][:3] == KEY:
                            pixels[x, y] = (255, 255, 255, 0)
            frames.append(frame)
            picture.seek(picture.tell() + 1)
    except EOFError:
        pass
    return frames


def checker(size, square=8):
    board = Image.new("RGBA", size, (200, 200, 200, 255))
    draw = ImageDraw.Draw(board)
    for y in range(0, size[1], square):
        for x in range(0, size[0], square):
            if (x // square + y // square) % 2:
                draw.rectangle((x, y, x + square - 1, y + square - 1), fill=(160, 160, 160, 255))
    return board


def mock_board(files):
    """The board window as the game draws it: frame, own tiles, background over them, then the rest."""
    frames = {name: decoded(name, data) for name, data in files.items()}
    image = Image.new("RGBA", scenery.BOARD_SIZE, (0, 0, 0, 255))
    image.alpha_composite(frames["yellow.png"][0], scenery.FRAME_AT)
    generator = random.Random(3)
    faces = frames["chessfg.png"][0]
    for column in range(7):
        for row in range(9):
            x, y = 270 + 58 * column, 620 - 58 * 6 + 58 * row - 58 * 1
            if row < 2 and generator.random() < 0.6:
                continue
            pick = generator.random()
            if column == 2 and row == 5:
                tile = frames["reverse.gif"][8]
            elif column == 5 and row == 3:
                tile = frames["cyclone.gif"][3]
            elif column == 1 and row == 6:
                tile = frames["bomb.gif"][3]
            elif pick < 0.12:
                kind = generator.randrange(4)
                tile = faces.crop((59 * kind, 0, 59 * kind + 58, 58))
            else:
                tile = frames["back.png"][0]
            image.alpha_composite(tile, (x, y))
    flip = frames["chessgo2.gif"][3]
    image.alpha_composite(flip, (270 + 58 * 4 - 4, 620 - 58 * 2 - 6))
    image.alpha_composite(frames["bg.png"][0])
    for view, (bx, by) in enumerate(scenery.SMALL_BOARDS):
        for column in range(7):
            for row in range(8):
                if row >= 3 + column % 3 + view:
                    image.alpha_composite(frames["sback.png"][0], (bx + 21 * column, by + 21 * row))
    draw = ImageDraw.Draw(image)
    text = font("cjk", 12)
    for top, name, level in ((58, "小明", "初级"), (408, "阿花", "中级")):
        draw.text((75, top), name, font=text, fill=(0, 0, 0))
        draw.text((75, top + 15), level, font=text, fill=(0, 0, 0))
    large = font("cjk", 14)
    draw.text((330, 80), "我自己", font=large, fill=(0, 0, 0))
    draw.text((330, 105), "高级", font=large, fill=(0, 0, 0))

    def number(strip_name, frames_count, value, x, y, sign=False):
        strip = frames[strip_name + ".png"][0]
        width = strip.width // frames_count
        glyphs = ([10] if sign else []) + [int(d) for d in str(value)]
        for i, glyph in enumerate(glyphs):
            image.alpha_composite(strip.crop((glyph * width, 0, (glyph + 1) * width, strip.height)),
                                  (x + i * width, y))
        return width * len(glyphs), strip.height

    number("score", 10, 1260, 480, 105)
    number("smallscore", 10, 340, 92, 114)
    number("smallscore", 10, 1980, 92, 464)
    width, height = frames["num2.png"][0].width // 10 * 2, frames["num2.png"][0].height
    number("num2", 10, 58, 739 - width // 2, 166 - height // 2)
    width, height = frames["num.png"][0].width // 10, frames["num.png"][0].height
    number("num", 10, 3, 740 - width // 2, 657 - height // 2)
    number("plus", 11, 40, 270 + 58 * 1 + 4, 620 - 58 * 3 - 4, True)
    column = frames["hpro.png"][0]
    filled = int(0.42 * 336)
    image.alpha_composite(column.crop((0, 336 - filled, 16, 336)), (720, 239 + 336 - filled))
    bar = frames["progress.png"][0].crop((0, 0, 5, 18)).resize((180, 18), Image.NEAREST)
    image.alpha_composite(bar, (366, 659))
    image.alpha_composite(frames["addrow.png"][0].crop((0, 0, 80, 37)), (248, 651))
    image.alpha_composite(frames["arrow.png"][0], (205, 645))
    image.alpha_composite(frames["sready.png"][0], (67, 532))
    image.alpha_composite(frames["warn.png"][0], (239, 27))
    return image


def contact_sheet(drawn):
    files = {name: data for name, data, _ in drawn}
    board = mock_board(files)
    label = font("latin", 11)
    width = 1560
    x = y = 0
    row_height = 0
    placed = []
    for name, data, _ in drawn:
        frames = decoded(name, data)
        fw, fh = frames[0].size
        scale = 1 if fw * len(frames) < 700 and fh < 400 else 0.5
        tile_w = int(fw * scale) * min(len(frames), 12) + 4 * min(len(frames), 12)
        cell_w, cell_h = max(tile_w, 110), int(fh * scale) + 18
        if x + cell_w > width:
            x = 0
            y += row_height + 8
            row_height = 0
        placed.append((x, y, name, frames, scale))
        x += cell_w + 12
        row_height = max(row_height, cell_h)
    height = board.height + 20 + y + row_height + 10
    sheet = Image.new("RGBA", (width, height), (60, 60, 70, 255))
    sheet.alpha_composite(board, (10, 10))
    # The board again at double size beside it, for the details.
    detail = board.crop((240, 20, 700, 400)).resize((760, 628), Image.LANCZOS)
    sheet.alpha_composite(detail, (800, 10))
    top = board.height + 20
    draw = ImageDraw.Draw(sheet)
    for x, y, name, frames, scale in placed:
        fw, fh = frames[0].size
        for i, frame in enumerate(frames[:12]):
            shown = frame if scale == 1 else frame.resize((int(fw * scale), int(fh * scale)), Image.LANCZOS)
            backing = checker(shown.size)
            backing.alpha_composite(shown)
            sheet.alpha_composite(backing, (x + i * (shown.width + 4), top + y + 14))
        draw.text((x, top + y), "%s %dx%d%s" % (name, fw, fh, " x%d" % len(frames) if len(frames) > 1 else ""),
                  font=label, fill=(255, 255, 255, 255))
    return sheet
