#!/usr/bin/python3
"""Self-tests for tableserver.py: this file plays the test (control lines)
and the game clients (sockets speaking through nepwire). The payloads the
tests expect are written out here from the layout tables, not taken from
tablerecords.

Run from the repository root:  /usr/bin/python3 -m unittest tools.test_tableserver
"""

import collections
import os
import re
import socket
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import nepwire as nw  # noqa: E402
import tablefixture as tf  # noqa: E402

SERVER = os.path.join(HERE, "tableserver.py")
TIMEOUT = 5.0
KEY = bytes.fromhex("2b7e151628aed2a6abf7158809cf4f3c")
ROOM_ID, TABLE, GAME = 5, 2, 1
MACHINE = b"00163e5a7f01c0ffee"
ROOM = tf.ROOM

ENTER, ENTER_OK, VERSION, LEAVE = 200110, 200500, 201001, 201120
QUERY, PLAYING, TABLE_DATA, RC_TABLE_DATA = 201130, 210030, 201140, 10
READY, USER_REQ, CALL, CHAT = 201160, 201180, 201200, 201210
PLAYER_LEFT, SPECTATOR_LEFT, LOBBY_RELAY, SCORES = 211000, 211020, 211025, 211030
GAME_START, GAME_END, OUT_OF_SILVER = 211040, 211080, 211110
BOARD, OUT, KEEPALIVE, RESYNC = 410001, 410002, 410003, 410004
TWO = ((11, 0), (12, 1))    # the two scripted seats most tests use

_tmp = tempfile.TemporaryDirectory()
_addr = ("127.0.0.1", 0)


def run_tool(*args: str) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, SERVER, *args], timeout=30,
                          capture_output=True, text=True)


def read_addr(state_file: str) -> tuple[str, int]:
    with open(state_file) as f:
        host, port = f.read().split()
    return host, int(port)


def setUpModule() -> None:
    global _addr
    state = os.path.join(_tmp.name, "server")
    result = run_tool("start", "--state-file", state, "--log", os.path.join(_tmp.name, "log"))
    assert result.returncode == 0, result.stderr
    _addr = read_addr(state)


def tearDownModule() -> None:
    run_tool("stop", "--state-file", os.path.join(_tmp.name, "server"))
    _tmp.cleanup()


# --- the layouts, as the tables give them ------------------------------------

def header(user: int, seat: int, room: int = ROOM_ID, table: int = TABLE) -> bytes:
    return struct.pack("<4i", user, room, table, seat)


def enter_request(user: int, seat: int, spectator: int = 0, *, room: int = ROOM_ID,
                  table: int = TABLE, game: int = GAME, flags: int = 0, score: int = 0,
                  silver: int = 0, record: int = 0, machine: bytes = MACHINE) -> bytes:
    data = bytearray(208)
    struct.pack_into("<6i", data, 0, user, flags, game, room, table, seat)
    data[24:24 + len(machine)] = machine
    struct.pack_into("<6i", data, 56, spectator, score, silver, record, 0, ROOM["flags"])
    struct.pack_into("<6i", data, 80, ROOM["echo_296"], ROOM["echo_292"], ROOM["echo_304"],
                     ROOM["echo_308"], ROOM["echo_312"], ROOM["echo_316"])
    return bytes(data)


def padded(user: int, seat: int) -> bytes:
    """The 32-byte requests: header and 16 zero bytes."""
    return header(user, seat) + bytes(16)


def chat_request(user: int, seat: int, text: bytes, machine: bytes = MACHINE) -> bytes:
    data = bytearray(128)
    data[:16] = header(user, seat)
    data[16:16 + len(machine)] = machine
    data[48:48 + len(text)] = text
    return bytes(data)


def call_request(user: int, seat: int, callee: int, callee_seat: int) -> bytes:
    return header(user, seat) + struct.pack("<2i", callee, callee_seat) + bytes(16)


def leave_request(user: int, seat: int, leaver: int | None = None,
                  leaver_seat: int | None = None) -> bytes:
    other = leaver is not None
    data = bytearray(96)
    struct.pack_into("<8i", data, 0, leaver if other else user, ROOM_ID, TABLE,
                     leaver_seat if other else seat, int(other), TABLE, seat, user)
    data[32:32 + len(MACHINE)] = MACHINE
    return bytes(data)


def board_update(user: int, seat: int, progress: int, offset: int, changes) -> bytes:
    out = header(user, seat) + struct.pack("<3i", len(changes), progress, offset)
    return out + b"".join(struct.pack("<3i", *c) for c in changes)


def parse_update(data: bytes) -> tuple[tuple, int, int, list]:
    head = struct.unpack_from("<4i", data)
    n, progress, offset = struct.unpack_from("<3i", data, 16)
    assert len(data) == 28 + 12 * n, (len(data), n)
    return head, progress, offset, [struct.unpack_from("<3i", data, 28 + 12 * i) for i in range(n)]


def player_left(user: int, seat: int, forced: int, score: int, silver: int) -> bytes:
    return struct.pack("<7i", user, seat, forced, 0, 0, score, silver)


def level16(text: bytes) -> bytes:
    return text[:15] + bytes(16 - len(text[:15]))


# --- the board arithmetic, from the board's text ------------------------------

def seeded_cells(seed: int, kinds: int = 3) -> list[int]:
    """srand(seed); one rand() % kinds per cell, column by column, top down."""
    state, cells = seed, []
    for _ in range(7 * 30):
        state = (state * 214013 + 2531011) % 2**32
        cells.append(((state >> 16) & 0x7FFF) % kinds)
    return cells


