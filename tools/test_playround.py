"""The round driver's image helpers: a screenshot's BMP turned into PNG and
read back, and PNG rows under every filter type."""

import os
import struct
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playround as pr  # noqa: E402


def bmp(width, height, colour_of):
    stride = (width * 3 + 3) & ~3
    rows = b''
    for y in range(height - 1, -1, -1):
        row = b''.join(bytes(reversed(colour_of(x, y))) for x in range(width))
        rows += row + bytes(stride - len(row))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + 40 + len(rows), 0, 0, 54) + info + rows


def png(width, height, rows, filters, bpp=3):
    """A PNG whose row y is filtered with filters[y] (0..4) from the raw rows."""
    out, previous = b'', bytes(width * bpp)
    for y, row in enumerate(rows):
        kind = filters[y % len(filters)]
        filtered = bytearray(len(row))
        for i, value in enumerate(row):
            left = row[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 0:
                predictor = 0
            elif kind == 1:
                predictor = left
            elif kind == 2:
                predictor = up
            elif kind == 3:
                predictor = (left + up) // 2
            else:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
            filtered[i] = (value - predictor) & 0xFF
        out += bytes([kind]) + bytes(filtered)
        previous = row

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    header = struct.pack('>IIBBBBB', width, height, 8, 2 if bpp == 3 else 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(out)) + chunk(b'IEND', b'')


def colour(x, y):
    return ((x * 37 + y) & 0xFF, (y * 91) & 0xFF, (x * y * 13 + 7) & 0xFF)


class ImageTest(unittest.TestCase):
    def test_screenshot_bmp_becomes_the_same_png(self):
        for width, height in [(1, 1), (3, 2), (5, 4), (13, 7)]:   # rows with and without padding
            with self.subTest(size=(width, height)):
                image = pr.read_png(pr.png_from_bmp(bmp(width, height, colour)))
                self.assertEqual(image[:2], (width, height))
                for y in range(height):
                    for x in range(width):
                        self.assertEqual(pr.pixel(image, x, y), colour(x, y), (x, y))

    def test_every_filter_type_reads_back(self):
        width, height = 6, 5
        rows = [bytes(v for x in range(width) for v in colour(x, y)) for y in range(height)]
        for filters in ([0], [1], [2], [3], [4], [0, 1, 2, 3, 4]):
            with self.subTest(filters=filters):
                image = pr.read_png(png(width, height, rows, filters))
                self.assertEqual(image[2], rows)

    def test_refuses_what_it_cannot_read(self):
        with self.assertRaises(ValueError):
            pr.read_png(b'GIF89a')
        with self.assertRaises(ValueError):
            pr.png_from_bmp(bmp(2, 2, colour)[:28] + struct.pack('<H', 32) + bmp(2, 2, colour)[30:])


if __name__ == '__main__':
    unittest.main()
