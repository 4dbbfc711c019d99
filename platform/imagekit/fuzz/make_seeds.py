#!/usr/bin/python3
"""Write small BMP, TGA or ICO files in the shapes the image kit reads, as
seeds of its decoders' fuzz targets (the image kit's tests make files of
the same kinds by hand).

    make_seeds.py --out FOLDER --kind bmp|tga|ico [--png FILE]...

--png wraps each given PNG file in an icon directory (ico only).
"""

import argparse
import os
import struct

W, H = 5, 3


def pixel(x, y):
    return (x * 50) & 0xFF, (y * 80) & 0xFF, (x * y * 30 + 40) & 0xFF


def rows(bpp, width=W, height=H, top_down=False):
    """Pixel rows of a DIB at bpp, padded to 4 bytes, bottom row first."""
    order = range(height) if top_down else reversed(range(height))
    out = bytearray()
    for y in order:
        row = bytearray()
        if bpp in (24, 32):
            for x in range(width):
                r, g, b = pixel(x, y)
                row += bytes([b, g, r]) + (bytes([0x80 + x * 20]) if bpp == 32 else b'')
        elif bpp == 16:
            for x in range(width):
                r, g, b = pixel(x, y)
                row += struct.pack('<H', (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
        elif bpp == 8:
            row += bytes((x + y * width) % 16 for x in range(width))
        elif bpp == 4:
            indices = [(x + y) % 16 for x in range(width)] + [0]
            row += bytes(indices[i] << 4 | indices[i + 1] for i in range(0, width, 2))
        elif bpp == 1:
            bits = 0
            for x in range(width):
                bits |= ((x + y) & 1) << (7 - x)
            row += bytes([bits])
        while len(row) % 4:
            row.append(0)
        out += row
    return bytes(out)


def palette(count, quad=True):
    entries = bytearray()
    for i in range(count):
        entries += bytes([i * 16 & 0xFF, 255 - i * 16 & 0xFF, i * 7 & 0xFF]) + (b'\0' if quad else b'')
    return bytes(entries)


def info_header(width, height, bpp, compression=0, colors=0, size=40, masks=b''):
    header = struct.pack('<IiiHHIIiiII', size, width, height, 1, bpp, compression, 0, 2835, 2835, colors, 0)
    header += masks
    return header + bytes(size - len(header))


def bmp_file(dib_header, extra, pixels):
    offset = 14 + len(dib_header) + len(extra)
    return b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset) + dib_header + extra + pixels


def rle8():
    data = bytearray()
    for y in range(H):
        data += bytes([3, y, 2, y + 1])      # runs
        data += bytes([0, 0])                # end of line
    data += bytes([0, 2, 1, 0])              # delta
    data += bytes([0, 3, 5, 6, 7, 0])        # absolute run, padded
    data += bytes([0, 1])                    # end of bitmap
    return bytes(data)


def rle4():
    return bytes([5, 0x12, 0, 0, 4, 0x34, 0, 0, 0, 3, 0x56, 0x70, 0, 0, 0, 1])


def bmps():
    seeds = {}
    core = struct.pack('<IHHHH', 12, W, H, 1, 24)
    seeds['core24.bmp'] = bmp_file(core, b'', rows(24))
    seeds['core8.bmp'] = bmp_file(struct.pack('<IHHHH', 12, W, H, 1, 8), palette(16, quad=False), rows(8))
    for bpp in (1, 4, 8):
        count = 2 if bpp == 1 else 16
        seeds['info%d.bmp' % bpp] = bmp_file(info_header(W, H, bpp, colors=count), palette(count), rows(bpp))
    seeds['info16.bmp'] = bmp_file(info_header(W, H, 16), b'', rows(16))
    seeds['info24.bmp'] = bmp_file(info_header(W, H, 24), b'', rows(24))
    seeds['info32.bmp'] = bmp_file(info_header(W, H, 32), b'', rows(32))
    seeds['topdown24.bmp'] = bmp_file(info_header(W, -H, 24), b'', rows(24, top_down=True))
    masks565 = struct.pack('<III', 0xF800, 0x07E0, 0x001F)
    seeds['bitfields16.bmp'] = bmp_file(info_header(W, H, 16, compression=3), masks565, rows(16))
    masks32 = struct.pack('<III', 0xFF0000, 0x00FF00, 0x0000FF)
    seeds['bitfields32.bmp'] = bmp_file(info_header(W, H, 32, compression=3), masks32, rows(32))
    v5masks = struct.pack('<IIII', 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000)
    seeds['v5alpha32.bmp'] = bmp_file(info_header(W, H, 32, compression=3, size=124, masks=v5masks), b'', rows(32))
    seeds['rle8.bmp'] = bmp_file(info_header(W, H, 8, compression=1, colors=16), palette(16), rle8())
    seeds['rle4.bmp'] = bmp_file(info_header(W, H, 4, compression=2, colors=16), palette(16), rle4())
    return seeds


def tga(image_type, depth, pixels, cmap=b'', cmap_entry=0, cmap_length=0, descriptor=0):
    header = struct.pack('<BBBHHBHHHHBB', 0, 1 if cmap else 0, image_type, 0, cmap_length, cmap_entry,
                         0, 0, W, H, depth, descriptor)
    return header + cmap + pixels


def tga_pixels(depth):
    out = bytearray()
    for y in range(H):
        for x in range(W):
            r, g, b = pixel(x, y)
            if depth == 8:
                out.append(r)
            elif depth == 16:
                out += struct.pack('<H', (r >> 3) << 10 | (g >> 3) << 5 | b >> 3 | 0x8000)
            else:
                out += bytes([b, g, r]) + (bytes([0x40 + x * 30]) if depth == 32 else b'')
    return bytes(out)


def tga_rle(depth):
    size = depth // 8
    plain = tga_pixels(depth)
    out = bytearray()
    # One repeated run, then the rest as raw packets of at most three pixels.
    out += bytes([0x80 | 1]) + plain[:size]
    at = 2 * size
    while at < len(plain):
        count = min(3, (len(plain) - at) // size)
        out += bytes([count - 1]) + plain[at:at + count * size]
        at += count * size
    return bytes(out)


def tgas():
    seeds = {}
    for depth in (16, 24, 32):
        descriptor = 8 if depth == 32 else 0
        seeds['true%d.tga' % depth] = tga(2, depth, tga_pixels(depth), descriptor=descriptor)
        seeds['rle%d.tga' % depth] = tga(10, depth, tga_rle(depth), descriptor=descriptor)
    seeds['topdown24.tga'] = tga(2, 24, tga_pixels(24), descriptor=0x20)
    seeds['right24.tga'] = tga(2, 24, tga_pixels(24), descriptor=0x10)
    seeds['grey8.tga'] = tga(3, 8, tga_pixels(8))
    seeds['rlegrey8.tga'] = tga(11, 8, tga_rle(8))
    indices = bytes((x + y) % 16 for y in range(H) for x in range(W))
    seeds['mapped8.tga'] = tga(1, 8, indices, cmap=palette(16, quad=False), cmap_entry=24, cmap_length=16)
    seeds['rlemapped8.tga'] = tga(9, 8, bytes([0x84, 3]) + bytes([9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]),
                                  cmap=palette(16, quad=False), cmap_entry=24, cmap_length=16)
    return seeds


def icon_dib(bpp, with_mask_holes=True):
    colors = {1: 2, 4: 16, 8: 16}.get(bpp, 0)
    header = info_header(W, 2 * H, bpp, colors=colors)
    mask = bytearray()
    for y in range(H):
        bits = 0b10100000 if with_mask_holes and y == 1 else 0
        mask += bytes([bits, 0, 0, 0])
    return header + palette(colors) + rows(bpp) + bytes(mask)


def ico_file(images, kind=1):
    out = struct.pack('<HHH', 0, kind, len(images))
    offset = 6 + 16 * len(images)
    for image in images:
        out += struct.pack('<BBBBHHII', W, H, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b''.join(images)


def icos(pngs):
    seeds = {}
    for bpp in (1, 4, 8, 24, 32):
        seeds['dib%d.ico' % bpp] = ico_file([icon_dib(bpp)])
    seeds['two.ico'] = ico_file([icon_dib(32), icon_dib(8)])
    seeds['cursor.cur'] = ico_file([icon_dib(24)], kind=2)
    for path in pngs:
        with open(path, 'rb') as png:
            seeds['png-' + os.path.basename(path) + '.ico'] = ico_file([png.read()])
    return seeds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--out', required=True)
    parser.add_argument('--kind', required=True, choices=['bmp', 'tga', 'ico'])
    parser.add_argument('--png', action='append', default=[])
    args = parser.parse_args()
    seeds = {'bmp': bmps, 'tga': tgas}.get(args.kind, lambda: icos(args.png))()
    os.makedirs(args.out, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(args.out, name), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main()
