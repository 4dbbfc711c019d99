"""Writes the flat button tests' resources into a folder:

- flat_red.ico: 16 x 16, opaque red.
- flat_blue.ico: 20 x 20, opaque blue (an icon that is not of a standard size).
- flat_quarters.ico: 16 x 16 in quarters, top-left red, top-right green,
  bottom-left blue, bottom-right black.
- flat_hand.cur: a 32 x 32 cursor, a white square on black, hot spot (5, 3).
- flat_face.bmp, flat_face_away.bmp: 12 x 10 pixels of magenta (the
  transparent colour) with a 6 x 6 square at (3, 2), green and blue.
- flat_hover.wav, flat_click.wav: short silent sounds.
"""
import os
import struct
import sys
import wave

RED = (255, 0, 0)
GREEN = (0, 255, 0)
BLUE = (0, 0, 255)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
MAGENTA = (255, 0, 255)
FACE_GREEN = (0, 160, 0)


def dib_32(width, height, pixel):
    """A BITMAPINFOHEADER of double height, the colour rows bottom-up (BGRA,
    opaque) and an all-zero AND mask, as icon and cursor files hold them."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(height)):
        rows.append(b"".join(struct.pack("<BBBB", b, g, r, 255) for r, g, b in (pixel(x, y) for x in range(width))))
    mask_row = bytes(((width + 31) // 32) * 4)
    return header + b"".join(rows) + mask_row * height


def icon_file(kind, width, height, pixel, hot_spot=(0, 0)):
    image = dib_32(width, height, pixel)
    if kind == 1:
        planes, bits = 1, 32
    else:
        planes, bits = hot_spot
    directory = struct.pack("<HHH", 0, kind, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, planes, bits, len(image), 6 + 16)
    return directory + entry + image


def quarters(x, y):
    if y < 8:
        return RED if x < 8 else GREEN
    return BLUE if x < 8 else BLACK


def hand(x, y):
    return WHITE if 4 <= x < 12 and 2 <= y < 10 else BLACK


def bitmap_24(width, height, pixel):
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):
        row = b"".join(struct.pack("<BBB", b, g, r) for r, g, b in (pixel(x, y) for x in range(width)))
        rows.append(row + bytes(stride - len(row)))
    bits = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(bits), 0, 0, 0, 0)
    offset = 14 + len(header)
    return struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset) + header + bits


def face(colour):
    return lambda x, y: colour if 3 <= x < 9 and 2 <= y < 8 else MAGENTA


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def write_sound(folder, name, frames):
    out = wave.open(os.path.join(folder, name), "wb")
    out.setnchannels(1)
    out.setsampwidth(1)
    out.setframerate(8000)
    out.writeframes(bytes([128]) * frames)
    out.close()


def main(folder):
    write(folder, "flat_red.ico", icon_file(1, 16, 16, lambda x, y: RED))
    write(folder, "flat_blue.ico", icon_file(1, 20, 20, lambda x, y: BLUE))
    write(folder, "flat_quarters.ico", icon_file(1, 16, 16, quarters))
    write(folder, "flat_hand.cur", icon_file(2, 32, 32, hand, hot_spot=(5, 3)))
    write(folder, "flat_face.bmp", bitmap_24(12, 10, face(FACE_GREEN)))
    write(folder, "flat_face_away.bmp", bitmap_24(12, 10, face(BLUE)))
    write_sound(folder, "flat_hover.wav", 80)
    write_sound(folder, "flat_click.wav", 96)


if __name__ == "__main__":
    main(sys.argv[1])
