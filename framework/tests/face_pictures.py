"""Writes the chat tests' face folder: 24-bit 20 x 20 face bitmaps, each a
white frame one pixel wide around a square of the face's own colour, plus
files that are no face.

    1.bmp    red          3.bmp    green        12.bmp   blue
    123.bmp  magenta      7.bmp    not a bitmap (text bytes)
    5.bmp    a folder, not a file

Usage: face_pictures.py FOLDER STAMP"""
import os
import struct
import sys

SIDE = 20
WHITE = (255, 255, 255)
FACES = {1: (255, 0, 0), 3: (0, 160, 0), 12: (0, 0, 255), 123: (255, 0, 255)}


def bitmap(colour):
    rows = []
    for y in reversed(range(SIDE)):
        row = bytearray()
        for x in range(SIDE):
            edge = x in (0, SIDE - 1) or y in (0, SIDE - 1)
            r, g, b = WHITE if edge else colour
            row += bytes((b, g, r))
        row += b"\0" * (-len(row) % 4)
        rows.append(bytes(row))
    bits = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    offset = 14 + len(header)
    return struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset) + header + bits


def main(folder, stamp):
    os.makedirs(os.path.join(folder, "5.bmp"), exist_ok=True)
    for number, colour in FACES.items():
        with open(os.path.join(folder, "%d.bmp" % number), "wb") as out:
            out.write(bitmap(colour))
    with open(os.path.join(folder, "7.bmp"), "wb") as out:
        out.write(b"this is not a bitmap\r\n")
    with open(stamp, "w") as out:
        out.write("faces\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
