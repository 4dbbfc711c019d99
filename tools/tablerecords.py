#!/usr/bin/python3
"""The table's payloads: what a client's requests must look like (each one
checked byte by byte), the records the table server sends, and the board
arithmetic that both need.

All integers are 32-bit little-endian, signed; texts are zero-terminated
in the GB code page. Nothing here touches a socket.
"""

from __future__ import annotations

import struct
from dataclasses import dataclass, field

# --- codes -----------------------------------------------------------------

GM_ENTER_TABLE = 200110
GM_ENTER_TABLE_OK = 200500
GM_CHECK_VERSION = 201001
GM_LEAVE_TABLE = 201120
GM_QUERY_PLAYING = 201130
GM_PLAYING = 210030
GM_GET_TABLE_DATA = 201140
RC_TABLE_DATA = 10
GM_READY = 201160
GM_USER_REQUEST = 201180
GM_CALL_USER = 201200
GM_CHAT = 201210
GM_PLAYER_LEFT = 211000
GM_SPECTATOR_LEFT = 211020
GM_LOBBY_RELAY = 211025
GM_PLAYER_SCORES = 211030
GM_GAME_START = 211040
GM_GAME_END = 211080
GM_OUT_OF_SILVER = 211110
GM_BOARD_UPDATE = 410001
GM_PLAYER_OUT = 410002
GM_KEEPALIVE = 410003
GM_RESYNC = 410004

RC_OBJECT_NOT_FOUND = 1000
RC_OBJECT_EXISTS = 1001
RC_REQUEST_FAILED = 1010
RC_UNSUPPORTED = 10000
RC_AUTH_FAILED = 210008
RC_NOT_READY = 210010
RC_NO_SPECTATOR_SEAT = 210020
RC_ENTER_FAILED = 210060
RC_ENTER_REJECTED = 210070

# Requests whose sender waits for the reply; every other one goes out
# without waiting.
WAITING_CODES = {GM_CHECK_VERSION, GM_ENTER_TABLE, GM_QUERY_PLAYING, GM_GET_TABLE_DATA}
# What a spectator never sends.
PLAYER_ONLY_CODES = {GM_READY, GM_BOARD_UPDATE, GM_PLAYER_OUT, GM_KEEPALIVE}

# --- sizes and board geometry ------------------------------------------------

SEATS = 3
COLS = 7
ROWS = 30
WINDOW_ROWS = 8
CELL = 58
START_OFFSET = 388
BAND_TOP = 156
BAND_BOTTOM = 620
MAX_RISES = 40          # far more than a board can take before it is out
EMPTY = -1
UNKNOWN = -2
CELL_VALUES = range(-1, 6)

HEADER_SIZE = 16
ENTER_SIZE = 208
LEAVE_SIZE = 96
MACHINE_ID_SIZE = 32
CHAT_TEXT_SIZE = 62
CHAT_TEXT_MAX = 61
BOARD_UPDATE_HEAD = 28
BOARD_CHANGE_SIZE = 12
VERSION_REPLY_SIZE = 28
GAME_START_SIZE = 20
GAME_END_SIZE = 612
PLAYER_LEFT_SIZE = 28
SCORE_ENTRY_SIZE = 52
LEVEL_SIZE = 16
SNAPSHOT_SIZE = 1316
CELLS_SIZE = 4 * COLS * ROWS
WINDOW_SIZE = 4 * COLS * WINDOW_ROWS

FIXED_SIZES = {
    GM_CHECK_VERSION: 0,
    GM_ENTER_TABLE: ENTER_SIZE,
    GM_LEAVE_TABLE: LEAVE_SIZE,
    GM_QUERY_PLAYING: 32,
    GM_GET_TABLE_DATA: 32,
    GM_READY: 32,
    GM_USER_REQUEST: 36,
    GM_CALL_USER: 40,
    GM_CHAT: 128,
    GM_PLAYER_OUT: 16,
    GM_KEEPALIVE: 16,
}
KNOWN_CODES = set(FIXED_SIZES) | {GM_BOARD_UPDATE}


