#!/usr/bin/python3
"""The program's icons, its board cursor and its short sound resources,
made at build time:
ruvo.ico (the program and its main window: three face-down tiles, the
middle one turned up), portrait.ico (a player without a portrait: a head
and shoulders on a soft disc), face.ico (the chat's face button: a smile)
board.cur (the pane's pointer: an arrow with a small tile), and the sounds
of the timed dialog (message.wav), of a call from another user
(called.wav) and of a link's click (link.wav), voiced like the game's own."""

import argparse
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"))
import sounds  # noqa: E402


def blend(dst, src):
    """src over dst, both (r, g, b, a) with a in 0..255."""
    sa = src[3] / 255.0
    da = dst[3] / 255.0
    out_a = sa + da * (1 - sa)
    if out_a <= 0:
        return (0, 0, 0, 0)
    return tuple(int(round((src[i] * sa + dst[i] * da * (1 - sa)) / out_a)) for i in range(3)) + (
        int(round(out_a * 255)),)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def shape(self, inside, colour, samples=4):
        """Paints colour where inside(x, y) holds, antialiased by supersampling."""
        n = self.size
        for y in range(n):
            for x in range(n):
                hits = 0
                for sy in range(samples):
                    for sx in range(samples):
                        if inside((x + (sx + 0.5) / samples) / n, (y + (sy + 0.5) / samples) / n):
                            hits += 1
                if hits:
                    a = colour[3] * hits // (samples * samples)
                    self.px[y][x] = blend(self.px[y][x], colour[:3] + (a,))

    def ico_image(self):
        n = self.size
        header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
        rows = []
        for y in reversed(range(n)):
            rows.append(b"".join(struct.pack("BBBB", p[2], p[1], p[0], p[3]) for p in self.px[y]))
        mask_stride = ((n + 31) // 32) * 4
        mask = []
        for y in reversed(range(n)):
            bits = bytearray(mask_stride)
            for x in range(n):
                if self.px[y][x][3] == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask.append(bytes(bits))
        return header + b"".join(rows) + b"".join(mask)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1, start, end):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        angle = math.atan2(y - cy, x - cx)
        return r0 <= d <= r1 and start <= angle <= end
    return inside


def draw_program(size):
    c = Canvas(size)
    back = (46, 92, 160, 255)
    edge = (24, 52, 102, 255)
    for x0 in (0.04, 0.66):
        c.shape(rounded_rect(x0, 0.22, x0 + 0.30, 0.84, 0.06), edge)
        c.shape(rounded_rect(x0 + 0.03, 0.25, x0 + 0.27, 0.81, 0.05), back)
    c.shape(rounded_rect(0.32, 0.10, 0.68, 0.90, 0.07), (150, 90, 20, 255))
    c.shape(rounded_rect(0.35, 0.13, 0.65, 0.87, 0.06), (255, 236, 180, 255))
    c.shape(disc(0.50, 0.50, 0.11), (214, 48, 49, 255))
    return c


def draw_portrait(size):
    c = Canvas(size)
    c.shape(disc(0.5, 0.5, 0.48), (188, 214, 236, 255))
    c.shape(disc(0.5, 0.38, 0.17), (92, 112, 140, 255))
    c.shape(lambda x, y: disc(0.5, 1.02, 0.36)(x, y) and disc(0.5, 0.5, 0.48)(x, y), (92, 112, 140, 255))
    return c


def draw_face(size):
    c = Canvas(size)
    c.shape(disc(0.5, 0.5, 0.46), (176, 120, 0, 255))
    c.shape(disc(0.5, 0.5, 0.41), (255, 210, 64, 255))
    c.shape(disc(0.35, 0.40, 0.06), (80, 50, 0, 255))
    c.shape(disc(0.65, 0.40, 0.06), (80, 50, 0, 255))
    c.shape(ring(0.5, 0.50, 0.20, 0.27, 0.35, math.pi - 0.35), (80, 50, 0, 255))
    return c


def draw_cursor(size):
    c = Canvas(size)

    def arrow(scale, dx, dy):
        points = [(0, 0), (0, 0.62), (0.15, 0.48), (0.26, 0.72), (0.34, 0.68), (0.23, 0.45), (0.43, 0.45)]
        pts = [(dx + px * scale, dy + py * scale) for px, py in points]

        def inside(x, y):
            hit = False
            for i in range(len(pts)):
                (x1, y1), (x2, y2) = pts[i], pts[(i + 1) % len(pts)]
                if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
                    hit = not hit
            return hit
        return inside
    c.shape(arrow(1.0, 0.0, 0.0), (0, 0, 0, 255), samples=2)
    c.shape(arrow(0.80, 0.045, 0.09), (255, 255, 255, 255), samples=2)
    c.shape(rounded_rect(0.55, 0.55, 0.86, 0.94, 0.05), (24, 52, 102, 255), samples=2)
    c.shape(rounded_rect(0.58, 0.58, 0.83, 0.91, 0.04), (46, 92, 160, 255), samples=2)
    return c


def write_icon(path, canvases, hotspot=None):
    kind = 2 if hotspot else 1
    images = [c.ico_image() for c in canvases]
    out = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    for c, image in zip(canvases, images):
        planes, bits = hotspot if hotspot else (1, 32)
        out += struct.pack("<BBBBHHII", c.size % 256, c.size % 256, 0, 0, planes, bits, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    write_icon(os.path.join(args.out, "ruvo.ico"), [draw_program(32), draw_program(16)])
    write_icon(os.path.join(args.out, "portrait.ico"), [draw_portrait(32), draw_portrait(16)])
    write_icon(os.path.join(args.out, "face.ico"), [draw_face(16), draw_face(32)])
    write_icon(os.path.join(args.out, "board.cur"), [draw_cursor(32)], hotspot=(0, 0))
    voices = {
        "message.wav": sounds.chime(("E5", "A5"), 0.09, 0.4, 6.0, 0.25),
        "called.wav": sounds.chime(("C6", "G5", "C6"), 0.12, 0.5, 5.0, 0.3),
        "link.wav": sounds.chime(("A6",), 0.0, 0.12, 14.0, 0.1),
    }
    for name, track in voices.items():
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(track.wav())


if __name__ == "__main__":
    main()
