"""A GIF89a writer for the game's animations: every frame covers the whole
logical screen, is opaque and carries its own colour table, so a decoder that
draws frames one over the other (and one that ignores frame offsets and
transparency) shows exactly the frame that was written.
"""
import struct

CLEAR_FRAME_DISPOSAL = 1  # leave the frame in place; the next one covers it anyway


def lzw_encode(indices, min_code_size=8):
    """The LZW code stream of the pixel indices, packed least significant bit first."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bit_buffer = 0
    bit_count = 0

    def emit(code, size):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += size
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    def fresh_table():
        return {(i,): i for i in range(clear)}

    table = fresh_table()
    next_code = end + 1
    size = min_code_size + 1
    emit(clear, size)
    prefix = ()
    for index in indices:
        extended = prefix + (index,)
        if extended in table:
            prefix = extended
            continue
        emit(table[prefix], size)
        table[extended] = next_code
        next_code += 1
        # The decoder adds each entry one code later than we do, so the
        # width grows once the entry just added no longer fits.
        if next_code - 1 == (1 << size) and size < 12:
            size += 1
        if next_code == 4096:
            emit(clear, size)
            table = fresh_table()
            next_code = end + 1
            size = min_code_size + 1
        prefix = (index,)
    if prefix:
        emit(table[prefix], size)
    emit(end, size)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def sub_blocks(data):
    """Data cut into length-prefixed sub-blocks of at most 255 bytes, with the terminator."""
    out = bytearray()
    for start in range(0, len(data), 255):
        chunk = data[start:start + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def palette_bytes(palette):
    """256 RGB entries, padded with black."""
    entries = list(palette[:256]) + [(0, 0, 0)] * (256 - len(palette[:256]))
    return b"".join(bytes(colour) for colour in entries)


def gif_bytes(width, height, frames, loop=True):
    """frames: (indices, palette, delay in hundredths of a second) per frame,
    indices row by row from the top, palette a list of RGB triples."""
    out = bytearray(b"GIF89a")
    # No global colour table: each frame brings its own.
    out += struct.pack("<HHBBB", width, height, 0x70, 0, 0)
    if loop and len(frames) > 1:
        out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for indices, palette, delay in frames:
        if len(indices) != width * height:
            raise ValueError("a frame must cover the whole screen")
        out += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, CLEAR_FRAME_DISPOSAL << 2, delay, 0, 0)
        out += struct.pack("<BHHHHB", 0x2C, 0, 0, width, height, 0x80 | 0x07)
        out += palette_bytes(palette)
        out.append(8)
        out += sub_blocks(lzw_encode(indices))
    out.append(0x3B)
    return bytes(out)
