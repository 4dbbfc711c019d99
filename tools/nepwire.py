#!/usr/bin/python3
"""Build and parse the game server's wire format.

Layout, outermost first:

    greeting   int32 g, then g bytes (client's first bytes, once)
    frame      int32 L, 52-byte frame header, int32 n, n piece bytes
    pieces     the layered message cut into 4000-byte pieces
    layers     cipher layer (AES-ECB) around compression layer (zlib)
    message    24-byte header (six int32 words), int32 d, d data bytes

All integers are 32-bit two's-complement little-endian.

Command line (run with /usr/bin/python3):

    nepwire.py encode [--key HEX] [--code N | --words W0,W1,W2,W3,W4,W5]
                      [--compress] [--no-cipher] [--crc]
                      [--seq-start S] [--msg-id M] [--reply] [--reply-expected]
                      [--greeting] [--hex]
        Reads the message data from stdin and writes the frames of one
        message to stdout. --code sets header word 1 (other words 0),
        --words sets all six. --key is required unless --no-cipher.
        --seq-start and --msg-id default to 1. --reply sends reply pieces
        (frame type 2). --greeting prefixes the game's greeting.
        --hex: stdin is hex text (whitespace ignored) and stdout is one
        line of lowercase hex.

    nepwire.py decode [--key HEX] [--greeting] [--hex] [--frames]
        Reads a frame stream from stdin (optionally preceded by the
        game's greeting, with --greeting) and writes, per message:
            line 1: the six header words as decimal ints, space separated
            line 2: the data as lowercase hex (empty line for no data)
            line 3 (only with --frames):
                type=T msg_id=M seq=S frames=K reply_expected=R crc=C
                (S = sequence of the first frame, C = frames carrying a CRC)
        With --frames, a 28-byte short unit prints "short type=T seq=S crc=F";
        otherwise short units are skipped.
        --hex: stdin is hex text.

    Exit status: 0 on success, 1 on a malformed input (reason on stderr),
    2 on bad usage.
"""

from __future__ import annotations

import argparse
import struct
import sys
import zlib
from dataclasses import dataclass
from typing import Iterable, Iterator, Sequence

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

GREETING = b"Mzkkd! Eqla.\x00"

FRAME_MESSAGE = 1
FRAME_REPLY = 2
FRAME_HEADER_SIZE = 52
FRAME_OVERHEAD = FRAME_HEADER_SIZE + 4  # header + piece length field
SHORT_FRAME_LEN = 24  # six header words only
PIECE_MAX = 4000
FRAME_LEN_MIN = FRAME_OVERHEAD + 1
FRAME_LEN_MAX = FRAME_OVERHEAD + PIECE_MAX

NEP_XF_ENCODE = 0x1
NEP_XF_DECODE = 0x2
NEP_XF_AES = 0x100
NEP_XF_ZLIB = 0x400

MESSAGE_WORDS = 6
MESSAGE_HEADER_SIZE = 4 * MESSAGE_WORDS
LAYER_HEADER_SIZE = 20  # flags, input length, 2 reserved, body length
AES_BLOCK = 16

# Byte offsets inside a whole frame (length field included).
_CRC_FLAG_AT = 4 + 8
_CRC_END = _CRC_FLAG_AT + 8


class WireError(ValueError):
    """Malformed or inconsistent wire data."""


def _pack(fmt: str, *values: int) -> bytes:
    try:
        return struct.pack(fmt, *values)
    except struct.error as e:
        raise WireError(f"value out of int32 range: {values}") from e


# --- CRC and AES -----------------------------------------------------------

def crc32(data: bytes) -> int:
    """Standard zlib CRC-32 as an unsigned value."""
    return zlib.crc32(data) & 0xFFFFFFFF


def _aes(key: bytes) -> Cipher:
    if len(key) not in (16, 24, 32):
        raise WireError(f"AES key must be 16, 24 or 32 bytes, got {len(key)}")
    return Cipher(algorithms.AES(key), modes.ECB())


def aes_ecb_encrypt(key: bytes, data: bytes) -> bytes:
    if len(data) % AES_BLOCK:
        raise WireError("AES input is not a whole number of blocks")
    enc = _aes(key).encryptor()
    return enc.update(data) + enc.finalize()


def aes_ecb_decrypt(key: bytes, data: bytes) -> bytes:
    if len(data) % AES_BLOCK:
        raise WireError("AES input is not a whole number of blocks")
    dec = _aes(key).decryptor()
    return dec.update(data) + dec.finalize()


# --- greeting --------------------------------------------------------------

def build_greeting(greeting: bytes = GREETING) -> bytes:
    return _pack("<i", len(greeting)) + greeting


