#!/usr/bin/python3
"""Self-tests for gameserver.py: this file plays both the test (control
lines) and the game client (a socket speaking through nepwire).

Run from the repository root:  /usr/bin/python3 -m unittest tools.test_gameserver
"""

import os
import random
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import nepwire as nw  # noqa: E402

SERVER = os.path.join(HERE, "gameserver.py")
TIMEOUT = 5.0
KEY = bytes(range(16))
WORDS = (1, 2, 3, -4, 5, 2**31 - 1)
WORDS_TEXT = ",".join(str(w) for w in WORDS)
BIG = random.Random(7).randbytes(10000)   # three pieces once layered

_tmp = tempfile.TemporaryDirectory()   # the shared server's state and log
_addr = ("127.0.0.1", 0)                # its control port, once started


def run_tool(*args: str) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, SERVER, *args], timeout=30,
                          capture_output=True, text=True)


def read_addr(state_file: str) -> tuple[str, int]:
    with open(state_file) as f:
        host, port = f.read().split()
    return host, int(port)


def server_pids(state_file: str) -> list[int]:
    """Processes whose command line names this state file."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if b"serve" in args and state_file.encode() in args:
            pids.append(int(entry))
    return pids


def setUpModule() -> None:
    global _addr
    state = os.path.join(_tmp.name, "server")
    result = run_tool("start", "--state-file", state,
                      "--log", os.path.join(_tmp.name, "log"))
    assert result.returncode == 0, result.stderr
    _addr = read_addr(state)


def tearDownModule() -> None:
    run_tool("stop", "--state-file", os.path.join(_tmp.name, "server"))
    _tmp.cleanup()


class Control:
    """The test's side of a control connection."""

    def __init__(self) -> None:
        self.sock = socket.create_connection(_addr, timeout=TIMEOUT)
        self._buf = b""

    def close(self) -> None:
        self.sock.close()

    def send(self, line: str, end: str = "\n") -> None:
        self.sock.sendall((line + end).encode())

    def line(self) -> str:
        while b"\n" not in self._buf:
            data = self.sock.recv(65536)
            if not data:
                raise EOFError("control connection closed")
            self._buf += data
        line, self._buf = self._buf.split(b"\n", 1)
        return line.decode()

    def cmd(self, line: str) -> str:
        self.send(line)
        return self.line()


class Client:
    """The game client's side: raw bytes in and out."""

    def __init__(self, port: int) -> None:
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)

    def close(self) -> None:
        self.sock.close()

    def exact(self, n: int) -> bytes:
        buf = b""
        while len(buf) < n:
            data = self.sock.recv(n - len(buf))
            if not data:
                raise EOFError(f"EOF after {len(buf)} of {n} bytes")
            buf += data
        return buf

    def frame_bytes(self) -> bytes:
        """One frame as sent, whatever it holds (CRC not checked)."""
        head = self.exact(4)
        (length,) = struct.unpack("<i", head)
        return head + self.exact(length)

    def frames(self, count: int) -> list[bytes]:
        return [self.frame_bytes() for _ in range(count)]

    def messages(self, count: int, key: bytes | None = KEY) -> list[nw.Message]:
        out = []
        while len(out) < count:
            group = [nw.parse_frame(self.frame_bytes())]
            while not group[-1].last:
                group.append(nw.parse_frame(self.frame_bytes()))
            out.append(nw.frames_to_message(group, key))
        return out

    def at_eof(self) -> bool:
        return self.sock.recv(1) == b""


class ServerTestCase(unittest.TestCase):
    def open(self, mode: str = "greet", key: str = KEY.hex(),
             crc: str = "crc") -> tuple[Control, Client]:
        """A session with its game connection, the greeting sent in greet mode."""
        ctl = Control()
        self.addCleanup(ctl.close)
        answer = ctl.cmd(f"listen {mode} {key} {crc}")
        self.assertRegex(answer, r"^port \d+$")
        client = Client(int(answer.split()[1]))
        self.addCleanup(client.close)
        self.assertEqual(ctl.line(), "connected")
        if mode == "greet":
            client.sock.sendall(nw.build_greeting())
            self.assertEqual(ctl.line(), f"greeting {nw.GREETING.hex()}")
        return ctl, client

    def ok(self, ctl: Control, line: str) -> None:
        self.assertEqual(ctl.cmd(line), "ok")


