#!/usr/bin/python3
"""Cross-checks the C++ wire format against the independent Python peer.

usage: wire_crosscheck.py TOOL [EMULATOR]

TOOL is the line-driven wire tool; EMULATOR (wine) runs it when given. Every
command goes to one run of the tool, so the check costs one process start.
"""
import os
import random
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import nepwire  # noqa: E402

SIZES = (0, 1, 15, 16, 17, 4000, 4001, 8000, 100000)
KEY = bytes(range(0x30, 0x40))
TOOL: list[str] = []
FILE_SIZES = (0, 1, 4000, 100000)
FILE_LAYERS = ((1, 0), (1, 1), (0, 1), (0, 0))     # cipher, compress


def run_tool(lines: list[str]) -> list[str]:
    result = subprocess.run(TOOL, input="\n".join(lines) + "\n", capture_output=True,
                            text=True, timeout=600, check=True)
    answers = [line.rstrip("\r") for line in result.stdout.splitlines()]
    if len(answers) != len(lines):
        raise AssertionError(f"{len(lines)} commands, {len(answers)} answers: {result.stderr}")
    return answers


def tool_path(path: str) -> str:
    """The path as the tool sees it (under Wine the Unix root is drive Z:)."""
    return "Z:" + path.replace("/", "\\") if len(TOOL) > 1 else path


def hexed(data: bytes) -> str:
    return data.hex() if data else "-"


def payload(rng: random.Random, size: int, compressible: bool) -> bytes:
    if compressible:
        words = [b"tile", b"pair", b"row", b"rise", b"cyclone", b"reverse"]
        out = bytearray()
        while len(out) < size:
            out += rng.choice(words) + b" "
        return bytes(out[:size])
    return rng.randbytes(size)


class Case:
    def __init__(self, rng: random.Random, size: int, compress: bool, crc: bool, index: int):
        self.size, self.compress, self.crc = size, compress, crc
        self.words = tuple(rng.randint(-2**31, 2**31 - 1) for _ in range(6))
        self.data = payload(rng, size, compress)
        self.seq = rng.randint(1, 1000)
        self.msg_id = index + 1
        self.reply = rng.random() < 0.5

    def name(self) -> str:
        return f"size {self.size} compress {int(self.compress)} crc {int(self.crc)}"

    def python_frames(self) -> bytes:
        return b"".join(nepwire.message_to_frames(
            self.words, self.data, KEY, seq_start=self.seq, msg_id=self.msg_id,
            reply_expected=self.reply, compress=self.compress, with_crc=self.crc))

    def encode_command(self) -> str:
        words = ",".join(str(w) for w in self.words)
        return (f"encode {KEY.hex()} 1 {int(self.compress)} {int(self.crc)} {self.seq} "
                f"{self.msg_id} {int(self.reply)} {words} {hexed(self.data)}")

    def expected_decode(self) -> str:
        return ",".join(str(w) for w in self.words) + " " + hexed(self.data)


class WireCrossCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        rng = random.Random(20261218)
        cls.cases = [Case(rng, size, compress, crc, i)
                     for i, (size, compress, crc) in enumerate(
                         (s, c, (s + c) % 2 == 0) for s in SIZES for c in (False, True))]
        cls.crc_inputs = [rng.randbytes(rng.randint(1, 5000)) for _ in range(40)] + [b"123456789"]
        good = cls.cases[5].python_frames()
        bad_crc = bytearray(nepwire.message_to_frames(
            (1, 2, 3, 4, 5, 6), b"x" * 50, KEY, seq_start=1, msg_id=1, with_crc=True)[0])
        bad_crc[-1] ^= 1
        too_long = bytearray(good)
        too_long[0:4] = (4057).to_bytes(4, "little")
        cls.refused = {"bad crc": bytes(bad_crc), "length 4057": bytes(too_long),
                       "cut short": good[:-1]}
        cls.folder = tempfile.TemporaryDirectory(prefix="nepwire-files-")
        cls.files = []
        file_lines = []
        for i, ((cipher, compress), size) in enumerate(
                (layers, size) for layers in FILE_LAYERS for size in FILE_SIZES):
            data = payload(rng, size, compressible=bool(compress))
            base = os.path.join(cls.folder.name, str(i))
            with open(base + ".plain", "wb") as f:
                f.write(data)
            # What the Python peer layers, for the tool to take apart.
            layered = nepwire.passthrough_layer(data)
            if compress:
                layered = nepwire.encode_compression_layer(data)
            layered = (nepwire.encode_cipher_layer(layered, KEY) if cipher
                       else nepwire.passthrough_layer(layered))
            with open(base + ".python", "wb") as f:
                f.write(layered)
            cls.files.append((cipher, compress, data, base))
            flags = f"{KEY.hex()} {cipher} {compress}"
            file_lines += [f"file {flags} encode {tool_path(base + '.plain')} {tool_path(base + '.cpp')}",
                           f"file {flags} decode {tool_path(base + '.python')} {tool_path(base + '.back')}"]
        lines = ([c.encode_command() for c in cls.cases]
                 + [f"decode {KEY.hex()} {c.python_frames().hex()}" for c in cls.cases]
                 + [f"crc {data.hex()}" for data in cls.crc_inputs]
                 + [f"decode {KEY.hex()} {frames.hex()}" for frames in cls.refused.values()]
                 + file_lines)
        answers = run_tool(lines)
        n = len(cls.cases)
        cls.encoded = answers[:n]
        cls.decoded = answers[n:2 * n]
        cls.crcs = answers[2 * n:2 * n + len(cls.crc_inputs)]
        refusals_end = 2 * n + len(cls.crc_inputs) + len(cls.refused)
        cls.refusals = answers[2 * n + len(cls.crc_inputs):refusals_end]
        cls.file_answers = answers[refusals_end:]

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_python_reads_what_cpp_writes(self):
        for case, answer in zip(self.cases, self.encoded):
            with self.subTest(case.name()):
                frames = list(nepwire.iter_frames(bytes.fromhex(answer)))
                message = nepwire.frames_to_message(frames, KEY)
                self.assertEqual(case.words, message.words)
                self.assertEqual(case.data, message.data)
                self.assertEqual(case.seq, message.seq)
                self.assertEqual(case.msg_id, message.msg_id)
                self.assertEqual(case.reply, message.reply_expected)
                self.assertTrue(all(f.crc_flag == int(case.crc) for f in frames))

    def test_cpp_reads_what_python_writes(self):
        for case, answer in zip(self.cases, self.decoded):
            with self.subTest(case.name()):
                self.assertEqual(case.expected_decode(), answer)

    def test_uncompressed_frames_are_identical_byte_for_byte(self):
        for case, answer in zip(self.cases, self.encoded):
            if not case.compress:
                with self.subTest(case.name()):
                    self.assertEqual(case.python_frames().hex(), answer)

    def test_crc_matches_zlib(self):
        for data, answer in zip(self.crc_inputs, self.crcs):
            with self.subTest(len(data)):
                self.assertEqual(zlib.crc32(data), int(answer))

    def test_damaged_frames_are_refused(self):
        for name, answer in zip(self.refused, self.refusals):
            with self.subTest(name):
                self.assertEqual("error", answer)

    def test_file_layers_agree_both_ways(self):
        for i, (cipher, compress, data, base) in enumerate(self.files):
            with self.subTest(cipher=cipher, compress=compress, size=len(data)):
                # Python deflates nothing into a zlib header, whose inflation is
                # empty: a compression layer with no output is refused.
                refused = compress and not data
                self.assertEqual(["ok", "error" if refused else "ok"], self.file_answers[2 * i:2 * i + 2])
                with open(base + ".cpp", "rb") as f:
                    layered = f.read()
                inner = nepwire.decode_cipher_layer(layered, KEY)
                self.assertEqual(data, nepwire.decode_compression_layer(inner))
                flags = int.from_bytes(layered[:4], "little")
                self.assertEqual(nepwire.NEP_XF_AES if cipher else 0, flags)
                if not refused:
                    with open(base + ".back", "rb") as f:
                        self.assertEqual(data, f.read())


if __name__ == "__main__":
    TOOL[:] = sys.argv[2:3] + sys.argv[1:2]
    unittest.main(argv=sys.argv[:1], verbosity=1)