def parse_greeting(buf: bytes) -> tuple[bytes, bytes] | None:
    """Return (greeting, remaining bytes), or None while incomplete."""
    if len(buf) < 4:
        return None
    (g,) = struct.unpack_from("<i", buf)
    if g < 0:
        raise WireError(f"negative greeting length {g}")
    if len(buf) < 4 + g:
        return None
    return bytes(buf[4:4 + g]), bytes(buf[4 + g:])


# --- frames ----------------------------------------------------------------

@dataclass(frozen=True)
class Frame:
    """One received frame. words holds the header as sent: 13 words for a
    data frame, 6 for a short unit (which carries no piece)."""

    words: tuple[int, ...]
    piece: bytes | None

    @property
    def type(self) -> int:
        return self.words[0]

    @property
    def seq(self) -> int:
        return self.words[1]

    @property
    def crc_flag(self) -> int:
        return self.words[2]

    @property
    def crc(self) -> int:
        return self.words[3] & 0xFFFFFFFF

    @property
    def is_short(self) -> bool:
        return self.piece is None

    def _data_word(self, index: int) -> int:
        if self.is_short:
            raise WireError("short unit has no message fields")
        return self.words[index]

    @property
    def msg_id(self) -> int:
        return self._data_word(6)

    @property
    def piece_index(self) -> int:
        return self._data_word(7)

    @property
    def last(self) -> bool:
        return self._data_word(8) != 0

    @property
    def reply_expected(self) -> bool:
        return self._data_word(10) != 0


def _protect(frame: bytes) -> bytes:
    """Fill in CRC flag and CRC of a frame whose two fields are still 0."""
    value = crc32(frame)
    return frame[:_CRC_FLAG_AT] + struct.pack("<iI", 1, value) + frame[_CRC_END:]


def spoil_crc(frame: bytes) -> bytes:
    """The frame with CRC flag 1 and a CRC that does not match it."""
    good = crc32(frame[:_CRC_FLAG_AT] + bytes(8) + frame[_CRC_END:])
    return (frame[:_CRC_FLAG_AT] + struct.pack("<iI", 1, good ^ 0xFFFFFFFF)
            + frame[_CRC_END:])


def pack_frame(words: Sequence[int], piece: bytes, *, length: int | None = None,
               npiece: int | None = None, with_crc: bool = False) -> bytes:
    """A data frame from its 13 header words, nothing checked. The length
    and piece length fields default to the true values; the CRC, when
    asked for, covers the bytes as written."""
    if len(words) != FRAME_HEADER_SIZE // 4:
        raise WireError(f"frame header needs {FRAME_HEADER_SIZE // 4} words")
    n = len(piece)
    length = FRAME_OVERHEAD + n if length is None else length
    npiece = n if npiece is None else npiece
    frame = _pack("<14i", length, *words) + _pack("<i", npiece) + piece
    return _protect(frame) if with_crc else frame


def build_frame(ftype: int, seq: int, msg_id: int, piece_index: int,
                last: bool, reply_expected: bool, piece: bytes,
                with_crc: bool = False) -> bytes:
    n = len(piece)
    if not 1 <= n <= PIECE_MAX:
        raise WireError(f"piece length {n} outside 1..{PIECE_MAX}")
    words = (ftype, seq, 0, 0, 0, 0, msg_id, piece_index, int(last), 0,
             int(reply_expected), 0, 0)
    return pack_frame(words, piece, with_crc=with_crc)


def build_short_frame(ftype: int, seq: int, with_crc: bool = False) -> bytes:
    frame = _pack("<7i", SHORT_FRAME_LEN, ftype, seq, 0, 0, 0, 0)
    return _protect(frame) if with_crc else frame


def check_frame_length(length: int) -> None:
    if length != SHORT_FRAME_LEN and not FRAME_LEN_MIN <= length <= FRAME_LEN_MAX:
        raise WireError(f"invalid frame length {length}")


def parse_frame(buf: bytes) -> Frame:
    """Check and parse exactly one whole frame (L + 4 bytes)."""
    if len(buf) < 4:
        raise WireError("frame shorter than its length field")
    (length,) = struct.unpack_from("<i", buf)
    check_frame_length(length)
    if len(buf) != length + 4:
        raise WireError(f"frame of length {length} given {len(buf)} bytes")
    flag, crc = struct.unpack_from("<iI", buf, _CRC_FLAG_AT)
    if flag != 0:
        zeroed = bytes(buf[:_CRC_FLAG_AT]) + bytes(8) + bytes(buf[_CRC_END:])
        if crc32(zeroed) != crc:
            raise WireError("frame CRC mismatch")
    if length == SHORT_FRAME_LEN:
        return Frame(struct.unpack_from("<6i", buf, 4), None)
    words = struct.unpack_from("<13i", buf, 4)
    (n,) = struct.unpack_from("<i", buf, 4 + FRAME_HEADER_SIZE)
    if n != length - FRAME_OVERHEAD:
        raise WireError(f"piece length {n} does not match frame length {length}")
    return Frame(words, bytes(buf[4 + FRAME_OVERHEAD:]))