class LifeCycleTest(unittest.TestCase):
    def test_start_twice_then_stop(self):
        with tempfile.TemporaryDirectory() as tmp:
            state = os.path.join(tmp, "state")
            self.assertEqual(run_tool("start", "--state-file", state).returncode, 0)
            first = read_addr(state)
            self.assertEqual(run_tool("start", "--state-file", state).returncode, 0)
            self.assertEqual(read_addr(state), first)
            self.assertEqual(first[0], "127.0.0.1")
            self.assertEqual(len(server_pids(state)), 1)
            self.assertEqual(sorted(os.listdir(tmp)), ["state"])

            self.assertEqual(run_tool("stop", "--state-file", state).returncode, 0)
            self.assertFalse(os.path.exists(state))
            deadline = time.monotonic() + TIMEOUT
            while server_pids(state) and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertEqual(server_pids(state), [])
            with self.assertRaises(ConnectionRefusedError):
                socket.create_connection(first, timeout=1)
            self.assertEqual(run_tool("stop", "--state-file", state).returncode, 0)


class ClientBytesTest(ServerTestCase):
    def test_the_key_stays_out_of_the_log(self):
        self.open()
        with open(os.path.join(_tmp.name, "log"), encoding="ascii", errors="replace") as f:
            log = f.read()
        self.assertIn("listen greet (key) crc", log)
        self.assertNotIn(KEY.hex(), log)

    def test_messages_reported(self):
        ctl, client = self.open()
        one = nw.message_to_frames(WORDS, b"\x01\x02", KEY, seq_start=1, msg_id=7,
                                   reply_expected=True, compress=True, with_crc=True)
        three = nw.message_to_frames(WORDS, BIG, KEY, seq_start=2, msg_id=8)
        self.assertEqual(len(three), 3)
        client.sock.sendall(b"".join(one + three))
        self.assertEqual(ctl.line(), f"message 7 1 1 {WORDS_TEXT} 0102")
        self.assertEqual(ctl.line(), f"message 8 0 2 {WORDS_TEXT} {BIG.hex()}")
        client.sock.sendall(nw.build_short_frame(3, 5, with_crc=True))
        self.assertEqual(ctl.line(), "short 3 5 1")

    def test_await_mode_without_cipher(self):
        ctl, client = self.open("await", "-", "nocrc")
        client.sock.sendall(b"".join(nw.message_to_frames(
            WORDS, b"", None, seq_start=1, msg_id=1, cipher=False)))
        self.assertEqual(ctl.line(), f"message 1 0 1 {WORDS_TEXT} -")
        self.ok(ctl, f"notify {WORDS_TEXT} 00ff")
        frame = nw.parse_frame(client.frame_bytes())
        self.assertEqual(frame.crc_flag, 0)
        self.assertEqual(struct.unpack_from("<i", frame.piece)[0], 0)  # no cipher layer
        self.assertEqual(nw.frames_to_message([frame], None).data, b"\x00\xff")

    def test_wrong_sequence_and_bad_layers_keep_the_connection(self):
        ctl, client = self.open("greet", "-", "nocrc")
        client.sock.sendall(b"".join(nw.message_to_frames(WORDS, b"a", KEY, seq_start=2, msg_id=1)))
        self.assertEqual(ctl.line(), "error sequence 2, expected 1")
        self.assertRegex(ctl.line(), r"^error message 1: .*no key")
        swapped = nw.message_to_frames(WORDS, BIG, None, seq_start=3, msg_id=2, cipher=False)
        swapped[0], swapped[1] = swapped[1], swapped[0]
        client.sock.sendall(b"".join(swapped))
        self.assertEqual(ctl.line(), "error sequence 4, expected 3")
        self.assertEqual(ctl.line(), "error message 2: piece 2 where piece 1 was due")
        self.assertEqual(ctl.line(), "error sequence 3, expected 5")
        self.assertEqual(ctl.line(), "error sequence 5, expected 4")
        self.assertEqual(ctl.line(), "error message 2: piece 3 where piece 2 was due")
        client.sock.sendall(nw.message_to_frames(WORDS, b"b", None, seq_start=6, msg_id=3,
                                                 cipher=False)[0])
        self.assertEqual(ctl.line(), f"message 3 0 6 {WORDS_TEXT} 62")

    def test_framing_errors_close(self):
        greeted = f"greeting {nw.GREETING.hex()}"
        cases = [
            ("bad crc", nw.build_greeting() + nw.spoil_crc(
                nw.message_to_frames(WORDS, b"a", KEY, seq_start=1, msg_id=1)[0]),
             [greeted, "error frame CRC mismatch"]),
            ("bad frame length", nw.build_greeting() + struct.pack("<i", 5000),
             [greeted, "error invalid frame length 5000"]),
            ("bad greeting length", struct.pack("<i", 2000),
             ["error bad greeting length 2000"]),
        ]
        for name, wire, events in cases:
            with self.subTest(name):
                ctl = Control()
                self.addCleanup(ctl.close)
                client = Client(int(ctl.cmd(f"listen greet {KEY.hex()} crc").split()[1]))
                self.addCleanup(client.close)
                self.assertEqual(ctl.line(), "connected")
                client.sock.sendall(wire)
                got = [ctl.line() for _ in range(len(events) + 1)]
                self.assertEqual(got[-1], "closed")
                self.assertEqual(got[:-1], events)
                self.assertTrue(client.at_eof())


