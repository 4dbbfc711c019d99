"""Writes a 16 x 16 32-bit icon of one colour (the pane tests' face button
and the picture of a player without a portrait)."""
import struct
import sys

SIZE = 16


def icon_bytes(blue, green, red):
    pixels = bytes([blue, green, red, 255]) * (SIZE * SIZE)
    mask = bytes(4 * SIZE)  # rows of 32 bits: all opaque
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


if __name__ == '__main__':
    with open(sys.argv[1], 'wb') as out:
        out.write(icon_bytes(0x20, 0x80, 0xE0))