class FrameStream:
    """Cuts a byte stream into frames as bytes arrive. A bad length field
    is rejected as soon as its 4 bytes are in."""

    def __init__(self) -> None:
        self._buf = bytearray()

    @property
    def pending(self) -> int:
        """Bytes held back waiting for the rest of a frame."""
        return len(self._buf)

    def push(self, data: bytes) -> None:
        self._buf += data

    def pop(self) -> Frame | None:
        """The next whole frame, or None while it is incomplete."""
        if len(self._buf) < 4:
            return None
        (length,) = struct.unpack_from("<i", self._buf)
        check_frame_length(length)
        if len(self._buf) < length + 4:
            return None
        frame = parse_frame(bytes(self._buf[:length + 4]))
        del self._buf[:length + 4]
        return frame

    def feed(self, data: bytes) -> list[Frame]:
        self.push(data)
        frames = []
        while (frame := self.pop()) is not None:
            frames.append(frame)
        return frames


def iter_frames(buf: bytes) -> Iterator[Frame]:
    """Frames of a buffer that must end on a frame boundary."""
    stream = FrameStream()
    yield from stream.feed(buf)
    if stream.pending:
        raise WireError(f"{stream.pending} trailing bytes of an incomplete frame")


# --- pieces ----------------------------------------------------------------

def split_pieces(data: bytes) -> list[bytes]:
    return [data[i:i + PIECE_MAX] for i in range(0, len(data), PIECE_MAX)]


def join_pieces(pieces: Iterable[bytes]) -> bytes:
    out = bytearray()
    for piece in pieces:
        if len(piece) > PIECE_MAX:
            raise WireError(f"piece of {len(piece)} bytes exceeds {PIECE_MAX}")
        out += piece
    return bytes(out)


# --- plain message ---------------------------------------------------------

def build_plain(words: Sequence[int], data: bytes) -> bytes:
    if len(words) != MESSAGE_WORDS:
        raise WireError(f"message header needs {MESSAGE_WORDS} words")
    return _pack("<7i", *words, len(data)) + data


def parse_plain(buf: bytes) -> tuple[tuple[int, ...], bytes]:
    if len(buf) < MESSAGE_HEADER_SIZE + 4:
        raise WireError("message shorter than its header")
    *words, d = struct.unpack_from("<7i", buf)
    if d < 0 or len(buf) != MESSAGE_HEADER_SIZE + 4 + d:
        raise WireError(f"message data length {d} does not match {len(buf)} bytes")
    return tuple(words), bytes(buf[MESSAGE_HEADER_SIZE + 4:])


# --- layers ----------------------------------------------------------------

def _layer(flags: int, input_len: int, body: bytes) -> bytes:
    return _pack("<5i", flags, input_len, 0, 0, len(body)) + body


def passthrough_layer(data: bytes) -> bytes:
    """A layer that was not applied: flags 0, input carried unchanged."""
    return _layer(0, len(data), data)


def _open_layer(buf: bytes, name: str) -> tuple[int, int, bytes]:
    """Return (flags, input length, body) of a layer; flags 0 means the
    rest of the buffer is the result as is."""
    if len(buf) < LAYER_HEADER_SIZE:
        raise WireError(f"{name} layer shorter than its header")
    flags, input_len, _, _, body_len = struct.unpack_from("<5i", buf)
    body = bytes(buf[LAYER_HEADER_SIZE:])
    if flags != 0 and len(body) != body_len:
        raise WireError(f"{name} layer body length {body_len}, {len(body)} bytes follow")
    return flags, input_len, body


def encode_compression_layer(data: bytes) -> bytes:
    # Sync flush only: the stream is never finished, so no final block
    # and no Adler-32 trailer.
    c = zlib.compressobj()
    body = c.compress(data) + c.flush(zlib.Z_SYNC_FLUSH)
    if not body:
        return passthrough_layer(data)
    return _layer(NEP_XF_ZLIB, len(data), body)