class ServerBytesTest(ServerTestCase):
    def test_reply_one_and_many_pieces(self):
        ctl, client = self.open()
        self.ok(ctl, f"reply 42 {WORDS_TEXT} -")
        self.ok(ctl, f"reply 43 {WORDS_TEXT} {BIG.hex()} crc=0 zlib")
        small, big = client.messages(2)
        self.assertEqual((small.type, small.msg_id, small.seq, small.words, small.data),
                         (nw.FRAME_REPLY, 42, 1, WORDS, b""))
        self.assertEqual(small.frames[0].crc_flag, 1)
        self.assertEqual((big.type, big.msg_id, big.seq, big.data), (nw.FRAME_REPLY, 43, 2, BIG))
        self.assertEqual({f.crc_flag for f in big.frames}, {0})
        self.assertFalse(any(f.reply_expected for f in small.frames + big.frames))

    def test_notify_repeat_in_one_send(self):
        ctl, client = self.open()
        # A bad command changes no counter.
        self.assertRegex(ctl.cmd(f"notify {WORDS_TEXT} 01 swap"), "^fail ")
        self.ok(ctl, f"notify {WORDS_TEXT} 0102 repeat=3")
        data = client.sock.recv(65536)
        msgs = [nw.frames_to_message(group, KEY)
                for group in nw.group_messages(nw.iter_frames(data))]
        self.assertEqual([(m.type, m.msg_id, m.seq, m.data) for m in msgs],
                         [(1, i, i, b"\x01\x02") for i in (1, 2, 3)])
        self.ok(ctl, f"reply 9 {WORDS_TEXT} - repeat=2")
        self.assertEqual([(m.msg_id, m.seq) for m in client.messages(2)], [(9, 4), (9, 5)])

    def test_dribble(self):
        ctl, client = self.open()
        ctl.send(f"notify {WORDS_TEXT} 00112233 dribble delay=50")
        wire = b"".join(nw.message_to_frames(WORDS, bytes.fromhex("00112233"), KEY,
                                             seq_start=1, msg_id=1, with_crc=True))
        chunks = []
        while sum(map(len, chunks)) < len(wire):
            chunks.append(client.sock.recv(65536))
        self.assertEqual(ctl.line(), "ok")
        self.assertEqual(b"".join(chunks), wire)
        self.assertGreater(len(chunks), 5)

    def test_swap_drop_badcrc(self):
        ctl, client = self.open()

        def fields(frames):
            return [(f.seq, f.msg_id, f.piece_index, f.last)
                    for f in map(nw.parse_frame, frames)]

        self.ok(ctl, f"notify {WORDS_TEXT} {BIG.hex()} swap")
        self.assertEqual(fields(client.frames(3)),
                         [(2, 1, 2, False), (1, 1, 1, False), (3, 1, 3, True)])
        self.ok(ctl, f"notify {WORDS_TEXT} {BIG.hex()} drop=2")
        self.assertEqual(fields(client.frames(2)), [(4, 2, 1, False), (6, 2, 3, True)])
        self.ok(ctl, f"notify {WORDS_TEXT} {BIG.hex()} badcrc=2 crc=0")
        frames = client.frames(3)
        self.assertEqual(fields([frames[0], frames[2]]), [(7, 3, 1, False), (9, 3, 3, True)])
        with self.assertRaisesRegex(nw.WireError, "CRC mismatch"):
            nw.parse_frame(frames[1])
        self.assertEqual(struct.unpack_from("<i", frames[1], 12)[0], 1)
        self.ok(ctl, f"notify {WORDS_TEXT} -")
        self.assertEqual((client.messages(1)[0].seq), 10)

    def test_dup_repeats_one_frame(self):
        ctl, client = self.open()
        self.ok(ctl, f"reply 7 {WORDS_TEXT} {BIG.hex()} dup=2")
        frames = client.frames(4)
        self.assertEqual([(f.type, f.seq, f.msg_id, f.piece_index, f.last) for f in map(nw.parse_frame, frames)],
                         [(2, 1, 7, 1, False), (2, 2, 7, 2, False), (2, 2, 7, 2, False), (2, 3, 7, 3, True)])
        self.assertEqual(frames[1], frames[2])
        for bad in ("dup=4", "dup=0", "dup=2 drop=1", "dup=1 swap"):
            with self.subTest(bad):
                self.assertRegex(ctl.cmd(f"reply 7 {WORDS_TEXT} {BIG.hex()} {bad}"), "^fail ")
        self.ok(ctl, f"notify {WORDS_TEXT} -")
        self.assertEqual(client.messages(1)[0].seq, 4, "refused commands use up no number")

    def test_hand_made_bytes(self):
        ctl, client = self.open()
        words = (1, 5, 0, 0, 0, 0, 9, 2, 0, 0, 1, 0, 0)
        expected = [
            struct.pack("<14i", 100, *words) + struct.pack("<i", 7) + b"\xab\xcd",
            nw.pack_frame((2, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0), b"", with_crc=True),
            nw.spoil_crc(nw.build_frame(1, 3, 4, 1, True, False, b"x")),
            nw.build_short_frame(3, 9, with_crc=True),
            nw.build_short_frame(4, 10),
            struct.pack("<i", -5),
            b"\xff\xff\xff\xff",
            b"\x01\x02\xff",
        ]
        for line in ["frame 1 5 9 2 0 1 abcd length=100 npiece=7 crc=0",
                     "frame 2 1 1 1 1 0 -",
                     "frame 1 3 4 1 1 0 78 badcrc",
                     "short 3 9 crc", "short 4 10",
                     "rawlen -5", "rawlen 4294967295", "raw 0102ff"]:
            self.ok(ctl, line)
        wire = b"".join(expected)
        self.assertEqual(client.exact(len(wire)), wire)
        self.assertEqual(struct.unpack_from("<i", expected[1], 56)[0], 0)
        # Hand-made frames leave the server's own numbering alone.
        self.ok(ctl, f"notify {WORDS_TEXT} -")
        self.assertEqual((client.messages(1)[0].seq), 1)

    def test_close(self):
        ctl, client = self.open()
        ctl.send("close", end="\r\n")
        self.assertEqual(ctl.line(), "ok")
        self.assertTrue(client.at_eof())
        self.assertEqual(ctl.line(), "closed")
        self.assertEqual(ctl.cmd(f"notify {WORDS_TEXT} -"), "fail game connection closed")
        # The session can take a new game connection.
        port = int(ctl.cmd(f"listen await {KEY.hex()} nocrc").split()[1])
        client = Client(port)
        self.addCleanup(client.close)
        self.assertEqual(ctl.line(), "connected")
        self.ok(ctl, f"notify {WORDS_TEXT} -")
        self.assertEqual([(m.msg_id, m.seq) for m in client.messages(1)], [(1, 1)])
        client.close()
        self.assertEqual(ctl.line(), "closed")

    def test_command_failures(self):
        ctl = Control()
        self.addCleanup(ctl.close)
        for line in [f"notify {WORDS_TEXT} -", "listen greet 0011 crc", "listen talk - crc",
                     "frobnicate", "close"]:
            with self.subTest(line):
                self.assertRegex(ctl.cmd(line), "^fail ")
        ctl.cmd(f"listen await {KEY.hex()} crc")
        for line in ["listen await - crc", "notify 1,2,3 -", f"notify {WORDS_TEXT} zz",
                     f"notify {WORDS_TEXT} - crc=2", f"notify {WORDS_TEXT} - loud",
                     f"notify {WORDS_TEXT} - drop=2", "frame 1 1 1 1 1 0"]:
            with self.subTest(line):
                self.assertRegex(ctl.cmd(line), "^fail ")