def int_at(data: bytes, offset: int) -> int:
    return struct.unpack_from("<i", data, offset)[0]


# --- requests ----------------------------------------------------------------

@dataclass(frozen=True)
class Header:
    """The 16 bytes in front of most requests: who sends, from where."""
    user: int
    room: int
    table: int
    seat: int

    def pack(self) -> bytes:
        return struct.pack("<4i", self.user, self.room, self.table, self.seat)

    @classmethod
    def unpack(cls, data: bytes, offset: int = 0) -> "Header":
        return cls(*struct.unpack_from("<4i", data, offset))


@dataclass
class Checked:
    """A request after its byte check. `faults` lists what breaks its
    layout; `usable` is False when it cannot be acted on at all (wrong
    size, unknown code)."""
    code: int
    data: bytes
    faults: list[str] = field(default_factory=list)
    usable: bool = True
    known: bool = True
    header: Header | None = None
    values: dict = field(default_factory=dict)


def _text(data: bytes, offset: int, size: int, name: str, faults: list[str],
          max_chars: int | None = None) -> bytes:
    """The text of a char[size] field up to its zero; a missing zero is a
    fault and gives the whole field."""
    raw = data[offset:offset + size]
    end = raw.find(b"\0")
    if end < 0:
        faults.append(f"{name} at {offset} has no terminating zero")
        return bytes(raw)
    if max_chars is not None and end > max_chars:
        faults.append(f"{name} at {offset} holds {end} bytes, at most {max_chars}")
    return bytes(raw[:end])


def _zeros(data: bytes, start: int, end: int, faults: list[str]) -> None:
    """Bytes start..end-1 must all be 0."""
    bad = [i for i in range(start, min(end, len(data))) if data[i]]
    if bad:
        faults.append(f"bytes {start}..{end - 1} must be 0, byte {bad[0]} is "
                      f"{data[bad[0]]:#04x}")


def check_request(code: int, data: bytes) -> Checked:
    """The byte check of one request's payload."""
    checked = Checked(code, data)
    if code not in KNOWN_CODES:
        checked.known = checked.usable = False
        checked.faults.append("unknown request code")
        return checked
    if not _size_ok(checked):
        checked.usable = False
        return checked
    if code in (GM_ENTER_TABLE, GM_CHECK_VERSION):
        if code == GM_ENTER_TABLE:
            _check_enter(checked)
        return checked
    if code == GM_LEAVE_TABLE:
        _check_leave(checked)
        return checked
    checked.header = Header.unpack(data)
    {
        GM_QUERY_PLAYING: _check_padded,
        GM_GET_TABLE_DATA: _check_padded,
        GM_READY: _check_padded,
        GM_USER_REQUEST: _check_user_request,
        GM_CALL_USER: _check_call,
        GM_CHAT: _check_chat,
        GM_PLAYER_OUT: _check_padded,
        GM_KEEPALIVE: _check_padded,
        GM_BOARD_UPDATE: _check_board_update,
    }[code](checked)
    return checked


def _size_ok(checked: Checked) -> bool:
    size = len(checked.data)
    if checked.code == GM_BOARD_UPDATE:
        if size < BOARD_UPDATE_HEAD + BOARD_CHANGE_SIZE or (size - BOARD_UPDATE_HEAD) % BOARD_CHANGE_SIZE:
            checked.faults.append(f"{size} bytes, not 28 + 12n with n at least 1")
            return False
        n = int_at(checked.data, 16)
        if n != (size - BOARD_UPDATE_HEAD) // BOARD_CHANGE_SIZE:
            checked.faults.append(f"count {n} does not match {size} bytes")
            return False
        return True
    want = FIXED_SIZES[checked.code]
    if size != want:
        checked.faults.append(f"{size} bytes, {want} expected")
        return False
    return True


def _check_padded(checked: Checked) -> None:
    _zeros(checked.data, HEADER_SIZE, len(checked.data), checked.faults)