def decode_compression_layer(buf: bytes) -> bytes:
    flags, _, body = _open_layer(buf, "compression")
    if flags == 0:
        return body
    if not flags & NEP_XF_ZLIB:
        raise WireError(f"compression layer flags {flags:#x} name no known algorithm")
    try:
        out = zlib.decompressobj().decompress(body)
    except zlib.error as e:
        raise WireError(f"inflate failed: {e}") from e
    if not out:
        raise WireError("inflate produced no output")
    return out


def encode_cipher_layer(data: bytes, key: bytes) -> bytes:
    # The tail is zero-padded to a block; a whole-block input still gets
    # one extra all-zero block.
    padded = data + bytes(AES_BLOCK - len(data) % AES_BLOCK)
    return _layer(NEP_XF_AES, len(data), aes_ecb_encrypt(key, padded))


def decode_cipher_layer(buf: bytes, key: bytes | None) -> bytes:
    flags, input_len, body = _open_layer(buf, "cipher")
    if flags == 0:
        return body
    if not flags & NEP_XF_AES:
        raise WireError(f"cipher layer flags {flags:#x} name no known algorithm")
    if key is None:
        raise WireError("message is enciphered but no key was given")
    if not 0 <= input_len <= len(body):
        raise WireError(f"cipher input length {input_len} exceeds body of {len(body)}")
    return aes_ecb_decrypt(key, body)[:input_len]


# --- whole messages --------------------------------------------------------

def encode_message(words: Sequence[int], data: bytes, key: bytes | None,
                   cipher: bool = True, compress: bool = False) -> list[bytes]:
    """Plain message through both layers, cut into pieces."""
    buf = build_plain(words, data)
    buf = encode_compression_layer(buf) if compress else passthrough_layer(buf)
    if cipher:
        if key is None:
            raise WireError("cipher layer needs a key")
        buf = encode_cipher_layer(buf, key)
    else:
        buf = passthrough_layer(buf)
    return split_pieces(buf)


def decode_message(pieces: bytes | Iterable[bytes],
                   key: bytes | None) -> tuple[tuple[int, ...], bytes]:
    """Pieces (or their joined bytes) back to (header words, data)."""
    buf = pieces if isinstance(pieces, (bytes, bytearray)) else join_pieces(pieces)
    return parse_plain(decode_compression_layer(decode_cipher_layer(buf, key)))


def message_to_frames(words: Sequence[int], data: bytes, key: bytes | None, *,
                      seq_start: int, msg_id: int, reply: bool = False,
                      reply_expected: bool = False, cipher: bool = True,
                      compress: bool = False, with_crc: bool = False) -> list[bytes]:
    pieces = encode_message(words, data, key, cipher=cipher, compress=compress)
    ftype = FRAME_REPLY if reply else FRAME_MESSAGE
    return [build_frame(ftype, seq_start + i, msg_id, i + 1, i == len(pieces) - 1,
                        reply_expected, piece, with_crc)
            for i, piece in enumerate(pieces)]


@dataclass(frozen=True)
class Message:
    words: tuple[int, ...]
    data: bytes
    frames: tuple[Frame, ...]

    @property
    def type(self) -> int:
        return self.frames[0].type

    @property
    def msg_id(self) -> int:
        return self.frames[0].msg_id

    @property
    def seq(self) -> int:
        return self.frames[0].seq

    @property
    def reply_expected(self) -> bool:
        return self.frames[0].reply_expected


def frames_to_message(frames: Iterable[Frame | bytes], key: bytes | None) -> Message:
    """Check that the frames carry one whole message in order and decode it."""
    frames = tuple(f if isinstance(f, Frame) else parse_frame(f) for f in frames)
    if not frames:
        raise WireError("no frames")
    first = frames[0]
    if first.is_short:
        raise WireError("short unit carries no message")
    if first.type not in (FRAME_MESSAGE, FRAME_REPLY):
        raise WireError(f"invalid frame type {first.type}")
    for i, f in enumerate(frames):
        where = f"frame {i + 1} of {len(frames)}"
        if f.is_short:
            raise WireError(f"{where}: short unit inside a message")
        if (f.type, f.msg_id, f.reply_expected) != (first.type, first.msg_id,
                                                    first.reply_expected):
            raise WireError(f"{where}: type, message id or reply flag changed")
        if f.seq != first.seq + i:
            raise WireError(f"{where}: sequence {f.seq}, expected {first.seq + i}")
        if f.piece_index != i + 1:
            raise WireError(f"{where}: piece index {f.piece_index}")
        if f.last != (i == len(frames) - 1):
            raise WireError(f"{where}: last-piece flag {int(f.last)}")
    words, data = decode_message([f.piece for f in frames], key)
    return Message(words, data, frames)