class SessionsTest(ServerTestCase):
    def test_two_sessions_stay_apart(self):
        (ctl_a, client_a), (ctl_b, client_b) = self.open(), self.open("await", "-", "nocrc")
        client_b.sock.sendall(nw.message_to_frames((0, 2, 0, 0, 0, 0), b"b", None,
                                                   seq_start=1, msg_id=1, cipher=False)[0])
        client_a.sock.sendall(nw.message_to_frames((0, 1, 0, 0, 0, 0), b"a", KEY,
                                                   seq_start=1, msg_id=1)[0])
        self.assertEqual(ctl_a.line(), "message 1 0 1 0,1,0,0,0,0 61")
        self.assertEqual(ctl_b.line(), "message 1 0 1 0,2,0,0,0,0 62")
        self.ok(ctl_a, f"notify {WORDS_TEXT} aa")
        self.ok(ctl_b, f"notify {WORDS_TEXT} bb")
        self.ok(ctl_b, f"notify {WORDS_TEXT} bb")
        self.assertEqual([(m.msg_id, m.seq, m.data) for m in client_a.messages(1)],
                         [(1, 1, b"\xaa")])
        self.assertEqual([(m.msg_id, m.seq) for m in client_b.messages(2, None)],
                         [(1, 1), (2, 2)])
        self.ok(ctl_a, "close")
        self.assertEqual(ctl_a.line(), "closed")
        self.ok(ctl_b, f"notify {WORDS_TEXT} bb")
        self.assertEqual(client_b.messages(1, None)[0].msg_id, 3)


if __name__ == "__main__":
    unittest.main()