def _check_enter(checked: Checked) -> None:
    d, faults = checked.data, checked.faults
    user, flags, game, room, table, seat = struct.unpack_from("<6i", d)
    machine = _text(d, 24, MACHINE_ID_SIZE, "machine id", faults)
    spectator, score, silver, record, extra, room_flags = struct.unpack_from("<6i", d, 56)
    echoes = struct.unpack_from("<6i", d, 80)
    if extra != 0:
        faults.append(f"extra object at 72 is {extra}, 0 expected")
    _zeros(d, 104, ENTER_SIZE, faults)
    checked.values = dict(user=user, flags=flags, game=game, room=room, table=table,
                          seat=seat, machine=machine, spectator=spectator, score=score,
                          silver=silver, record=record, room_flags=room_flags, echoes=echoes)


# Where EnterTableRequest echoes the room-info words (request offset:
# room-info offset).
ENTER_ECHOES = ((80, 296), (84, 292), (88, 304), (92, 308), (96, 312), (100, 316))


def check_enter_echoes(data: bytes, room_info: bytes) -> list[str]:
    """The room flags and the echoed room-info words against the room."""
    faults = []
    pairs = ((76, 16),) + ENTER_ECHOES
    for at, room_at in pairs:
        got, want = int_at(data, at), int_at(room_info, room_at)
        if got != want:
            faults.append(f"word at {at} is {got}, room info at {room_at} holds {want}")
    return faults


def _check_leave(checked: Checked) -> None:
    d, faults = checked.data, checked.faults
    user, room, table, seat, other, table2, my_seat, my_user = struct.unpack_from("<8i", d)
    machine = _text(d, 32, MACHINE_ID_SIZE, "machine id", faults)
    _zeros(d, 64, LEAVE_SIZE, faults)
    if other not in (0, 1):
        faults.append(f"other-user flag at 16 is {other}, 0 or 1 expected")
    if table2 != table:
        faults.append(f"table at 20 is {table2}, the table at 8 is {table}")
    if other == 0 and (user, seat) != (my_user, my_seat):
        faults.append(f"own leave names user {user} seat {seat}, "
                      f"the sender is user {my_user} seat {my_seat}")
    if other == 1 and user == my_user:
        faults.append("other-user flag 1 names the sender itself")
    checked.header = Header(my_user, room, table, my_seat)
    checked.values = dict(user=user, seat=seat, other=other, machine=machine)


def _check_user_request(checked: Checked) -> None:
    checked.values = dict(other=int_at(checked.data, 16))
    _zeros(checked.data, 20, len(checked.data), checked.faults)


def _check_call(checked: Checked) -> None:
    checked.values = dict(callee=int_at(checked.data, 16), callee_seat=int_at(checked.data, 20))
    _zeros(checked.data, 24, len(checked.data), checked.faults)


def _check_chat(checked: Checked) -> None:
    d, faults = checked.data, checked.faults
    machine = _text(d, 16, MACHINE_ID_SIZE, "machine id", faults)
    text = _text(d, 48, CHAT_TEXT_SIZE, "text", faults, CHAT_TEXT_MAX)
    _zeros(d, 48 + CHAT_TEXT_SIZE, len(d), faults)
    checked.values = dict(machine=machine, text=text)


def valid_offset(offset: int) -> bool:
    rises, rest = divmod(START_OFFSET - offset, CELL)
    return rest == 0 and 0 <= rises <= MAX_RISES


def _check_board_update(checked: Checked) -> None:
    d, faults = checked.data, checked.faults
    n, progress, offset = struct.unpack_from("<3i", d, 16)
    if progress < 0:
        faults.append(f"progress {progress} is negative")
    if not valid_offset(offset):
        faults.append(f"offset {offset} is not 388 - 58k")
    changes = [struct.unpack_from("<3i", d, BOARD_UPDATE_HEAD + BOARD_CHANGE_SIZE * i)
               for i in range(n)]
    previous = None
    for i, (col, row, value) in enumerate(changes):
        if not (0 <= col < COLS and 0 <= row < WINDOW_ROWS):
            faults.append(f"change {i} names column {col} row {row}")
        elif previous is not None and (col, row) <= previous:
            faults.append(f"change {i} at column {col} row {row} is out of order")
        if value not in CELL_VALUES:
            faults.append(f"change {i} carries value {value}")
        previous = (col, row)
    checked.values = dict(progress=progress, offset=offset, changes=changes)


