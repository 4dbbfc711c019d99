#!/usr/bin/python3
"""Self-tests for nepwire.py.

Run from the repository root:  /usr/bin/python3 -m unittest tools.test_nepwire
or directly:                   /usr/bin/python3 tools/test_nepwire.py
"""

import os
import random
import struct
import subprocess
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nepwire as nw  # noqa: E402

KEY = bytes(range(16))
WORDS = (0, 42, 0, 0, 0, 0)
SIZES = (0, 1, 15, 16, 17, 4000, 4001, 8000, 100000)


def sample(n: int) -> bytes:
    """Half random, half repetitive, so compression has some work to do."""
    rnd = random.Random(n).randbytes(n // 2)
    return rnd + (b"ruvo" * n)[:n - len(rnd)]


def frame_with_length(length: int) -> bytes:
    return struct.pack("<i", length) + bytes(length)


class AesCrcTest(unittest.TestCase):
    def test_fips197_appendix_c(self):
        plain = bytes.fromhex("00112233445566778899aabbccddeeff")
        table = [
            (16, "69c4e0d86a7b0430d8cdb78070b4c55a"),
            (24, "dda97ca4864cdfe06eaf70a0ec0d7191"),
            (32, "8ea2b7ca516745bfeafc49904b496089"),
        ]
        for key_len, cipher_hex in table:
            with self.subTest(key_len=key_len):
                key = bytes(range(key_len))
                enc = nw.aes_ecb_encrypt(key, plain)
                self.assertEqual(enc.hex(), cipher_hex)
                self.assertEqual(nw.aes_ecb_decrypt(key, enc), plain)

    def test_ecb_blocks_independent(self):
        block = bytes.fromhex("00112233445566778899aabbccddeeff")
        enc = nw.aes_ecb_encrypt(KEY, block * 2)
        self.assertEqual(enc[:16], enc[16:])

    def test_bad_key_length(self):
        with self.assertRaises(nw.WireError):
            nw.aes_ecb_encrypt(bytes(15), bytes(16))

    def test_crc_check_value(self):
        self.assertEqual(nw.crc32(b"123456789"), 0xCBF43926)


class GreetingTest(unittest.TestCase):
    def test_round_trip(self):
        wire = nw.build_greeting()
        self.assertEqual(wire[:4], struct.pack("<i", 13))
        self.assertEqual(nw.parse_greeting(wire + b"rest"), (nw.GREETING, b"rest"))

    def test_incomplete(self):
        wire = nw.build_greeting()
        for cut in (0, 3, 4, len(wire) - 1):
            with self.subTest(cut=cut):
                self.assertIsNone(nw.parse_greeting(wire[:cut]))

    def test_negative_length(self):
        with self.assertRaises(nw.WireError):
            nw.parse_greeting(struct.pack("<i", -1))


class FrameTest(unittest.TestCase):
    def test_layout(self):
        wire = nw.build_frame(nw.FRAME_REPLY, 7, 3, 2, True, True, b"abc")
        fields = struct.unpack_from("<15i", wire)
        self.assertEqual(fields, (59, 2, 7, 0, 0, 0, 0, 3, 2, 1, 0, 1, 0, 0, 3))
        self.assertEqual(wire[60:], b"abc")
        f = nw.parse_frame(wire)
        self.assertEqual((f.type, f.seq, f.msg_id, f.piece_index, f.last, f.reply_expected),
                         (2, 7, 3, 2, True, True))
        self.assertEqual(f.piece, b"abc")

    def test_crc_matches_zlib(self):
        plain = nw.build_frame(1, 1, 1, 1, True, False, b"payload")
        wire = nw.build_frame(1, 1, 1, 1, True, False, b"payload", with_crc=True)
        flag, crc = struct.unpack_from("<iI", wire, 12)
        self.assertEqual((flag, crc), (1, zlib.crc32(plain)))
        self.assertEqual(wire[:12] + bytes(8) + wire[20:], plain)
        self.assertEqual(nw.parse_frame(wire).crc, crc)

    def test_crc_checking(self):
        good = nw.build_frame(1, 1, 1, 1, True, False, b"payload", with_crc=True)
        plain = nw.build_frame(1, 1, 1, 1, True, False, b"payload")
        table = [
            ("flag 1, right CRC", good, True),
            ("flag 1, wrong CRC", good[:16] + struct.pack("<I", 0x12345678) + good[20:], False),
            ("flag 1, damaged piece", good[:-1] + b"X", False),
            ("flag 0, any CRC", plain[:16] + struct.pack("<I", 0xDEADBEEF) + plain[20:], True),
        ]
        for name, wire, ok in table:
            with self.subTest(name):
                if ok:
                    nw.parse_frame(wire)
                else:
                    with self.assertRaises(nw.WireError):
                        nw.parse_frame(wire)

    def test_length_bounds(self):
        valid = [
            (57, nw.build_frame(1, 1, 1, 1, True, False, b"x")),
            (4056, nw.build_frame(1, 1, 1, 1, True, False, bytes(4000))),
            (24, nw.build_short_frame(3, 5)),
        ]
        for length, wire in valid:
            with self.subTest(length=length):
                self.assertEqual(struct.unpack_from("<i", wire)[0], length)
                nw.parse_frame(wire)
                self.assertEqual(len(nw.FrameStream().feed(wire)), 1)
        for length in (0, 23, 25, 56, 4057, -1):
            with self.subTest(length=length):
                with self.assertRaises(nw.WireError):
                    nw.parse_frame(frame_with_length(max(length, 0)))
                # The stream rejects it from the length field alone.
                with self.assertRaises(nw.WireError):
                    nw.FrameStream().feed(struct.pack("<i", length))

    def test_piece_length_limits(self):
        for n in (0, 4001):
            with self.subTest(n=n), self.assertRaises(nw.WireError):
                nw.build_frame(1, 1, 1, 1, True, False, bytes(n))

    def test_piece_length_field_mismatch(self):
        wire = bytearray(nw.build_frame(1, 1, 1, 1, True, False, b"abc"))
        struct.pack_into("<i", wire, 56, 2)
        with self.assertRaises(nw.WireError):
            nw.parse_frame(bytes(wire))

    def test_short_unit(self):
        for with_crc in (False, True):
            with self.subTest(with_crc=with_crc):
                wire = nw.build_short_frame(3, 9, with_crc=with_crc)
                self.assertEqual(len(wire), 28)
                f = nw.parse_frame(wire)
                self.assertTrue(f.is_short)
                self.assertIsNone(f.piece)
                self.assertEqual((f.type, f.seq, f.crc_flag), (3, 9, int(with_crc)))
                with self.assertRaises(nw.WireError):
                    f.msg_id

    def test_stream_byte_by_byte(self):
        wires = [nw.build_frame(1, 1, 1, 1, True, False, b"a" * 10, with_crc=True),
                 nw.build_short_frame(3, 2),
                 nw.build_frame(2, 3, 1, 1, True, False, b"b" * 4000)]
        stream = nw.FrameStream()
        got = []
        for byte in b"".join(wires):
            got += stream.feed(bytes([byte]))
        self.assertEqual(stream.pending, 0)
        self.assertEqual([f.seq for f in got], [1, 2, 3])
        self.assertEqual(got, [nw.parse_frame(w) for w in wires])

    def test_iter_frames_trailing_bytes(self):
        wire = nw.build_frame(1, 1, 1, 1, True, False, b"abc")
        self.assertEqual(len(list(nw.iter_frames(wire * 2))), 2)
        with self.assertRaises(nw.WireError):
            list(nw.iter_frames(wire + wire[:10]))


class PieceTest(unittest.TestCase):
    def test_split(self):
        table = [(0, []), (1, [1]), (4000, [4000]), (4001, [4000, 1]),
                 (8000, [4000, 4000]), (8001, [4000, 4000, 1])]
        for size, lengths in table:
            with self.subTest(size=size):
                data = sample(size)
                pieces = nw.split_pieces(data)
                self.assertEqual([len(p) for p in pieces], lengths)
                self.assertEqual(nw.join_pieces(pieces), data)

    def test_join_rejects_oversize(self):
        with self.assertRaises(nw.WireError):
            nw.join_pieces([b"a", bytes(4001)])


class PlainMessageTest(unittest.TestCase):
    def test_layout(self):
        buf = nw.build_plain((1, 2, 3, 4, 5, -6), b"xyz")
        self.assertEqual(buf, struct.pack("<7i", 1, 2, 3, 4, 5, -6, 3) + b"xyz")
        self.assertEqual(nw.parse_plain(buf), ((1, 2, 3, 4, 5, -6), b"xyz"))

    def test_bad_data_length(self):
        buf = nw.build_plain(WORDS, b"xyz")
        for bad in (buf[:-1], buf + b"!", buf[:27]):
            with self.subTest(length=len(bad)), self.assertRaises(nw.WireError):
                nw.parse_plain(bad)


class LayerTest(unittest.TestCase):
    def header(self, layer: bytes) -> tuple:
        return struct.unpack_from("<5i", layer)

    def test_cipher_lengths(self):
        table = [(0, 16), (1, 16), (15, 16), (16, 32), (17, 32), (28, 32), (32, 48)]
        for size, body_len in table:
            with self.subTest(size=size):
                data = sample(size)
                layer = nw.encode_cipher_layer(data, KEY)
                self.assertEqual(self.header(layer), (nw.NEP_XF_AES, size, 0, 0, body_len))
                self.assertEqual(len(layer), 20 + body_len)
                self.assertEqual(nw.decode_cipher_layer(layer, KEY), data)

    def test_cipher_extra_zero_block(self):
        data = sample(32)
        layer = nw.encode_cipher_layer(data, KEY)
        self.assertEqual(layer[20:52], nw.aes_ecb_encrypt(KEY, data))
        self.assertEqual(layer[-16:], nw.aes_ecb_encrypt(KEY, bytes(16)))

    def test_cipher_zero_padding(self):
        data = sample(28)
        layer = nw.encode_cipher_layer(data, KEY)
        self.assertEqual(nw.aes_ecb_decrypt(KEY, layer[20:]), data + bytes(4))

    def test_cipher_decode_errors(self):
        layer = nw.encode_cipher_layer(sample(20), KEY)
        bad_input_len = layer[:4] + struct.pack("<i", 33) + layer[8:]
        table = [
            ("body shorter than its length", layer[:-1], KEY),
            ("body longer than its length", layer + bytes(16), KEY),
            ("input length exceeds body", bad_input_len, KEY),
            ("unknown algorithm", struct.pack("<i", nw.NEP_XF_ZLIB) + layer[4:], KEY),
            ("no key", layer, None),
            ("truncated header", layer[:19], KEY),
        ]
        for name, buf, key in table:
            with self.subTest(name), self.assertRaises(nw.WireError):
                nw.decode_cipher_layer(buf, key)

    def test_compression_sync_flushed(self):
        data = sample(5000)
        layer = nw.encode_compression_layer(data)
        flags, input_len, _, _, body_len = self.header(layer)
        self.assertEqual((flags, input_len, body_len), (nw.NEP_XF_ZLIB, 5000, len(layer) - 20))
        body = layer[20:]
        self.assertEqual(body[:2], b"\x78\x9c")             # zlib header
        self.assertTrue(body.endswith(b"\x00\x00\xff\xff"))  # sync flush, no trailer
        d = zlib.decompressobj()
        d.decompress(body)
        self.assertFalse(d.eof)
        self.assertEqual(nw.decode_compression_layer(layer), data)

    def test_compression_accepts_finished_stream(self):
        data = sample(300)
        body = zlib.compress(data)
        layer = struct.pack("<5i", nw.NEP_XF_ZLIB, 1, 0, 0, len(body)) + body
        self.assertEqual(nw.decode_compression_layer(layer), data)

    def test_compression_decode_errors(self):
        empty = zlib.compress(b"")
        table = [
            ("no output", struct.pack("<5i", nw.NEP_XF_ZLIB, 0, 0, 0, len(empty)) + empty),
            ("not deflate", struct.pack("<5i", nw.NEP_XF_ZLIB, 4, 0, 0, 4) + b"junk"),
            ("unknown algorithm", struct.pack("<5i", nw.NEP_XF_AES, 4, 0, 0, 4) + b"junk"),
            ("body length mismatch", struct.pack("<5i", nw.NEP_XF_ZLIB, 4, 0, 0, 5) + b"junk"),
        ]
        for name, buf in table:
            with self.subTest(name), self.assertRaises(nw.WireError):
                nw.decode_compression_layer(buf)

    def test_flags_zero_ignores_body_length(self):
        rest = b"carried as is"
        buf = struct.pack("<5i", 0, 999, 0, 0, 12345) + rest
        self.assertEqual(nw.decode_compression_layer(buf), rest)
        self.assertEqual(nw.decode_cipher_layer(buf, None), rest)

    def test_passthrough(self):
        layer = nw.passthrough_layer(b"abc")
        self.assertEqual(self.header(layer), (0, 3, 0, 0, 3))
        self.assertEqual(layer[20:], b"abc")


class MessageTest(unittest.TestCase):
    def test_round_trips(self):
        for size in SIZES:
            for compress in (False, True):
                for cipher in (True, False):
                    with self.subTest(size=size, compress=compress, cipher=cipher):
                        data = sample(size)
                        pieces = nw.encode_message(WORDS, data, KEY, cipher, compress)
                        self.assertTrue(all(1 <= len(p) <= 4000 for p in pieces))
                        self.assertEqual(nw.decode_message(pieces, KEY), (WORDS, data))
                        self.assertEqual(nw.decode_message(b"".join(pieces), KEY),
                                         (WORDS, data))

    def test_game_layout(self):
        # AES outside, compression layer with flags 0 inside.
        data = b"hello"
        buf = nw.join_pieces(nw.encode_message(WORDS, data, KEY))
        plain_len = 28 + len(data)
        self.assertEqual(struct.unpack_from("<5i", buf), (0x100, 20 + plain_len, 0, 0, 64))
        inner = nw.aes_ecb_decrypt(KEY, buf[20:])
        self.assertEqual(struct.unpack_from("<5i", inner), (0, plain_len, 0, 0, plain_len))
        self.assertEqual(inner[20:20 + plain_len], nw.build_plain(WORDS, data))

    def test_compression_inside_cipher(self):
        data = sample(10000)
        buf = nw.join_pieces(nw.encode_message(WORDS, data, KEY, compress=True))
        inner = nw.aes_ecb_decrypt(KEY, buf[20:])
        self.assertEqual(struct.unpack_from("<i", inner)[0], nw.NEP_XF_ZLIB)
        self.assertEqual(nw.decode_message(buf, KEY), (WORDS, data))

    def test_receiver_decodes_by_received_flags(self):
        # Sent without cipher: decodes whether or not the receiver has a key.
        pieces = nw.encode_message(WORDS, b"abc", None, cipher=False, compress=True)
        for key in (None, KEY):
            with self.subTest(key=key):
                self.assertEqual(nw.decode_message(pieces, key), (WORDS, b"abc"))

    def test_frames_round_trip(self):
        for size in SIZES:
            with self.subTest(size=size):
                data = sample(size)
                wires = nw.message_to_frames(WORDS, data, KEY, seq_start=10, msg_id=4,
                                             reply_expected=True, with_crc=True)
                frames = list(nw.iter_frames(b"".join(wires)))
                self.assertEqual([f.seq for f in frames], list(range(10, 10 + len(frames))))
                self.assertEqual([f.piece_index for f in frames],
                                 list(range(1, len(frames) + 1)))
                self.assertEqual([f.last for f in frames],
                                 [False] * (len(frames) - 1) + [True])
                self.assertTrue(all(f.msg_id == 4 and f.reply_expected and f.crc_flag
                                    and f.type == nw.FRAME_MESSAGE for f in frames))
                msg = nw.frames_to_message(frames, KEY)
                self.assertEqual((msg.words, msg.data), (WORDS, data))
                self.assertEqual(nw.frames_to_message(wires, KEY).data, data)

    def test_reply_frames(self):
        wires = nw.message_to_frames(WORDS, b"", KEY, seq_start=1, msg_id=7, reply=True)
        msg = nw.frames_to_message(wires, KEY)
        self.assertEqual((msg.type, msg.msg_id, msg.reply_expected), (2, 7, False))

    def test_frames_out_of_order(self):
        wires = nw.message_to_frames(WORDS, sample(9000), KEY, seq_start=1, msg_id=1)
        frames = [nw.parse_frame(w) for w in wires]
        other = nw.parse_frame(nw.build_frame(1, 2, 2, 2, False, False, frames[1].piece))
        bad_type = nw.parse_frame(nw.build_frame(3, 1, 1, 1, True, False, b"x"))
        table = [
            ("swapped", [frames[1], frames[0], frames[2]]),
            ("missing last", frames[:2]),
            ("missing middle", [frames[0], frames[2]]),
            ("message id changes", [frames[0], other, frames[2]]),
            ("bad type", [bad_type]),
            ("short unit", [nw.parse_frame(nw.build_short_frame(1, 1))]),
            ("empty", []),
        ]
        for name, group in table:
            with self.subTest(name), self.assertRaises(nw.WireError):
                nw.frames_to_message(group, KEY)

    def test_group_messages(self):
        a = nw.message_to_frames(WORDS, sample(5000), KEY, seq_start=1, msg_id=1)
        b = nw.message_to_frames(WORDS, b"b", KEY, seq_start=3, msg_id=2)
        stream = b"".join(a) + nw.build_short_frame(3, 4) + b"".join(b)
        groups = list(nw.group_messages(nw.iter_frames(stream)))
        self.assertEqual([len(g) for g in groups], [2, 1, 1])
        self.assertTrue(groups[1][0].is_short)
        with self.assertRaises(nw.WireError):
            list(nw.group_messages(nw.iter_frames(a[0])))


class CommandLineTest(unittest.TestCase):
    TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "nepwire.py")

    def run_tool(self, *args: str, stdin: bytes = b"") -> subprocess.CompletedProcess:
        return subprocess.run([sys.executable, self.TOOL, *args], input=stdin,
                              capture_output=True, check=False)

    def test_encode_matches_library(self):
        data = sample(5000)
        out = self.run_tool("encode", "--key", KEY.hex(), "--code", "42", "--crc",
                            "--seq-start", "3", "--msg-id", "5", stdin=data)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout, b"".join(nw.message_to_frames(
            WORDS, data, KEY, seq_start=3, msg_id=5, with_crc=True)))

    def test_decode(self):
        wires = nw.build_greeting() + b"".join(
            nw.message_to_frames((1, 2, 3, 4, 5, -6), b"\x00\xff", KEY, seq_start=8,
                                 msg_id=2, reply=True, with_crc=True, compress=True))
        out = self.run_tool("decode", "--key", KEY.hex(), "--greeting", "--frames",
                            "--hex", stdin=wires.hex().encode())
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout.decode(),
                         "1 2 3 4 5 -6\n00ff\n"
                         "type=2 msg_id=2 seq=8 frames=1 reply_expected=0 crc=1\n")

    def test_hex_round_trip(self):
        enc = self.run_tool("encode", "--no-cipher", "--words", "9,8,7,6,5,4",
                            "--compress", "--hex", stdin=b"61 62\n63")
        self.assertEqual(enc.returncode, 0, enc.stderr)
        dec = self.run_tool("decode", "--hex", stdin=enc.stdout)
        self.assertEqual(dec.stdout, b"9 8 7 6 5 4\n616263\n")

    def test_decode_error_exit(self):
        out = self.run_tool("decode", stdin=struct.pack("<i", 56))
        self.assertEqual(out.returncode, 1)
        self.assertIn(b"invalid frame length", out.stderr)


if __name__ == "__main__":
    unittest.main()
