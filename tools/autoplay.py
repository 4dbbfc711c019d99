#!/usr/bin/python3
"""The auto-player: plays one seat of a table through the client's own
windows, as a person would, for the run command, the end-to-end tests and
the benchmarks.

What it knows of the game is the game's published rules:
- the own board is 7 columns by 30 grid rows; 8 window rows are visible, the
  band 156 <= y < 620 of the 770 x 708 board window, cells 58 x 58, column c
  at x = 270 + 58c; grid row g has its top at offset + 58g, and the window
  row w shows grid row (620 - offset) / 58 - 8 + w; a round starts at
  offset 388 (grid rows 0..3 in window rows 4..7) and each rise lowers the
  offset by 58;
- a client sends, after every completed change, only the window entries
  that differ from what it sent last, with its progress and offset;
- clearing an equal pair lets the tiles above each cleared cell fall into
  it (a column loses the cleared cells and gains empty cells on top);
- the start, add-row and result dialogs and where their buttons are.

It cannot see the faces of its own face-down tiles. It learns them from the
board updates that its own client sends (the table server reports every
request it receives on its control connection): after a rise every window
entry either changed (and the update names its value) or it equals the
entry that was shown there before, which is the tile one grid row higher.
The model below keeps those equalities as classes of unknown cells that
become known together (union-find). A tile that was never shown is known
from the first update that shows it.

Clicks are mouse messages that the test lobby posts to the client's windows
(its "clickat" command), so nothing depends on the pointer or the focus of the
shared display.
"""

from __future__ import annotations

import copy
import itertools
import queue
import socket
import struct
import threading
import time
from dataclasses import dataclass

COLS = 7
ROWS = 30
WINDOW_ROWS = 8
CELL = 58
BOARD_LEFT = 270
BAND_TOP = 156
BAND_BOTTOM = 620
START_OFFSET = 388
EMPTY = -1
NORMAL_KINDS = range(0, 4)