# --- the server's records ------------------------------------------------------

def version_reply(major: int, minor: int) -> bytes:
    return struct.pack("<2i", major, minor) + bytes(VERSION_REPLY_SIZE - 8)


def game_start(round_no: int, base: int, seed: int) -> bytes:
    return struct.pack("<5i", round_no, 0, base, 0, seed)


def player_left(user: int, seat: int, forced: bool, score_change: int,
                silver_change: int) -> bytes:
    """+0 carries the leaver's user id (a reserved word the client does not read)."""
    return struct.pack("<7i", user, seat, int(forced), 0, 0, score_change, silver_change)


def level_field(level: bytes) -> bytes:
    """A level text as its 16-byte field: at most 15 bytes and a zero."""
    level = level[:LEVEL_SIZE - 1]
    return level + bytes(LEVEL_SIZE - len(level))


@dataclass
class SeatResult:
    """One seat's part of a round's end."""
    user: int = 0
    score_before: int = 0
    silver_before: int = 0
    score_change: int = 0
    silver_change: int = 0
    record: int = 0
    level: bytes = b""
    place: int = 0
    value: int = 0
    points: int = 0


def game_end(results: list[SeatResult], winner: int) -> bytes:
    """GameEndData for the three seats (index = seat)."""
    data = bytearray(GAME_END_SIZE)
    struct.pack_into("<i", data, 8, len(results))
    for seat, r in enumerate(results):
        struct.pack_into("<i", data, 160 + 4 * seat, r.score_before)
        struct.pack_into("<i", data, 192 + 4 * seat, r.silver_before)
        struct.pack_into("<i", data, 288 + 4 * seat, r.score_change)
        struct.pack_into("<i", data, 320 + 4 * seat, r.silver_change)
        struct.pack_into("<i", data, 384 + 4 * seat, r.record)
        data[416 + LEVEL_SIZE * seat:416 + LEVEL_SIZE * (seat + 1)] = level_field(r.level)
        struct.pack_into("<4i", data, 564 + 16 * seat, seat, r.place, r.value, r.points)
    struct.pack_into("<i", data, 560, winner)
    return bytes(data)


@dataclass
class ScoreEntry:
    user: int
    score: int
    silver: int
    record: int
    level: bytes


def player_scores(entries: list[ScoreEntry]) -> bytes:
    out = struct.pack("<i", len(entries))
    for e in entries:
        out += (bytes(16) + struct.pack("<i", e.user) + bytes(4)
                + struct.pack("<3i", e.score, e.silver, e.record) + level_field(e.level))
    return out


def snapshot(out_flags: list[int], offset: int, progress: list[int], cells: list[int],
             next_window: list[int], after_window: list[int]) -> bytes:
    """TableSnapshot for one seat: its cells, the windows of the seats after it."""
    data = (struct.pack("<3i", *out_flags) + struct.pack("<i", offset)
            + struct.pack("<3i", *progress) + struct.pack(f"<{COLS * ROWS}i", *cells)
            + struct.pack(f"<{COLS * WINDOW_ROWS}i", *next_window)
            + struct.pack(f"<{COLS * WINDOW_ROWS}i", *after_window))
    assert len(data) == SNAPSHOT_SIZE
    return data


def board_update(header: Header, progress: int, offset: int,
                 changes: list[tuple[int, int, int]]) -> bytes:
    out = header.pack() + struct.pack("<3i", len(changes), progress, offset)
    for change in changes:
        out += struct.pack("<3i", *change)
    return out


# --- boards --------------------------------------------------------------------

class MsRand:
    """The Microsoft C runtime's srand/rand."""

    def __init__(self, seed: int) -> None:
        self._state = seed & 0xFFFFFFFF

    def next(self) -> int:
        self._state = (self._state * 214013 + 2531011) & 0xFFFFFFFF
        return (self._state >> 16) & 0x7FFF


def kind_count(room_flags: int) -> int:
    return 3 if room_flags & 0x10 else 4


