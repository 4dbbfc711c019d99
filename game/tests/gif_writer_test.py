"""The data generator's GIF writer and colour-key preparation, read back with
Python's imaging library, a decoder of its own.

    gif_writer_test.py [TestCase.test_name ...]
"""
import io
import os
import random
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"))

from PIL import Image  # noqa: E402

import gifwriter  # noqa: E402
import paint  # noqa: E402


def decoded_frames(data):
    picture = Image.open(io.BytesIO(data))
    frames = []
    for index in range(picture.n_frames):
        picture.seek(index)
        frames.append((list(picture.convert("RGB").getdata()), picture.info.get("duration")))
    return frames


class GifWriterTest(unittest.TestCase):
    def round_trip(self, width, height, colours, frames=2, seed=1):
        generator = random.Random(seed)
        palette = [(generator.randrange(256), generator.randrange(256), generator.randrange(256))
                   for _ in range(256)]
        written = []
        for frame in range(frames):
            # Runs and noise, so that the code table both grows and fills up.
            indices = [generator.randrange(colours) if generator.random() < 0.6 else (x // 3 + y) % colours
                       for y in range(height) for x in range(width)]
            written.append((indices, palette, 4 + frame))
        decoded = decoded_frames(gifwriter.gif_bytes(width, height, written))
        self.assertEqual(frames, len(decoded))
        for frame, ((indices, _, delay), (pixels, duration)) in enumerate(zip(written, decoded)):
            self.assertEqual([palette[i] for i in indices], pixels, "frame %d of %dx%d" % (frame, width, height))
            self.assertEqual(delay * 10, duration)

    def test_sizes_and_colour_counts_decode_exactly(self):
        cases = [(1, 1, 2), (66, 70, 5), (58, 58, 256), (17, 3, 2), (513, 9, 256)]
        for width, height, colours in cases:
            with self.subTest(size=(width, height), colours=colours):
                self.round_trip(width, height, colours)

    def test_a_full_code_table_starts_again(self):
        # 300 x 300 noisy pixels of 256 colours need far more than 4096 codes.
        self.round_trip(300, 300, 256, frames=1, seed=7)

    def test_a_frame_that_does_not_cover_the_screen_is_refused(self):
        with self.assertRaises(ValueError):
            gifwriter.gif_bytes(4, 4, [([0] * 15, [(0, 0, 0)], 1)])


class KeyedPictureTest(unittest.TestCase):
    def test_white_is_left_only_where_the_picture_is_transparent(self):
        picture = Image.new("RGBA", (40, 30), (0, 0, 0, 0))
        for x in range(5, 35):
            for y in range(4, 26):
                # A pure white highlight in the middle of a coloured shape.
                picture.putpixel((x, y), (255, 255, 255, 255) if 15 <= x < 25 else (200, 40, 60, 255))
        picture.putpixel((4, 4), (200, 40, 60, 10))  # a trace of a soft edge stays transparent
        frames = decoded_frames(paint.keyed_gif([picture], (20, 30, 60), [10]))
        pixels = frames[0][0]
        for y in range(30):
            for x in range(40):
                shown = 5 <= x < 35 and 4 <= y < 26
                white = pixels[y * 40 + x] == paint.KEY
                self.assertEqual(not shown, white, "(%d, %d) %s" % (x, y, pixels[y * 40 + x]))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])
