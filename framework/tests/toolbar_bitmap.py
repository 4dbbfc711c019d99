"""Writes the icon menu tests' toolbar: a 16-colour bitmap of three 16 x 15
buttons on light grey, each with a square of its own colour (red, blue,
green) at (3, 4) to (8, 8)."""
import struct
import sys

PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
GREY, RED, GREEN, BLUE = 7, 9, 10, 12
WIDTH, HEIGHT = 48, 15


def pixel(x, y):
    button, bx = divmod(x, 16)
    if 3 <= bx <= 8 and 4 <= y <= 8:
        return (RED, BLUE, GREEN)[button]
    return GREY


def main(path):
    rows = []
    for y in reversed(range(HEIGHT)):
        row = bytearray()
        for x in range(0, WIDTH, 2):
            row.append(pixel(x, y) << 4 | pixel(x + 1, y))
        rows.append(bytes(row))
    bits = b"".join(rows)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 4, 0, len(bits), 0, 0, 16, 0)
    offset = 14 + len(header) + len(palette)
    with open(path, "wb") as out:
        out.write(struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset))
        out.write(header + palette + bits)


if __name__ == "__main__":
    main(sys.argv[1])