BOARD_WINDOW = (770, 708)
START_DIALOG = (249, 198)
ADD_ROW_DIALOG = (80, 37)
RESULT_DIALOG_SIZES = ((436, 324), (438, 324))
START_BUTTON = (78 + 93 // 2, 124 + 44 // 2)
ADD_ROW_BUTTON = (80 // 2, 37 // 2)
CONTINUE_BUTTON = (59 + 130 // 2, 257 + 44 // 2)
EXIT_BUTTON = (245 + 130 // 2, 257 + 44 // 2)

WM_CLOSE = 0x0010
GM_BOARD_UPDATE = 410001
GM_READY = 201160
UPDATE_HEAD = 28
CHANGE_SIZE = 12


# --- geometry --------------------------------------------------------------------

def grid_row(offset: int, window_row: int) -> int:
    """The grid row that a window row shows at a board offset."""
    return (BAND_BOTTOM - offset) // CELL - WINDOW_ROWS + window_row


def cell_point(col: int, window_row: int) -> tuple[int, int]:
    """The centre of a visible cell in the board window's client area. The
    band does not move with the board, so this needs no offset."""
    if not (0 <= col < COLS and 0 <= window_row < WINDOW_ROWS):
        raise ValueError('no visible cell at column %d, window row %d' % (col, window_row))
    return BOARD_LEFT + CELL * col + CELL // 2, BAND_TOP + CELL * window_row + CELL // 2


def valid_offset(offset: int) -> bool:
    rises, rest = divmod(START_OFFSET - offset, CELL)
    return rest == 0 and rises >= 0


# --- board updates ---------------------------------------------------------------

@dataclass
class BoardUpdate:
    seat: int
    progress: int
    offset: int
    changes: list[tuple[int, int, int]]


def parse_board_update(data: bytes) -> BoardUpdate:
    """A GM_BOARD_UPDATE request's bytes: header (user, room, table, seat),
    n, progress, offset, then n (column, window row, value); checked, since
    it is what a client sent."""
    if len(data) < UPDATE_HEAD or (len(data) - UPDATE_HEAD) % CHANGE_SIZE:
        raise ValueError('a board update of %d bytes' % len(data))
    _user, _room, _table, seat, n, progress, offset = struct.unpack_from('<7i', data, 0)
    if n != (len(data) - UPDATE_HEAD) // CHANGE_SIZE:
        raise ValueError('a board update that counts %d changes in %d bytes' % (n, len(data)))
    if not valid_offset(offset):
        raise ValueError('a board update at offset %d' % offset)
    changes = [struct.unpack_from('<3i', data, UPDATE_HEAD + CHANGE_SIZE * i) for i in range(n)]
    for col, row, value in changes:
        if not (0 <= col < COLS and 0 <= row < WINDOW_ROWS and -1 <= value <= 5):
            raise ValueError('a board change (%d, %d, %d)' % (col, row, value))
    return BoardUpdate(seat, progress, offset, changes)


# --- what the player knows of its own board ----------------------------------------

class Conflict(Exception):
    """An update that the model cannot explain."""


class BoardKnowledge:
    """The own board as far as the updates show it. Every grid cell and every
    entry of the window as last sent is a term: a known value or an unknown
    cell; equal terms share a class, and a class knows its value once any
    member is seen."""

    def __init__(self) -> None:
        self._parent: dict[int, int] = {}
        self._value: dict[int, int] = {}
        self._fresh = itertools.count()
        self.offset = START_OFFSET
        self.progress = 0
        self.updates = 0
        self.grid = [[self._new() for _ in range(ROWS)] for _ in range(COLS)]
        self.window = [[self._grid_term(col, grid_row(START_OFFSET, w)) for w in range(WINDOW_ROWS)]
                       for col in range(COLS)]

    # classes
    def _new(self, value: int | None = None) -> int:
        term = next(self._fresh)
        self._parent[term] = term
        if value is not None:
            self._value[term] = value
        return term

    def _find(self, term: int) -> int:
        while self._parent[term] != term:
            self._parent[term] = self._parent[self._parent[term]]
            term = self._parent[term]
        return term

    def _unify(self, a: int, b: int) -> None:
        ra, rb = self._find(a), self._find(b)
        if ra == rb:
            return
        va, vb = self._value.get(ra), self._value.get(rb)
        if va is not None and vb is not None and va != vb:
            raise Conflict('%d against %d' % (va, vb))
        self._parent[rb] = ra
        if va is None and vb is not None:
            self._value[ra] = vb

    def _known(self, term: int) -> int | None:
        return self._value.get(self._find(term))

    def _grid_term(self, col: int, row: int) -> int:
        if 0 <= row < ROWS:
            return self.grid[col][row]
        return self._new(EMPTY)

    # what the player asks
    def value_at(self, col: int, window_row: int) -> int | None:
        """The value shown at a window cell, None while unknown."""
        return self._known(self.window[col][window_row])

    def known_cells(self) -> dict[tuple[int, int], int]:
        return {(c, w): v for c in range(COLS) for w in range(WINDOW_ROWS)
                if (v := self.value_at(c, w)) is not None}

    def top_window_row(self) -> int | None:
        """The highest window row that holds (or may hold) a tile."""
        for w in range(WINDOW_ROWS):
            if any(self.value_at(c, w) != EMPTY for c in range(COLS)):
                return w
        return None

    # what the player learns
    def observe(self, update: BoardUpdate, cleared: list[tuple[int, int]] | None = None) -> bool:
        """Takes the own client's update. cleared names the window cells of a
        pair the player expects cleared before it; whether they were is
        decided by which explanation fits. Returns False when neither fits
        and the model started again from what the update itself says."""
        tries = [cleared, None] if cleared else [None]
        for pair in tries:
            trial = copy.deepcopy(self)
            try:
                if pair:
                    trial._collapse(pair)
                trial._apply(update)
            except Conflict:
                continue
            self.__dict__.update(trial.__dict__)
            self.cleared_last = bool(pair)
            return True
        self._restart(update)
        self.cleared_last = False
        return False

    def _apply(self, update: BoardUpdate) -> None:
        changed = {(col, row): value for col, row, value in update.changes}
        new_window = []
        for col in range(COLS):
            column = []
            for w in range(WINDOW_ROWS):
                term = self._new(changed[(col, w)]) if (col, w) in changed else self.window[col][w]
                self._unify(term, self._grid_term(col, grid_row(update.offset, w)))
                column.append(term)
            new_window.append(column)
        self.window = new_window
        self.offset = update.offset
        self.progress = update.progress
        self.updates += 1

    def _collapse(self, pair: list[tuple[int, int]]) -> None:
        rows_by_col: dict[int, list[int]] = {}
        for col, w in pair:
            row = grid_row(self.offset, w)
            if not 0 <= row < ROWS:
                raise Conflict('a cleared cell outside the grid')
            rows_by_col.setdefault(col, []).append(row)
        for col, rows in rows_by_col.items():
            bottom = max(rows)
            kept = [self.grid[col][r] for r in range(bottom + 1) if r not in rows]
            column = [self._new(EMPTY) for _ in rows] + kept
            self.grid[col][:bottom + 1] = column

    def _restart(self, update: BoardUpdate) -> None:
        fresh = BoardKnowledge()
        fresh.offset = update.offset
        fresh.window = [[fresh._grid_term(c, grid_row(update.offset, w)) for w in range(WINDOW_ROWS)]
                        for c in range(COLS)]
        for col, w, value in update.changes:
            fresh._unify(fresh.window[col][w], fresh._new(value))
        fresh.progress = update.progress
        fresh.updates = self.updates + 1
        self.__dict__.update(fresh.__dict__)


def choose_pair(known: dict[tuple[int, int], int],
                refused: set[frozenset] = frozenset()) -> tuple[tuple[int, int], tuple[int, int]] | None:
    """An equal pair of normal face-down tiles among the known visible cells,
    the highest first (high tiles are the danger), never a pair that was
    refused before. Special tiles are left alone: their effects change cells
    the player cannot follow."""
    cells = sorted(((w, c), v) for (c, w), v in known.items() if v in NORMAL_KINDS)
    for i, ((w1, c1), v1) in enumerate(cells):
        for (w2, c2), v2 in cells[i + 1:]:
            if v1 == v2 and frozenset({(c1, w1), (c2, w2)}) not in refused:
                return (c1, w1), (c2, w2)
    return None


# --- the table server's control connection ----------------------------------------

class TableEvents:
    """A control session of the table server whose events a reader thread
    collects; commands are answered in order between the events."""

    def __init__(self, host: str, port: int, timeout: float = 30.0) -> None:
        self.sock = socket.create_connection((host, port), timeout=timeout)
        self.sock.settimeout(None)
        self.events: queue.Queue[str | None] = queue.Queue()
        self._feeds: list[queue.Queue] = []
        self._feeds_lock = threading.Lock()
        self.answers: queue.Queue[str | None] = queue.Queue()
        self.log: list[str] = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    ANSWER_WORDS = ('ok', 'fail', 'port', 'table', 'seat', 'spectator', 'snapshot', 'window', 'got')

    def _read(self) -> None:
        pending = b''
        try:
            while True:
                data = self.sock.recv(65536)
                if not data:
                    break
                pending += data
                while b'\n' in pending:
                    raw, pending = pending.split(b'\n', 1)
                    line = raw.decode('utf-8', 'replace').rstrip('\r')
                    self.log.append(line)
                    if line.split(' ', 1)[0] in self.ANSWER_WORDS:
                        self.answers.put(line)
                    else:
                        self._publish(line)
        except OSError:
            pass
        self._publish(None)
        self.answers.put(None)

    def _publish(self, line: str | None) -> None:
        self.events.put(line)
        with self._feeds_lock:
            for feed in self._feeds:
                feed.put(line)

    def feed(self) -> 'EventFeed':
        """A reader of its own of the events from now on (one per player
        when several play at once)."""
        feed: queue.Queue = queue.Queue()
        with self._feeds_lock:
            self._feeds.append(feed)
        return EventFeed(feed)

    def command(self, line: str, timeout: float = 30.0) -> list[str]:
        """Sends a control line; its answer lines up to "ok" (or a "fail")."""
        self.sock.sendall(line.encode('utf-8') + b'\n')
        lines = []
        while True:
            answer = self.answers.get(timeout=timeout)
            if answer is None:
                raise ConnectionError('the table server closed its control connection')
            if answer.startswith('fail'):
                raise RuntimeError('%s: %s' % (line.split(' ', 1)[0], answer))
            lines.append(answer)
            if answer == 'ok' or answer.startswith('port '):
                return lines

    def next_event(self, timeout: float) -> str | None:
        try:
            return self.events.get(timeout=max(0.0, timeout))
        except queue.Empty:
            return None

    def close(self) -> None:
        try:
            self.sock.close()
        except OSError:
            pass


class EventFeed:
    def __init__(self, events: queue.Queue) -> None:
        self.events = events

    def next_event(self, timeout: float) -> str | None:
        try:
            return self.events.get(timeout=max(0.0, timeout))
        except queue.Empty:
            return None


# --- the player -------------------------------------------------------------------

class Clicker:
    """What the player does with its hands: the test lobby's click command.
    lobby needs command(line) and wait(kind, predicate, timeout) (the test
    lobby session of framework/tests/lobby_startups.py) and a lock, guard."""

    def __init__(self, lobby, pid: int | None = None) -> None:
        if not hasattr(lobby, 'guard'):
            lobby.guard = threading.RLock()
        self.lobby = lobby
        self.pid = pid

    def _ask(self, line: str, answer: str, timeout: float):
        # One question at a time to a lobby that several threads use.
        with self.lobby.guard:
            self.lobby.command(line)
            event = self.lobby.wait(answer, lambda e: not getattr(e, 'taken', False), timeout=timeout)
            event.taken = True
            return event

    def click(self, size: tuple[int, int], point: tuple[int, int], timeout: float = 10.0) -> bool:
        event = self._ask('clickat %d %d %d %d %d' % (self.pid or 0, size[0], size[1], point[0], point[1]),
                          'clickedat', timeout)
        return event.values.get('ok') == '1'

    def find(self, size: tuple[int, int], timeout: float = 10.0) -> bool:
        event = self._ask('find %d %d %d' % (self.pid or 0, size[0], size[1]), 'found', timeout)
        return event.values.get('window', '0') != '0'


@dataclass
class RoundPlayed:
    round_no: int
    winner: int | None
    pairs: int
    add_rows: int
    updates: int
    restarts: int
    seconds: float


class AutoPlayer:
    """Plays the seat of one client: presses start, learns the board from
    its client's updates, clears equal pairs, adds a row when it knows no
    pair, and at the round's end continues or leaves through the result
    dialog. table gives next_event(timeout) (a TableEvents, or one of its
    feeds when several players share it). moment(name) is called at the round's main moments (for
    screenshots)."""

    PAIR_WAIT = 3.0          # an expected clear that shows no update by then was refused
    ADD_ROW_WAIT = 2.0       # a row asked for and no update: ask again
    CLICK_GAP = 0.08         # between the two tiles of a pair, as a quick hand

    def __init__(self, table, clicker: Clicker, seat: int, moment=lambda name: None) -> None:
        self.table = table
        self.clicker = clicker
        self.seat = seat
        self.moment = moment
        self.conn: int | None = None
        self.events_seen: list[str] = []
        self.early: list[str] = []        # events read while waiting for a request

    READY_WAIT = 10.0        # a start or continue click sends GM_READY by then
    RESULTS_WAIT = 15.0      # the framing animation of a round's end, then the results

    CLICK_AGAIN = 1.0        # a click that showed no effect by then is tried again

    def press_start(self) -> bool:
        """Clicks the start button, again now and then as a person would
        while the dialog is still coming up and nothing happens; True when
        its client then sends GM_READY."""
        deadline = time.monotonic() + self.READY_WAIT
        while time.monotonic() < deadline:
            self.clicker.click(START_DIALOG, START_BUTTON)
            if self._sent(GM_READY, min(self.CLICK_AGAIN, max(0.0, deadline - time.monotonic()))):
                return True
        return False

    def add_row(self) -> bool:
        return self.clicker.click(ADD_ROW_DIALOG, ADD_ROW_BUTTON)

    def wait_results(self, timeout: float | None = None) -> tuple[int, int] | None:
        """The size of the result dialog once it is up, None if it does not
        come within timeout."""
        deadline = time.monotonic() + (self.RESULTS_WAIT if timeout is None else timeout)
        while True:
            for size in RESULT_DIALOG_SIZES:
                if self.clicker.find(size):
                    return size
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.2)

    def leave_or_continue(self, leave: bool, closed, timeout: float = 5.0) -> bool:
        """Waits for the result dialog and presses its exit or continue
        button; closed() tells whether the client ended. True when the press
        had its effect: the client ended, or it sent GM_READY."""
        size = self.wait_results()
        if size is None:
            return False
        self.clicker.click(size, EXIT_BUTTON if leave else CONTINUE_BUTTON)
        if not leave:
            return self._sent(GM_READY, timeout)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if closed():
                return True
            time.sleep(0.2)
        return False

    def post_close(self) -> None:
        """Closes the client's main window, as its close box does."""
        with self.clicker.lobby.guard:
            self.clicker.lobby.command('post %d 0 0' % WM_CLOSE)

    def _sent(self, code: int, timeout: float) -> bool:
        """Whether the own connection sends a request of code within
        timeout (events read meanwhile are kept for the round)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            event = self.table.next_event(deadline - time.monotonic())
            if event is None:
                continue
            self.events_seen.append(event)
            self._own_update(event)
            self.early.append(event)
            if self._is_own_request(event, code):
                return True
        return False

    def _is_own_request(self, event: str, code: int) -> bool:
        """A request of code whose header names this player's seat."""
        words = event.split(' ')
        if words[0] != 'request' or len(words) < 6 or words[2] != str(code) or words[5] == '-':
            return False
        data = bytes.fromhex(words[5])
        return len(data) >= 16 and struct.unpack_from('<i', data, 12)[0] == self.seat

    def _own_update(self, event: str) -> BoardUpdate | None:
        words = event.split(' ')
        if words[0] == 'entered' and len(words) >= 6 and words[3] == str(self.seat) and words[4] == '0':
            if words[1] != '-':
                self.conn = int(words[1])
            return None
        if words[0] != 'request' or len(words) < 6 or words[2] != str(GM_BOARD_UPDATE):
            return None
        if self.conn is not None and words[1] != str(self.conn):
            return None
        data = bytes.fromhex(words[5]) if words[5] != '-' else b''
        update = parse_board_update(data)
        return update if update.seat == self.seat else None

    def _next(self, timeout: float) -> str | None:
        """The next event: first those read while waiting for a request."""
        if self.early:
            return self.early.pop(0)
        event = self.table.next_event(timeout)
        if event is not None:
            self.events_seen.append(event)
        return event

    def wait_round_start(self, timeout: float) -> int:
        deadline = time.monotonic() + timeout
        while True:
            event = self._next(deadline - time.monotonic())
            if event is None:
                if time.monotonic() < deadline:
                    continue
                raise TimeoutError('no round started')
            self._own_update(event)
            if event.startswith('round '):
                return int(event.split(' ')[1])

    def play_round(self, round_no: int, timeout: float = 300.0) -> RoundPlayed:
        began = time.monotonic()
        deadline = began + timeout
        knowledge = BoardKnowledge()
        refused: set[frozenset] = set()
        pending: list[tuple[int, int]] | None = None
        pending_until = 0.0
        asked_row_until = 0.0
        pairs = add_rows = restarts = 0
        winner = None
        first_pair_done = False
        self.moment('round-start')
        while time.monotonic() < deadline:
            now = time.monotonic()
            if pending and now >= pending_until:
                refused.add(frozenset(pending))
                pending = None
            if not pending and now >= asked_row_until:
                pair = choose_pair(knowledge.known_cells(), refused)
                if pair:
                    for col, w in pair:
                        self.clicker.click(BOARD_WINDOW, cell_point(col, w))
                        time.sleep(self.CLICK_GAP)
                    pending = list(pair)
                    pending_until = time.monotonic() + self.PAIR_WAIT
                else:
                    self.add_row()
                    add_rows += 1
                    asked_row_until = time.monotonic() + self.ADD_ROW_WAIT
            event = self._next(0.1)
            if event is None:
                continue
            if event.startswith('end ') or event.startswith('aborted '):
                words = event.split(' ')
                if words[0] == 'end' and len(words) > 2:
                    winner = int(words[2])
                break
            update = self._own_update(event)
            if not update:
                continue
            if not knowledge.observe(update, pending):
                restarts += 1
            if knowledge.cleared_last:
                pairs += 1
                pending = None
                if not first_pair_done:
                    first_pair_done = True
                    self.moment('first-pair')
            asked_row_until = 0.0
        self.moment('round-end')
        return RoundPlayed(round_no, winner, pairs, add_rows, knowledge.updates, restarts,
                           time.monotonic() - began)