def window_at(cells: list[int], offset: int) -> list[int]:
    window = [-1] * 56
    for c in range(7):
        for r in range(30):
            y = offset + 58 * r
            if 156 <= y < 620:
                window[8 * c + (y - 156) // 58] = cells[30 * c + r]
    return window


class SeatModel:
    """What a watcher learns of one seat from its board updates."""

    def __init__(self, seed: int) -> None:
        self.window = window_at(seeded_cells(seed), 388)
        self.progress = 0
        self.offset = 388

    def apply(self, test: unittest.TestCase, data: bytes, user: int, seat: int) -> None:
        head, progress, offset, changes = parse_update(data)
        test.assertEqual(head, (user, ROOM_ID, TABLE, seat))
        test.assertGreater(len(changes), 0)
        test.assertEqual((388 - offset) % 58, 0)
        test.assertLessEqual(offset, self.offset)
        test.assertGreaterEqual(progress, self.progress)
        test.assertEqual(changes, sorted(changes))
        for col, row, value in changes:
            test.assertTrue(0 <= col < 7 and 0 <= row < 8 and -1 <= value <= 5)
            test.assertNotEqual(self.window[8 * col + row], value, "a change that changes nothing")
            self.window[8 * col + row] = value
        self.progress, self.offset = progress, offset


def ints(values) -> bytes:
    return struct.pack(f"<{len(values)}i", *values)


# --- the test's ends ---------------------------------------------------------

class Control:
    """The test's side of a control connection; event lines are kept until
    a test looks for them."""

    ANSWERS = re.compile(r"^(ok|fail |port )")

    def __init__(self) -> None:
        self.sock = socket.create_connection(_addr, timeout=TIMEOUT)
        self._buf = b""
        self.events: collections.deque[str] = collections.deque()

    def close(self) -> None:
        self.sock.close()

    def _read_line(self) -> str:
        while b"\n" not in self._buf:
            data = self.sock.recv(65536)
            if not data:
                raise EOFError("control connection closed")
            self._buf += data
        line, self._buf = self._buf.split(b"\n", 1)
        return line.decode()

    def cmd(self, line: str) -> str:
        """The answer to one command; the lines before it stay events."""
        self.sock.sendall(line.encode() + b"\n")
        while True:
            got = self._read_line()
            if self.ANSWERS.match(got):
                return got
            self.events.append(got)

    def ok(self, line: str) -> None:
        answer = self.cmd(line)
        assert answer == "ok", f"{line!r} answered {answer!r}"

    def lines(self, line: str, prefix: str) -> list[str]:
        """The answer lines of a listing command (those with prefix that
        came after it was sent; they are taken out of the events)."""
        before = len(self.events)
        self.ok(line)
        found = [e for e in list(self.events)[before:] if e.startswith(prefix)]
        for e in found:
            self.events.remove(e)
        return found

    def sync(self) -> None:
        """Once this returns, every event of what the table did before is
        among the events."""
        self.ok("state")
        for kind in ("table ", "seat ", "spectator "):
            for e in [e for e in self.events if e.startswith(kind)]:
                self.events.remove(e)

    def event(self, prefix: str) -> str:
        """The first event starting with prefix, waiting for it."""
        while True:
            for e in self.events:
                if e.startswith(prefix):
                    self.events.remove(e)
                    return e
            self.events.append(self._read_line())

    def no_event(self, prefix: str) -> None:
        """None so far (use after a command whose answer follows the events)."""
        assert not [e for e in self.events if e.startswith(prefix)], list(self.events)


class Player:
    """A game client built on nepwire: greets, numbers its frames and
    messages, enciphers, protects every frame with a CRC."""

    def __init__(self, port: int, greet: bool = True) -> None:
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
        self.seq = 1
        self.msg_id = 1
        self._stream = nw.FrameStream()
        self._frames: list[nw.Frame] = []
        if greet:
            self.sock.sendall(nw.build_greeting())

    def close(self) -> None:
        self.sock.close()

    def send(self, code: int, data: bytes, wait: bool = False, **options) -> int:
        msg_id = options.pop("msg_id", self.msg_id)
        words = options.pop("words", (0, code, 0, 0, 0, 0))
        frames = nw.message_to_frames(words, data, KEY, seq_start=self.seq, msg_id=msg_id,
                                      reply_expected=wait, with_crc=options.pop("crc", True),
                                      **options)
        self.sock.sendall(b"".join(frames))
        self.seq += len(frames)
        self.msg_id = msg_id + 1
        return msg_id

    def next(self) -> nw.Message:
        """The next whole message from the server."""
        while True:
            while not self._frames or not self._frames[-1].last:
                frame = self._stream.pop()
                if frame is not None:
                    self._frames.append(frame)
                    continue
                data = self.sock.recv(65536)
                if not data:
                    raise EOFError("the server closed")
                self._stream.push(data)
            group, self._frames = self._frames, []
            return nw.frames_to_message(group, KEY)

    def request(self, code: int, data: bytes) -> nw.Message:
        msg_id = self.send(code, data, wait=True)
        reply = self.next()
        assert (reply.type, reply.msg_id) == (nw.FRAME_REPLY, msg_id), (reply.type, reply.msg_id)
        return reply

    def notice(self, code: int | None = None) -> nw.Message:
        msg = self.next()
        assert msg.type == nw.FRAME_MESSAGE, msg.type
        if code is not None:
            assert msg.words == (0, code, 0, 0, 0, 0), msg.words
        return msg

    def quiet(self) -> None:
        """Nothing was queued for this client: the answer to a fresh
        request comes next (the table handles one connection in order)."""
        reply = self.request(QUERY, self.query_data)
        assert reply.words[1] in (0, PLAYING), reply.words

    def at_eof(self) -> bool:
        while True:
            data = self.sock.recv(65536)
            if not data:
                return True


class TableTestCase(unittest.TestCase):
    def table(self, *settings: str) -> tuple[Control, int]:
        ctl = Control()
        self.addCleanup(ctl.close)
        answer = ctl.cmd(" ".join(["listen", KEY.hex(), *settings]))
        self.assertRegex(answer, r"^port \d+$")
        return ctl, int(answer.split()[1])

    def connect(self, ctl: Control, port: int) -> tuple[Player, int]:
        player = Player(port)
        self.addCleanup(player.close)
        number = int(ctl.event("connected ").split()[1])
        self.assertEqual(ctl.event(f"greeting {number} "), f"greeting {number} {nw.GREETING.hex()}")
        return player, number

    def enter(self, ctl: Control, port: int, user: int, seat: int, spectator: int = 0,
              ready=(), **fields) -> tuple[Player, int, nw.Message]:
        """A client at the table; ready lists the (user, seat) of the seats
        that are ready already, of which it is told next."""
        player, number = self.connect(ctl, port)
        reply = player.request(ENTER, enter_request(user, seat, spectator, **fields))
        self.assertEqual(reply.words, (0, ENTER_OK, 0, 0, 0, 0))
        for ready_user, ready_seat in ready:
            self.assertEqual(player.notice(READY).data, padded(ready_user, ready_seat))
        player.query_data = padded(user, seat)
        return player, number, reply

    def assert_clean(self, ctl: Control) -> None:
        """No layout fault was reported for anything the table did so far."""
        ctl.sync()
        ctl.no_event("bad ")
        ctl.no_event("error ")


# --- the table ----------------------------------------------------------------

class EntryTest(TableTestCase):
    def test_version_check(self):
        for settings, major, minor in [((), 3, 1), (("version=4.0",), 4, 0)]:
            with self.subTest(settings=settings):
                ctl, port = self.table(*settings)
                player, _ = self.connect(ctl, port)
                reply = player.request(VERSION, b"")
                self.assertEqual(reply.words, (0, 0, 0, 0, 0, 0))
                self.assertEqual(reply.data, struct.pack("<2i", major, minor) + bytes(20))
                self.assert_clean(ctl)

    def test_enter_without_a_round_carries_no_data(self):
        ctl, port = self.table()
        _, number, reply = self.enter(ctl, port, 13, 2, score=100, silver=500)
        self.assertEqual(reply.data, b"")
        self.assertEqual(ctl.event("entered "), f"entered {number} 13 2 0 {ENTER_OK}")
        self.assertEqual(ctl.lines("state", "seat 2"), ["seat 2 13 client 0 0 0 388"])
        self.assert_clean(ctl)

    def test_enter_result_codes(self):
        ctl, port = self.table("game=1", "spectators=1")
        first, _, _ = self.enter(ctl, port, 13, 2)
        self.enter(ctl, port, 21, 0, 1)
        cases = [
            ("user 0", enter_request(0, 1), 1000),
            ("seat outside the table", enter_request(14, 3), 210070),
            ("another room", enter_request(14, 1, room=6), 210060),
            ("another table", enter_request(14, 1, table=3), 210060),
            ("another game", enter_request(14, 1, game=2), 210060),
            ("seat of another user", enter_request(14, 2), 1001),
            ("a player as spectator", enter_request(13, 0, 1), 1001),
            ("a spectator as player", enter_request(21, 1), 1001),
            ("spectators full", enter_request(22, 0, 1), 210020),
        ]
        for name, request, result in cases:
            with self.subTest(name):
                player, number = self.connect(ctl, port)
                reply = player.request(ENTER, request)
                self.assertEqual((reply.words[1], reply.data), (result, b""))
                self.assertRegex(ctl.event(f"entered {number} "), f" {result}$")
        reply = first.request(ENTER, enter_request(13, 2))
        self.assertEqual(reply.words[1], 1001, "a second enter on one connection")
        self.assertEqual(ctl.lines("state", "seat "), ["seat 0 0 free 0 0 0 388",
                                                       "seat 1 0 free 0 0 0 388",
                                                       "seat 2 13 client 0 0 0 388"])

    def test_answer_overrides_the_reply(self):
        ctl, port = self.table()
        ctl.ok(f"answer {ENTER} 210008 - once")
        player, number = self.connect(ctl, port)
        self.assertEqual(player.request(ENTER, enter_request(13, 2)).words[1], 210008)
        self.assertEqual(ctl.event("entered "), f"entered {number} 13 2 0 210008")
        self.assertEqual(player.request(ENTER, enter_request(13, 2)).words[1], ENTER_OK)
        ctl.ok(f"answer {VERSION} 777777 0102")
        reply = player.request(VERSION, b"")
        self.assertEqual((reply.words[1], reply.data), (777777, b"\x01\x02"))
        ctl.ok(f"answer {VERSION} default")
        self.assertEqual(player.request(VERSION, b"").data[:8], struct.pack("<2i", 3, 1))

    def test_hold_and_release(self):
        ctl, port = self.table()
        player, _, _ = self.enter(ctl, port, 13, 2)
        ctl.ok(f"hold {QUERY}")
        held = player.send(QUERY, padded(13, 2), wait=True)
        ctl.event(f"request 1 {QUERY} ")
        version = player.request(VERSION, b"")
        self.assertEqual(version.words[1], 0)
        ctl.ok(f"release {QUERY}")
        late = player.next()
        self.assertEqual((late.type, late.msg_id, late.words[1]), (nw.FRAME_REPLY, held, 0))
        ctl.ok(f"hold {QUERY}")
        player.send(QUERY, padded(13, 2), wait=True)
        ctl.event(f"request 1 {QUERY} ")
        ctl.ok(f"release {QUERY} drop")
        player.quiet()
        self.assertEqual(ctl.cmd(f"release {QUERY}"), f"fail no replies of {QUERY} are held")

    def test_unknown_code_answered_unsupported(self):
        ctl, port = self.table()
        player, _, _ = self.enter(ctl, port, 13, 2)
        self.assertEqual(player.request(123456, b"\x01").words[1], 10000)
        self.assertEqual(ctl.event("bad "), "bad 1 123456 unknown request code")
        player.send(123457, b"")
        player.quiet()

    def test_query_playing_and_table_data(self):
        ctl, port = self.table("clock=manual", "seeds=7")
        ctl.ok("user 13 name=carol nickname=Cz level=hex:d6d0bcb6")
        ctl.ok("user 21 name=dave")
        ctl.ok("room name=Room-Nine")
        ctl.ok("bot 0 11 name=alice")
        player, _, _ = self.enter(ctl, port, 13, 2, ready=[(11, 0)], score=120, silver=-5,
                                  record=9, flags=0x1000)
        self.enter(ctl, port, 21, 0, 1, ready=[(11, 0)])
        self.assertEqual(player.request(QUERY, padded(13, 2)).words[1], 0)
        reply = player.request(TABLE_DATA, padded(13, 2))
        self.assertEqual(reply.words[1], RC_TABLE_DATA)
        data = reply.data
        self.assertEqual(len(data), 620 + 320 * 4)
        self.assertEqual(data[20:30], b"Room-Nine\0")
        self.assertEqual(struct.unpack_from("<2i", data, 444 + 8), (3, 1))
        records = [data[620 + 320 * i:620 + 320 * (i + 1)] for i in range(4)]
        self.assertEqual([struct.unpack_from("<i", r)[0] for r in records], [11, 0, 13, 21])
        self.assertEqual([struct.unpack_from("<2i", r, 144) for r in records],
                         [(0, 0), (1, 0), (2, 0), (0, 1)])
        carol = records[2]
        self.assertEqual(carol[20:26], b"carol\0")
        self.assertEqual(carol[52:55], b"Cz\0")
        self.assertEqual(struct.unpack_from("<i", carol, 4)[0], 0x1000)
        self.assertEqual(struct.unpack_from("<2i", carol, 80), (-5, 9))
        self.assertEqual(carol[88:93], bytes.fromhex("d6d0bcb600"))
        self.assertEqual(struct.unpack_from("<i", carol, 104)[0], 120)
        self.assertEqual(records[0][20:26], b"alice\0")
        self.assertEqual(records[3][20:25], b"dave\0")
        ctl.ok("bot 1 12")
        self.assertEqual(player.notice(READY).data, padded(12, 1))
        player.send(READY, padded(13, 2))
        player.notice(GAME_START)
        self.assertEqual(player.request(QUERY, padded(13, 2)).words[1], PLAYING)
        self.assert_clean(ctl)


class RelayTest(TableTestCase):
    def three(self):
        ctl, port = self.table()
        a = self.enter(ctl, port, 11, 0)[0]
        b = self.enter(ctl, port, 12, 1)[0]
        s = self.enter(ctl, port, 21, 1, 1)[0]
        return ctl, port, a, b, s

    def test_chat_call_and_ready_go_to_the_others_as_sent(self):
        ctl, _, a, b, s = self.three()
        chat = chat_request(11, 0, "你好 <c=255>".encode("gbk") + b"x" * 40)
        call = call_request(12, 1, 11, 0)
        cases = [(a, CHAT, chat, (b, s)), (b, CALL, call, (a, s)), (a, READY, padded(11, 0), (b, s)),
                 (s, CHAT, chat_request(21, 1, b"hi"), (a, b))]
        for sender, code, data, receivers in cases:
            with self.subTest(code=code):
                sender.send(code, data)
                for receiver in receivers:
                    msg = receiver.notice(code)
                    self.assertEqual(msg.data, data)
                sender.quiet()
        self.assert_clean(ctl)

    def test_call_names_the_callee_seat(self):
        ctl, _, a, b, s = self.three()
        cases = [("wrong seat", 12, 0, "callee 12 is at seat 1, the request says 0"),
                 ("a stranger", 4242, -1, None), ("a spectator: the seat watched", 21, 1, None)]
        for name, callee, seat, fault in cases:
            with self.subTest(name):
                a.send(CALL, call_request(11, 0, callee, seat))
                for receiver in (b, s):
                    self.assertEqual(receiver.notice(CALL).data, call_request(11, 0, callee, seat))
                ctl.sync()
                if fault:
                    self.assertEqual(ctl.event("bad "), f"bad 1 {CALL} {fault}")
                ctl.no_event("bad ")

    def test_leaves(self):
        ctl, port, a, b, s = self.three()
        s.send(LEAVE, leave_request(21, 1))
        for player in (a, b):
            self.assertEqual(player.notice(SPECTATOR_LEFT).data, header(21, 1))
        self.assertEqual(ctl.event("left "), "left 3 21 1")
        b.send(LEAVE, leave_request(12, 1, leaver=11, leaver_seat=0))
        self.assertEqual(b.notice(PLAYER_LEFT).data, player_left(11, 0, 0, 0, 0))
        self.assertEqual(ctl.event("left "), "left 1 11 0")
        b.send(LEAVE, leave_request(12, 1, leaver=11, leaver_seat=0))
        self.assertRegex(ctl.event("ignored "), f"^ignored 2 {LEAVE} user 11 seat 0 is not at")
        a.send(CHAT, chat_request(11, 0, b"after leaving"))
        self.assertRegex(ctl.event("ignored "), f"^ignored 1 {CHAT} not at the table")
        b.send(LEAVE, leave_request(12, 1))
        self.assertEqual(ctl.event("left "), "left 2 12 1")
        self.assertEqual(ctl.lines("state", "seat "), [f"seat {i} 0 free 0 0 0 388" for i in range(3)])
        self.assert_clean(ctl)

    def test_an_entrant_learns_who_is_ready(self):
        ctl, port = self.table("clock=manual")
        a, _, _ = self.enter(ctl, port, 11, 0)
        a.send(READY, padded(11, 0))
        a.quiet()
        b, _, _ = self.enter(ctl, port, 12, 1, ready=[(11, 0)])
        s, _, _ = self.enter(ctl, port, 21, 0, 1, ready=[(11, 0)])
        b.send(READY, padded(12, 1))
        self.assertEqual(a.notice(READY).data, padded(12, 1))
        self.assertEqual(s.notice(READY).data, padded(12, 1))
        ctl.ok("bot 2 13")
        for client in (a, b, s):
            self.assertEqual(client.notice(READY).data, padded(13, 2))
            client.notice(GAME_START)
        # In a running round an entrant gets the snapshot and no ready notice.
        late, _, reply = self.enter(ctl, port, 22, 2, 1)
        self.assertEqual(len(reply.data), 1316)
        late.quiet()

    def test_a_leave_before_entering_is_ignored(self):
        ctl, port = self.table()
        player, number = self.connect(ctl, port)
        player.send(LEAVE, leave_request(13, 2))
        self.assertRegex(ctl.event("ignored "), f"^ignored {number} {LEAVE} not at the table")
        self.assertEqual(player.request(ENTER, enter_request(13, 2)).words[1], ENTER_OK)

    def test_a_dropped_connection_frees_the_seat_between_rounds(self):
        ctl, port, a, b, s = self.three()
        a.close()
        self.assertEqual(ctl.event("left "), "left 1 11 0")
        self.assertEqual(b.notice(PLAYER_LEFT).data, player_left(11, 0, 0, 0, 0))
        self.assertEqual(s.notice(PLAYER_LEFT).data, player_left(11, 0, 0, 0, 0))
        s.close()
        self.assertEqual(ctl.event("left "), "left 3 21 1")
        self.assertEqual(b.notice(SPECTATOR_LEFT).data, header(21, 1))


class NotifyTest(TableTestCase):
    def test_injected_notifications(self):
        ctl, port = self.table()
        ctl.ok("user 13 level=Master")
        a, na, _ = self.enter(ctl, port, 13, 2, score=120, silver=500, record=9)
        b, nb, _ = self.enter(ctl, port, 11, 0, score=-3, silver=7, record=1)
        entry = (lambda user, score, silver, record, level:
                 bytes(16) + struct.pack("<i", user) + bytes(4)
                 + struct.pack("<3i", score, silver, record) + level16(level))
        ctl.ok("scores all")
        scores = struct.pack("<i", 2) + entry(11, -3, 7, 1, "新手".encode("gbk")) + entry(13, 120, 500, 9, b"Master")
        for player in (a, b):
            self.assertEqual(player.notice(SCORES).data, scores)
        ctl.ok("relay seat:2 77")
        self.assertEqual(a.notice(LOBBY_RELAY).data, struct.pack("<i", 77))
        ctl.ok(f"silver {nb} 13")
        self.assertEqual(b.notice(OUT_OF_SILVER).data, header(13, 2))
        ctl.ok("resync user:13")
        self.assertEqual(a.notice(RESYNC).data, b"")
        ctl.ok("notify all 999 abcd")
        for player, number in ((a, na), (b, nb)):
            msg = player.notice(999)
            self.assertEqual(msg.data, b"\xab\xcd")
            self.assertEqual(msg.frames[0].crc_flag, 1)
        self.assertEqual(ctl.event(f"sent {na} 999 "), f"sent {na} 999 4 abcd")
        self.assertEqual(ctl.cmd("resync seat:1"), "fail no open connection seat:1")

    def test_without_crc(self):
        ctl, port = self.table("crc=0")
        player, _, reply = self.enter(ctl, port, 13, 2)
        self.assertEqual({f.crc_flag for f in reply.frames}, {0})

    def test_received_keeps_the_requests(self):
        ctl, port = self.table()
        player, number, _ = self.enter(ctl, port, 13, 2)
        player.send(CHAT, chat_request(13, 2, b"one"))
        player.send(KEEPALIVE, header(13, 2))
        player.quiet()
        got = ctl.lines(f"received {number} {CHAT}", "got ")
        self.assertEqual(got, [f"got {number} {CHAT} 2 0 {chat_request(13, 2, b'one').hex()}"])
        everything = ctl.lines("received all", "got ")
        self.assertEqual([line.split()[2] for line in everything],
                         [str(ENTER), str(CHAT), str(KEEPALIVE), str(QUERY)])


class RoundTest(TableTestCase):
    SEED = 1234

    def test_a_whole_round_with_two_scripted_seats(self):
        ctl, port = self.table("clock=manual", f"seeds={self.SEED}", "base=10", "rate=10")
        ctl.ok("user 13 level=Pro")
        ctl.ok("bot 0 11 out=4 score=50 silver=300 record=2")
        ctl.ok("bot 1 12 out=7")
        player, pn, _ = self.enter(ctl, port, 13, 2, ready=TWO, score=100, silver=500, record=7)
        watcher, wn, _ = self.enter(ctl, port, 21, 0, 1, ready=TWO)
        player.send(READY, padded(13, 2))
        self.assertEqual(watcher.notice(READY).data, padded(13, 2))
        start = struct.pack("<5i", 1, 0, 10, 0, self.SEED)
        for client in (player, watcher):
            self.assertEqual(client.notice(GAME_START).data, start)
        self.assertEqual(ctl.event("round "), f"round 1 {self.SEED}")

        models = {seat: SeatModel(self.SEED) for seat in range(3)}
        own = [(0, 4, -1), (0, 5, -1)]
        player.send(BOARD, board_update(13, 2, 60, 388, own))
        self.assertEqual(watcher.notice(BOARD).data, board_update(13, 2, 60, 388, own))
        models[2].apply(self, board_update(13, 2, 60, 388, own), 13, 2)
        player.quiet()
        window = ctl.lines("window 2", "window ")[0].split()[1]
        self.assertEqual(window, ints(models[2].window).hex())

        def steps(seat, user, count):
            ctl.ok(f"step {seat} {count}")
            for _ in range(count):
                got = [c.next() for c in (player, watcher)]
                self.assertEqual(got[0].data, got[1].data)
                if got[0].words[1] == OUT:
                    self.assertEqual(got[0].data, header(user, seat))
                    return
                self.assertEqual(got[0].words[1], BOARD)
                models[seat].apply(self, got[0].data, user, seat)

        steps(0, 11, 4)
        self.assertEqual(ctl.event("out "), "out 0")
        steps(1, 12, 7)
        self.assertEqual(ctl.event("out "), "out 1")
        self.assertEqual(ctl.event("end "), "end 1 2")

        end = bytearray(612)
        struct.pack_into("<i", end, 8, 3)
        struct.pack_into("<3i", end, 160, 50, 0, 100)
        struct.pack_into("<3i", end, 192, 300, 0, 500)
        struct.pack_into("<3i", end, 288, -20, 0, 20)
        struct.pack_into("<3i", end, 320, -200, 0, 200)
        struct.pack_into("<3i", end, 384, 2, 0, 7)
        end[416:464] = level16("新手".encode("gbk")) * 2 + level16(b"Pro")
        struct.pack_into("<i", end, 560, 2)
        struct.pack_into("<12i", end, 564, 0, 2, models[0].progress, -20,
                         1, 1, models[1].progress, 0, 2, 0, 60, 20)
        for client in (player, watcher):
            self.assertEqual(client.notice(GAME_END).data, bytes(end))
        for client in (player, watcher):
            self.assertEqual(client.notice(READY).data, padded(11, 0))
            self.assertEqual(client.notice(READY).data, padded(12, 1))
        ctl.ok("scores seat:2")
        scores = player.notice(SCORES).data
        self.assertEqual(struct.unpack_from("<3i", scores, 4 + 52 * 2 + 24), (120, 700, 7))
        self.assertEqual(struct.unpack_from("<3i", scores, 4 + 24), (30, 100, 2))
        self.assertEqual(ctl.lines("state", "table "), [f"table 1 {self.SEED} 0 {ROOM_ID} {TABLE}"])
        self.assert_clean(ctl)

        # The next round starts from the next ready, with a new seed.
        player.send(READY, padded(13, 2))
        self.assertEqual(struct.unpack_from("<i", player.notice(GAME_START).data)[0], 2)

    def test_progress_bound_ends_the_round(self):
        ctl, port = self.table("clock=manual", "seeds=3", "bound=500")
        ctl.ok("bot 0 11")
        ctl.ok("bot 1 12")
        player, _, _ = self.enter(ctl, port, 13, 2, ready=TWO)
        player.send(READY, padded(13, 2))
        player.notice(GAME_START)
        player.send(BOARD, board_update(13, 2, 499, 388, [(3, 7, -1)]))
        player.quiet()
        ctl.sync()
        ctl.no_event("end ")
        player.send(BOARD, board_update(13, 2, 500, 388, [(3, 6, -1)]))
        end = player.notice(GAME_END).data
        self.assertEqual(struct.unpack_from("<i", end, 560)[0], 2)
        self.assertEqual(struct.unpack_from("<4i", end, 564 + 32), (2, 0, 500, 20))
        self.assertEqual(ctl.event("end "), "end 1 2")

    def test_updates_out_of_a_round_or_from_spectators_are_not_used(self):
        ctl, port = self.table("clock=manual")
        player, pn, _ = self.enter(ctl, port, 13, 2)
        watcher, wn, _ = self.enter(ctl, port, 21, 2, 1)
        player.send(BOARD, board_update(13, 2, 60, 388, [(0, 4, -1)]))
        self.assertEqual(ctl.event("ignored "), f"ignored {pn} {BOARD} no round is running")
        player.send(OUT, header(13, 2))
        self.assertEqual(ctl.event("ignored "), f"ignored {pn} {OUT} no round is running")
        watcher.send(READY, padded(21, 2))
        self.assertEqual(ctl.event("bad "), f"bad {wn} {READY} a spectator sends no game request")
        player.quiet()
        self.assertEqual(ctl.lines("state", "seat 2"), ["seat 2 13 client 0 0 0 388"])

    def test_entering_a_running_round_gives_the_snapshot(self):
        ctl, port = self.table("clock=manual", "seeds=99")
        for seat in range(3):
            ctl.ok(f"bot {seat} {11 + seat} out=30")
        self.assertEqual(ctl.event("round "), "round 1 99")
        watcher, _, reply = self.enter(ctl, port, 21, 2, 1)
        fresh = window_at(seeded_cells(99), 388)
        self.assertEqual(reply.data, ints([0, 0, 0, 388, 0, 0, 0] + seeded_cells(99) + fresh + fresh))
        models = {seat: SeatModel(99) for seat in range(3)}
        for seat, count in ((2, 4), (0, 1), (1, 2)):
            ctl.ok(f"step {seat} {count}")
            for _ in range(count):
                models[seat].apply(self, watcher.notice(BOARD).data, 11 + seat, seat)
        self.assertLess(models[2].offset, 388)

        # User 13 comes back to the scripted seat 2 and takes it over.
        player, _, reply = self.enter(ctl, port, 13, 2)
        own = models[2]
        cells = seeded_cells(99)
        for col in range(7):
            for row in range(30):
                y = own.offset + 58 * row
                if y < 156:
                    cells[30 * col + row] = -1
                elif y < 620:
                    cells[30 * col + row] = own.window[8 * col + (y - 156) // 58]
        expected = ints([0, 0, 0, own.offset, models[0].progress, models[1].progress, own.progress]
                        + cells + models[0].window + models[1].window)
        self.assertEqual(len(reply.data), 1316)
        self.assertEqual(reply.data, expected)
        self.assertEqual(ctl.lines("state", "seat 2"),
                         [f"seat 2 13 client 0 0 {own.progress} {own.offset}"])
        self.assertEqual(ctl.cmd("step 2"), "fail seat 2 is not scripted")
        self.assert_clean(ctl)

    def test_a_player_who_drops_out_comes_back_to_his_board(self):
        ctl, port = self.table("clock=manual", "seeds=42")
        ctl.ok("bot 0 11 out=2")
        ctl.ok("bot 1 12 out=9")
        player, pn, _ = self.enter(ctl, port, 13, 2, ready=TWO)
        watcher, _, _ = self.enter(ctl, port, 21, 0, 1, ready=TWO)
        player.send(READY, padded(13, 2))
        player.notice(GAME_START)
        # Five rows up (offset 98): window row w shows grid row w + 1, and
        # grid row 0 is above the band.
        change = [(1, 0, -1), (2, 3, -1), (6, 7, 2)]
        player.send(BOARD, board_update(13, 2, 140, 98, change))
        player.quiet()
        ctl.ok("step 0 2")
        watcher.notice(READY)
        watcher.notice(GAME_START)
        watcher.notice(BOARD)
        _, bot_progress, _, _ = parse_update(watcher.notice(BOARD).data)
        self.assertEqual(watcher.notice(OUT).data, header(11, 0))
        player.close()
        self.assertEqual(ctl.event("away "), f"away {pn} 13 2")
        again, _, reply = self.enter(ctl, port, 13, 2)
        snap = struct.unpack("<329i", reply.data)
        self.assertEqual(snap[:7], (1, 0, 0, 98, bot_progress, 0, 140))
        expected = seeded_cells(42)
        for col, row, value in change:
            expected[30 * col + row + 1] = value
        for col in range(7):
            expected[30 * col] = -1
        self.assertEqual(list(snap[7:217]), expected)
        again.query_data = padded(13, 2)
        again.quiet()
        self.assert_clean(ctl)

    def test_an_away_seat_is_freed_when_the_round_ends(self):
        ctl, port = self.table("clock=manual", "seeds=42")
        ctl.ok("bot 0 11 out=1")
        ctl.ok("bot 1 12 out=1")
        player, pn, _ = self.enter(ctl, port, 13, 2, ready=TWO)
        watcher, _, _ = self.enter(ctl, port, 21, 0, 1, ready=TWO)
        player.send(READY, padded(13, 2))
        watcher.notice(READY)
        watcher.notice(GAME_START)
        player.close()
        ctl.event("away ")
        ctl.ok("step 0")
        ctl.ok("step 1")
        self.assertEqual(watcher.notice(OUT).data, header(11, 0))
        self.assertEqual(watcher.notice(OUT).data, header(12, 1))
        self.assertEqual(struct.unpack_from("<i", watcher.notice(GAME_END).data, 560)[0], 2)
        self.assertEqual(watcher.notice(PLAYER_LEFT).data, player_left(13, 2, 0, 0, 0))
        self.assertEqual(ctl.lines("state", "seat 2"), ["seat 2 0 free 0 0 0 388"])

    def test_leaving_a_running_round_is_forced(self):
        ctl, port = self.table("clock=manual", "penalty=-30,-150")
        ctl.ok("bot 0 11")
        ctl.ok("bot 1 12")
        player, pn, _ = self.enter(ctl, port, 13, 2, ready=TWO, score=10, silver=100)
        watcher, _, _ = self.enter(ctl, port, 21, 0, 1, ready=TWO)
        player.send(READY, padded(13, 2))
        watcher.notice(READY)
        watcher.notice(GAME_START)
        player.send(LEAVE, leave_request(13, 2))
        self.assertEqual(watcher.notice(PLAYER_LEFT).data, player_left(13, 2, 1, -30, -150))
        self.assertEqual(ctl.event("aborted "), "aborted 1")
        # The scripted seats are ready again at once.
        self.assertEqual(watcher.notice(READY).data, padded(11, 0))
        self.assertEqual(watcher.notice(READY).data, padded(12, 1))
        ctl.ok("scores all")
        self.assertEqual(struct.unpack("<i", watcher.notice(SCORES).data[:4])[0], 2)
        self.assertEqual(ctl.cmd("end"), "fail no round is running")
        self.assertEqual(ctl.cmd("step 0"), "fail no round is running")
        ctl.ok("user 13 level=x")
        # The user comes back with the penalty on his record.
        back, _, _ = self.enter(ctl, port, 13, 2, ready=TWO, score=-20, silver=-50)
        ctl.ok("scores user:13")
        self.assertEqual(struct.unpack_from("<2i", back.notice(SCORES).data, 4 + 52 * 2 + 24), (-20, -50))

    def test_the_auto_clock_plays_the_scripted_seats(self):
        ctl, port = self.table("seeds=8")
        ctl.ok("bot 0 11 every=5 out=3")
        ctl.ok("bot 1 12 every=5 out=6")
        player, _, _ = self.enter(ctl, port, 13, 2, ready=TWO)
        player.send(READY, padded(13, 2))
        player.notice(GAME_START)
        codes = []
        while not codes or codes[-1] != GAME_END:
            codes.append(player.notice().words[1])
        self.assertEqual(codes.count(OUT), 2)
        self.assertEqual(ctl.event("end "), "end 1 2")


class CheckTest(TableTestCase):
    def test_layout_faults_are_reported(self):
        ctl, port = self.table("clock=manual")
        a, an, _ = self.enter(ctl, port, 11, 0)
        b, bn, _ = self.enter(ctl, port, 12, 1)
        chat = bytearray(chat_request(11, 0, b"hi"))
        chat[120] = 1
        cases = [
            ("padding", CHAT, bytes(chat), {}, r"bytes 110\.\.127 must be 0, byte 120 is 0x01", True),
            ("text without zero", CHAT, chat_request(11, 0, b"t" * 62), {},
             "text at 48 has no terminating zero", True),
            ("another machine", CHAT, chat_request(11, 0, b"x", machine=b"feed"), {},
             "machine id 66656564 differs", True),
            ("header of another seat", CHAT, chat_request(11, 1, b"x"), {},
             "header names user 11 room 5 table 2 seat 1, the sender entered as user 11 room 5 table 2 seat 0",
             False),
            ("ready waits", READY, padded(11, 0), {"wait": True}, "reply expected 1, this request does not wait",
             True),
            ("header words", KEEPALIVE, header(11, 0), {"words": (9, KEEPALIVE, 0, 0, 0, 0)},
             "message header words 9,410003,0,0,0,0", False),
            ("message id", KEEPALIVE, header(11, 0), {"msg_id": 40}, "message id 40, expected", False),
            ("no crc", KEEPALIVE, header(11, 0), {"crc": False}, "frame without CRC", False),
            ("not enciphered", KEEPALIVE, header(11, 0), {"cipher": False}, "message not enciphered", False),
            ("compressed", KEEPALIVE, header(11, 0), {"compress": True}, "message compressed", False),
            ("user request", USER_REQ, header(11, 0) + struct.pack("<i", 12) + b"\x01" + bytes(15), {},
             r"bytes 20\.\.35 must be 0", False),
        ]
        for name, code, data, options, fault, relayed in cases:
            with self.subTest(name):
                wait = options.pop("wait", False)
                a.send(code, data, wait, **dict(options))
                self.assertRegex(ctl.event(f"bad {an} "), f"^bad {an} {code} {fault}")
                if wait:
                    self.assertEqual(a.next().words[1], 0)
                if relayed:
                    self.assertEqual(b.notice(code).data, data)
                a.quiet()
                b.quiet()
                ctl.sync()
                ctl.no_event("bad ")

    def test_board_update_faults(self):
        ctl, port = self.table("clock=manual", "seeds=5")
        ctl.ok("bot 0 11")
        ctl.ok("bot 1 12")
        player, pn, _ = self.enter(ctl, port, 13, 2, ready=TWO)
        player.send(READY, padded(13, 2))
        player.notice(GAME_START)
        cases = [
            ("order", [(1, 4, -1), (0, 4, -1)], 0, 388, "change 1 at column 0 row 4 is out of order"),
            ("twice", [(1, 4, -1), (1, 4, 0)], 0, 388, "change 1 at column 1 row 4 is out of order"),
            ("column", [(7, 4, -1)], 0, 388, "change 0 names column 7 row 4"),
            ("row", [(0, 8, -1)], 0, 388, "change 0 names column 0 row 8"),
            ("value", [(0, 4, 6)], 0, 388, "change 0 carries value 6"),
            ("offset", [(0, 4, -1)], 0, 387, "offset 387 is not 388 - 58k"),
            ("progress", [(0, 4, -1)], -1, 388, "progress -1 is negative"),
        ]
        for name, changes, progress, offset, fault in cases:
            with self.subTest(name):
                player.send(BOARD, board_update(13, 2, progress, offset, changes))
                self.assertEqual(ctl.event(f"bad {pn} "), f"bad {pn} {BOARD} {fault}")
        player.quiet()
        self.assertEqual(ctl.lines("state", "seat 2"), ["seat 2 13 client 0 0 0 388"])

    def test_a_wrong_size_closes_only_that_connection(self):
        ctl, port = self.table()
        a, an, _ = self.enter(ctl, port, 11, 0)
        b, bn, _ = self.enter(ctl, port, 12, 1)
        cases = [(KEEPALIVE, header(11, 0) + b"\0", "17 bytes, 16 expected"),
                 (BOARD, header(11, 0) + struct.pack("<3i", 2, 0, 388) + bytes(12),
                  "count 2 does not match 40 bytes"),
                 (BOARD, header(11, 0) + struct.pack("<3i", 0, 0, 388),
                  "28 bytes, not 28 \\+ 12n with n at least 1")]
        for code, data, fault in cases:
            with self.subTest(fault=fault):
                a.send(code, data)
                self.assertRegex(ctl.event(f"bad {an} "), f"^bad {an} {code} {fault}")
                self.assertEqual(ctl.event(f"error {an} "), f"error {an} malformed request {code}")
                self.assertTrue(a.at_eof())
                self.assertEqual(ctl.event(f"closed {an}"), f"closed {an}")
                self.assertEqual(b.notice(PLAYER_LEFT).data, player_left(11, 0, 0, 0, 0))
                a, an, _ = self.enter(ctl, port, 11, 0)
        b.quiet()

    def test_framing_faults_close_and_the_table_goes_on(self):
        good = nw.message_to_frames((0, VERSION, 0, 0, 0, 0), b"", KEY, seq_start=1, msg_id=1,
                                    reply_expected=True, with_crc=True)[0]
        bad_layer = nw.build_frame(1, 1, 1, 1, True, False, struct.pack("<5i", 7, 4, 0, 0, 4) + b"abcd", True)
        short_cipher = nw.build_frame(1, 1, 1, 1, True, False, b"\x00\x01\x00", True)
        cases = [
            ("bad crc", nw.build_greeting() + nw.spoil_crc(good), "frame CRC mismatch"),
            ("bad frame length", nw.build_greeting() + struct.pack("<i", 5000), "invalid frame length 5000"),
            ("wrong greeting", nw.build_greeting(b"hello\0"), "wrong greeting 68656c6c6f00"),
            ("greeting length", struct.pack("<i", 2000), "bad greeting length 2000"),
            ("layer flags", nw.build_greeting() + bad_layer, "cipher layer flags 0x7"),
            ("short layer", nw.build_greeting() + short_cipher, "message shorter than its cipher layer"),
            ("garbage after a good request", nw.build_greeting() + good + b"\xff" * 8,
             "invalid frame length -1"),
        ]
        ctl, port = self.table()
        for name, wire, error in cases:
            with self.subTest(name):
                client = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
                self.addCleanup(client.close)
                number = int(ctl.event("connected ").split()[1])
                client.sendall(wire)
                self.assertEqual(ctl.event(f"error {number} "), f"error {number} {error}")
                while client.recv(65536):
                    pass
                client.close()
                self.assertEqual(ctl.event(f"closed {number}"), f"closed {number}")
        self.assertRegex(ctl.event("request "), f"^request \\d+ {VERSION} 1 1 -")
        self.enter(ctl, port, 13, 2)

    def test_short_units_and_replies_from_a_client_are_reported(self):
        ctl, port = self.table()
        player, number, _ = self.enter(ctl, port, 13, 2)
        player.sock.sendall(nw.build_short_frame(1, player.seq, with_crc=True))
        player.seq += 1
        self.assertEqual(ctl.event("bad "), f"bad {number} - a 28-byte short unit")
        reply = nw.message_to_frames((0, 1, 0, 0, 0, 0), b"", KEY, seq_start=player.seq,
                                     msg_id=1, reply=True, with_crc=True)
        player.sock.sendall(b"".join(reply))
        player.seq += len(reply)
        self.assertEqual(ctl.event("bad "), f"bad {number} - frame type 2, a client sends only 1")
        player.send(CHAT, chat_request(13, 2, b"x" * 50) + bytes(8000), msg_id=player.msg_id)
        self.assertEqual(ctl.event("bad "), f"bad {number} {CHAT} 8128 bytes, 128 expected")
        self.assertTrue(player.at_eof())

    def test_control_failures(self):
        ctl = Control()
        self.addCleanup(ctl.close)
        for line in ["state", "listen 0011", "listen " + KEY.hex() + " loud=1", "frobnicate",
                     "listen " + KEY.hex() + " clock=sometimes"]:
            with self.subTest(line):
                self.assertRegex(ctl.cmd(line), "^fail ")
        ctl.cmd("listen " + KEY.hex())
        for line in ["listen " + KEY.hex(), "bot 3 11", "bot 0 0", "step 0", "ready 1", "end",
                     "close 7", "user x", "room nowhere=1", "answer 1 2", "answer 1 2 - twice",
                     "set port=5", "notify all 1 zz", "release 9"]:
            with self.subTest(line):
                self.assertRegex(ctl.cmd(line), "^fail ")
        ctl.ok("bot 0 11")
        self.assertEqual(ctl.cmd("bot 0 12"), "fail seat 0 is taken")
        self.assertEqual(ctl.cmd("bot 1 11"), "fail user 11 is at the table")


class ControlTest(TableTestCase):
    def test_close_ends_the_named_connections(self):
        ctl, port = self.table()
        a, an, _ = self.enter(ctl, port, 11, 0)
        b, bn, _ = self.enter(ctl, port, 12, 1)
        ctl.ok("notify seat:0 999 01")
        ctl.ok("close seat:0")
        self.assertEqual(a.notice(999).data, b"\x01")
        self.assertTrue(a.at_eof())
        a.close()
        self.assertEqual(ctl.event(f"closed {an}"), f"closed {an}")
        self.assertEqual(b.notice(PLAYER_LEFT).data, player_left(11, 0, 0, 0, 0))
        self.assertEqual(ctl.cmd("notify seat:0 999 01"), "fail no open connection seat:0")
        ctl.ok("close all")
        self.assertTrue(b.at_eof())

    def test_a_scripted_seat_without_ready_waits_for_the_command(self):
        ctl, port = self.table("clock=manual", "seeds=11")
        ctl.ok("bot 0 11 ready=0")
        ctl.ok("bot 1 12")
        player, _, _ = self.enter(ctl, port, 13, 2, ready=[(12, 1)])
        player.send(READY, padded(13, 2))
        player.quiet()
        self.assertEqual(ctl.lines("state", "table "), [f"table 0 0 0 {ROOM_ID} {TABLE}"])
        ctl.ok("ready 0")
        self.assertEqual(player.notice(READY).data, padded(11, 0))
        self.assertEqual(player.notice(GAME_START).data, struct.pack("<5i", 1, 0, 10, 0, 11))
        self.assertEqual(ctl.cmd("ready 0"), "fail a round is running")

    def test_snapshot_and_window_show_what_an_entrant_gets(self):
        ctl, port = self.table("clock=manual", "seeds=21")
        for seat in range(3):
            ctl.ok(f"bot {seat} {11 + seat}")
        ctl.ok("step 1 2")
        ctl.ok("step 0 1")
        shown = ctl.lines("snapshot 1", "snapshot ")[0].split()[1]
        _, _, reply = self.enter(ctl, port, 21, 1, 1)
        self.assertEqual(reply.data.hex(), shown)
        window = ctl.lines("window 2", "window ")[0].split()[1]
        self.assertEqual(bytes.fromhex(shown)[868:1092], bytes.fromhex(window))

    def test_set_changes_the_table(self):
        ctl, port = self.table("clock=manual", "seeds=4")
        ctl.ok("set version=3.2 crc=0")
        player, _ = self.connect(ctl, port)
        reply = player.request(VERSION, b"")
        self.assertEqual(reply.data[:8], struct.pack("<2i", 3, 2))
        self.assertEqual(reply.frames[0].crc_flag, 0)
        # The scripted seats start moving once the clock runs.
        ctl.ok("bot 0 11 every=5 out=2")
        ctl.ok("bot 1 12 every=5 out=2")
        self.assertEqual(player.request(ENTER, enter_request(13, 2)).words[1], ENTER_OK)
        for user, seat in TWO:
            self.assertEqual(player.notice(READY).data, padded(user, seat))
        player.send(READY, padded(13, 2))
        player.notice(GAME_START)
        ctl.ok("set clock=auto")
        self.assertEqual(ctl.event("end "), "end 1 2")

    def test_room_echoes_are_checked(self):
        ctl, port = self.table()
        ctl.ok("room echo_292=99 flags=4")
        player, number, _ = self.enter(ctl, port, 13, 2)
        self.assertEqual(ctl.event("bad "), f"bad {number} {ENTER} word at 76 is 20, room info at 16 holds 4")
        self.assertEqual(ctl.event("bad "), f"bad {number} {ENTER} word at 84 is 11, room info at 292 holds 99")
        self.assertEqual(ctl.lines("state", "seat 2"), ["seat 2 13 client 0 0 0 388"])

    def test_enter_faults_are_reported(self):
        ctl, port = self.table()
        request = bytearray(enter_request(13, 2, machine=b"m" * 32))
        struct.pack_into("<i", request, 72, 5)
        request[150] = 1
        player, number = self.connect(ctl, port)
        self.assertEqual(player.request(ENTER, bytes(request)).words[1], ENTER_OK)
        faults = [ctl.event("bad ") for _ in range(3)]
        self.assertEqual(faults, [f"bad {number} {ENTER} machine id at 24 has no terminating zero",
                                  f"bad {number} {ENTER} extra object at 72 is 5, 0 expected",
                                  f"bad {number} {ENTER} bytes 104..207 must be 0, byte 150 is 0x01"])

    def test_a_spectator_does_not_report_leaves(self):
        ctl, port = self.table()
        a, _, _ = self.enter(ctl, port, 11, 0)
        s, sn, _ = self.enter(ctl, port, 21, 0, 1)
        s.send(LEAVE, leave_request(21, 0, leaver=11, leaver_seat=0))
        self.assertEqual(ctl.event("bad "), f"bad {sn} {LEAVE} a spectator reports another user's leave")
        self.assertEqual(ctl.lines("state", "seat 0"), ["seat 0 11 client 0 0 0 388"])
        a.quiet()


class ProcessTest(unittest.TestCase):
    def test_start_twice_then_stop(self):
        with tempfile.TemporaryDirectory() as tmp:
            state = os.path.join(tmp, "state")
            self.assertEqual(run_tool("start", "--state-file", state).returncode, 0)
            first = read_addr(state)
            self.assertEqual(first[0], "127.0.0.1")
            self.assertEqual(run_tool("start", "--state-file", state).returncode, 0)
            self.assertEqual(read_addr(state), first)
            self.assertEqual(run_tool("stop", "--state-file", state).returncode, 0)
            self.assertFalse(os.path.exists(state))
            with self.assertRaises(ConnectionRefusedError):
                socket.create_connection(first, timeout=1)

    def test_standing_table(self):
        with tempfile.TemporaryDirectory() as tmp:
            state, log, setup = (os.path.join(tmp, name) for name in ("state", "log", "setup"))
            with open(setup, "w", encoding="utf-8") as f:
                f.write(f"# the demo's table\nlisten {KEY.hex()} seeds=6 clock=manual\n\n"
                        "user 13 name=张三\nbot 0 11\nbot 1 12\n")
            result = run_tool("start", "--state-file", state, "--log", log, "--table", setup)
            self.assertEqual(result.returncode, 0, result.stderr)
            try:
                self.play_at_the_standing_table(log)
            finally:
                self.assertEqual(run_tool("stop", "--state-file", state).returncode, 0)
            self.assertFalse(os.path.exists(state))

    def play_at_the_standing_table(self, log: str) -> None:
        with open(log, encoding="utf-8") as f:
            text = f.read()
        self.assertNotIn(KEY.hex(), text)
        port = int(re.search(r"standing table > port (\d+)", text).group(1))
        player = Player(port)
        self.addCleanup(player.close)
        reply = player.request(ENTER, enter_request(13, 2))
        self.assertEqual(reply.words[1], ENTER_OK)
        for user, seat in TWO:
            self.assertEqual(player.notice(READY).data, padded(user, seat))
        player.send(READY, padded(13, 2))
        self.assertEqual(player.notice(GAME_START).data, struct.pack("<5i", 1, 0, 10, 0, 6))
        data = player.request(TABLE_DATA, padded(13, 2)).data
        self.assertEqual(data[620 + 640 + 20:620 + 640 + 25], "张三".encode("gbk") + b"\0")

    def test_a_failing_setup_line_fails_the_start(self):
        with tempfile.TemporaryDirectory() as tmp:
            state, setup = os.path.join(tmp, "state"), os.path.join(tmp, "setup")
            with open(setup, "w") as f:
                f.write(f"listen {KEY.hex()}\nbot 5 11\n")
            result = run_tool("start", "--state-file", state, "--table", setup)
            self.assertEqual(result.returncode, 1)
            self.assertFalse(os.path.exists(state))


if __name__ == "__main__":
    unittest.main()