def seed_fill(seed: int, kinds: int) -> list[int]:
    """A board's tile kinds from the round's seed, column-major, as a board
    without special tiles gets them (the specials come from each client's
    clock, which nobody else knows)."""
    rand = MsRand(seed)
    return [rand.next() % kinds for _ in range(COLS * ROWS)]


def compute_window(cells: list[int], offset: int) -> list[int]:
    """The visible 7 x 8 window of a grid at a board offset, column-major."""
    window = [EMPTY] * (COLS * WINDOW_ROWS)
    for col in range(COLS):
        for row in range(ROWS):
            y = offset + CELL * row
            if BAND_TOP <= y < BAND_BOTTOM:
                window[WINDOW_ROWS * col + (y - BAND_TOP) // CELL] = cells[ROWS * col + row]
    return window


def grid_row(offset: int, window_row: int) -> int:
    """The grid row shown in a window row."""
    return (BAND_BOTTOM - offset) // CELL - WINDOW_ROWS + window_row


def window_changes(old: list[int], new: list[int]) -> list[tuple[int, int, int]]:
    """The entries of new that differ from old, column by column, top down."""
    return [(col, row, new[WINDOW_ROWS * col + row])
            for col in range(COLS) for row in range(WINDOW_ROWS)
            if new[WINDOW_ROWS * col + row] != old[WINDOW_ROWS * col + row]]


def visible_cells(offset: int, cells: list[int]) -> list[int]:
    """The grid as a resuming client may hold it: rows above the band are
    gone (a tile there would have put the board out)."""
    out = list(cells)
    for col in range(COLS):
        for row in range(ROWS):
            if offset + CELL * row < BAND_TOP:
                out[ROWS * col + row] = EMPTY
    return out


class ScriptedBoard:
    """The board of a scripted seat. Each step clears the first visible
    equal pair found column by column (the tiles above fall), every third
    step the board rises instead; a rise with a tile in the top window row,
    or the last allowed step, puts it out."""

    def __init__(self, out_after: int) -> None:
        self.out_after = out_after
        self.cells: list[int] = [UNKNOWN] * (COLS * ROWS)
        self.offset = START_OFFSET
        self.progress = 0
        self.window: list[int] = [EMPTY] * (COLS * WINDOW_ROWS)
        self.out = False
        self._combo = 0
        self._steps = 0

    def start(self, seed: int, kinds: int) -> None:
        self.cells = seed_fill(seed, kinds)
        self.offset = START_OFFSET
        self.progress = 0
        self.window = compute_window(self.cells, self.offset)
        self.out = False
        self._combo = 0
        self._steps = 0

    def step(self) -> list[tuple[int, int, int]] | None:
        """The window changes of one step (maybe none), or None when the
        board went out in this step."""
        if self.out:
            return []
        self._steps += 1
        if self._steps >= self.out_after:
            self.out = True
            return None
        if self._steps % 3 == 0 or not self._clear_pair():
            if any(self.window[WINDOW_ROWS * col] != EMPTY for col in range(COLS)):
                self.out = True
                return None
            self.offset -= CELL
            self._combo = 0
        new = compute_window(self.cells, self.offset)
        changes = window_changes(self.window, new)
        self.window = new
        return changes

    def _clear_pair(self) -> bool:
        first: dict[int, tuple[int, int]] = {}
        for col in range(COLS):
            for row in range(ROWS):
                if not BAND_TOP <= self.offset + CELL * row < BAND_BOTTOM:
                    continue
                kind = self.cells[ROWS * col + row]
                if not 0 <= kind <= 3:
                    continue
                if kind in first:
                    self._remove(*first[kind])
                    self._remove(col, row)
                    self.progress += 20 * self._combo + 60
                    self._combo += 1
                    return True
                first[kind] = (col, row)
        return False

    def _remove(self, col: int, row: int) -> None:
        """Empties a cell; the tiles above it fall one row."""
        column = self.cells[ROWS * col:ROWS * (col + 1)]
        del column[row]
        column.insert(0, EMPTY)
        self.cells[ROWS * col:ROWS * (col + 1)] = column