def group_messages(frames: Iterable[Frame]) -> Iterator[list[Frame]]:
    """Split a run of data frames into per-message lists (short units
    are yielded on their own)."""
    current: list[Frame] = []
    for f in frames:
        if f.is_short:
            if current:
                raise WireError("short unit inside a message")
            yield [f]
            continue
        current.append(f)
        if f.last:
            yield current
            current = []
    if current:
        raise WireError("stream ends inside a message")


# --- command line ----------------------------------------------------------

def _read_input(hex_text: bool) -> bytes:
    raw = sys.stdin.buffer.read()
    if not hex_text:
        return raw
    try:
        return bytes.fromhex("".join(raw.decode("ascii").split()))
    except ValueError as e:
        raise WireError(f"bad hex input: {e}") from e


def _words_arg(text: str) -> list[int]:
    words = [int(w, 0) for w in text.split(",")]
    if len(words) != MESSAGE_WORDS:
        raise argparse.ArgumentTypeError(f"need {MESSAGE_WORDS} comma-separated words")
    return words


def _cmd_encode(args: argparse.Namespace) -> None:
    if args.cipher and args.key is None:
        raise WireError("--key is required unless --no-cipher")
    words = args.words or [0, args.code, 0, 0, 0, 0]
    frames = message_to_frames(
        words, _read_input(args.hex), args.key, seq_start=args.seq_start,
        msg_id=args.msg_id, reply=args.reply, reply_expected=args.reply_expected,
        cipher=args.cipher, compress=args.compress, with_crc=args.crc)
    out = (build_greeting() if args.greeting else b"") + b"".join(frames)
    if args.hex:
        sys.stdout.write(out.hex() + "\n")
    else:
        sys.stdout.buffer.write(out)


def _cmd_decode(args: argparse.Namespace) -> None:
    buf = _read_input(args.hex)
    if args.greeting:
        parsed = parse_greeting(buf)
        if parsed is None:
            raise WireError("truncated greeting")
        greeting, buf = parsed
        if greeting != GREETING:
            raise WireError(f"unexpected greeting {greeting!r}")
    lines = []
    for group in group_messages(iter_frames(buf)):
        if group[0].is_short:
            f = group[0]
            if args.frames:
                lines.append(f"short type={f.type} seq={f.seq} crc={f.crc_flag}")
            continue
        msg = frames_to_message(group, args.key)
        lines.append(" ".join(str(w) for w in msg.words))
        lines.append(msg.data.hex())
        if args.frames:
            crc_count = sum(1 for f in msg.frames if f.crc_flag)
            lines.append(f"type={msg.type} msg_id={msg.msg_id} seq={msg.seq} "
                         f"frames={len(msg.frames)} reply_expected={int(msg.reply_expected)} "
                         f"crc={crc_count}")
    sys.stdout.write("".join(line + "\n" for line in lines))


def main(argv: Sequence[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description="Game server wire format tool.")
    sub = parser.add_subparsers(dest="command", required=True)

    enc = sub.add_parser("encode", help="data on stdin -> frames on stdout")
    enc.add_argument("--key", type=bytes.fromhex, help="AES key as hex")
    code = enc.add_mutually_exclusive_group()
    code.add_argument("--code", type=lambda s: int(s, 0), default=0,
                      help="header word 1 (others 0)")
    code.add_argument("--words", type=_words_arg, help="all six header words")
    enc.add_argument("--compress", action="store_true")
    enc.add_argument("--no-cipher", dest="cipher", action="store_false")
    enc.add_argument("--crc", action="store_true", help="protect frames with CRC-32")
    enc.add_argument("--seq-start", type=int, default=1)
    enc.add_argument("--msg-id", type=int, default=1)
    enc.add_argument("--reply", action="store_true", help="frame type 2")
    enc.add_argument("--reply-expected", action="store_true")
    enc.add_argument("--greeting", action="store_true", help="prefix the greeting")
    enc.add_argument("--hex", action="store_true", help="hex text in and out")
    enc.set_defaults(run=_cmd_encode)

    dec = sub.add_parser("decode", help="frames on stdin -> description on stdout")
    dec.add_argument("--key", type=bytes.fromhex, help="AES key as hex")
    dec.add_argument("--greeting", action="store_true", help="stream starts with the greeting")
    dec.add_argument("--hex", action="store_true", help="stdin is hex text")
    dec.add_argument("--frames", action="store_true", help="add a frame summary line")
    dec.set_defaults(run=_cmd_decode)

    args = parser.parse_args(argv)
    try:
        args.run(args)
    except WireError as e:
        print(f"nepwire: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
