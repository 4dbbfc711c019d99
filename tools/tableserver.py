#!/usr/bin/python3
"""Loopback table server: plays the game server at one table of three seats
and its spectators, runs rounds, and checks every request byte by byte.

Everything listens on 127.0.0.1 only. Run with /usr/bin/python3. The wire
(greeting, frames with CRC-32, pieces, AES-128 layer) is nepwire's; the
payloads are tablerecords'.

Process
-------
    tableserver.py start --state-file FILE [--log LOG] [--table SETUP]
        Starts the server in the background and returns once FILE holds
        "127.0.0.1 PORT\\n", the control port. Does nothing if the server
        named in FILE still answers. Exit 0 when a server runs, 1 if it
        failed to start (a SETUP line that fails makes the start fail).
    tableserver.py stop --state-file FILE
        Stops that server and removes FILE. Exit 0, also with nothing to stop.
    tableserver.py serve --state-file FILE [--table SETUP]
        The server in the foreground (what start runs).
    SETUP is a file of control lines (blank lines and lines starting with
    "#" are skipped) that a session of its own runs at the start: a
    standing table that lasts until the server stops, for the demo. Its
    answers and events go to the log; give it "listen KEY port=N" so that
    the lobby knows where the table is.

The server ends on "shutdown", on SIGTERM or SIGINT, and 30 minutes after
its last control connection began.

Control connection
------------------
Every connection to the control port is one session with one table of its
own (its own listener, clients, seats and rounds); sessions share nothing,
and a session's table ends with its control connection. Lines end in "\\n"
(a "\\r" before it is dropped), fields are separated by single spaces.
Bytes are lowercase hex, "-" for none. The key is never written to the log.

A table listens on one port and takes any number of client connections,
numbered 1, 2, 3... in the order they are accepted (K below). TARGET names
open client connections: "all", a number K, "seat:S" (the client seated at
S) or "user:ID" (every connection that entered as user ID).

Commands (test -> server) and their answer ("fail TEXT" when a command
cannot be carried out):

    listen KEY [SETTING=VALUE...]                 -> port N
        KEY is the server key as 32 hex digits (AES-128). Opens the table.
        Settings (also for "set"; defaults in brackets):
            version=M.m     what the version check answers [3.1]
            crc=0|1         the server's frames carry a CRC-32 [1]
            greet=0|1       clients send the greeting first [1]
            port=N          the table's port, 0 for a free one [0] (listen only)
            room=R table=T  the room id and table an entrant must name
                            [learned from the first entrant]
            game=G          the game id an entrant must name [any]
            base=B          the base score of a round [10]
            bound=P         a progress that ends the round [3000]
            seeds=S1,S2...  the board seeds of the next rounds, in turn
                            [random once they run out]
            penalty=SC,SI   score and silver change of a player who leaves
                            a running round [-20,-100]
            rate=N          silver change per point of a round [10]
            spectators=N    most spectators at once [64]
            clock=auto|manual  whether scripted seats move by themselves
                            (every their own interval) or only on "step"
                            [auto]
    set SETTING=VALUE...                          -> ok
    room FIELD=VALUE...                           -> ok
        Room-info fields (tablefixture.ROOM_FIELDS names; the defaults are
        tablefixture.ROOM). Entrants' room flags and echoed room words are
        checked against them; table data is built with them.
    user ID FIELD=VALUE...                        -> ok
        A user's record (tablefixture.USER_FIELDS names). An entrant's
        request fills flags, score, silver and record; the rest (name,
        nickname, level...) comes from here, defaults "userID" and "新手".
        A text VALUE has no spaces and is sent as GBK (a control line is
        ASCII; a SETUP file is UTF-8), or hex:HEX gives the bytes.
    bot SEAT ID [every=MS] [out=STEPS] [ready=0|1] [FIELD=VALUE...] -> ok
        A scripted player with user id ID takes the free SEAT, and with
        ready=1 [1] is ready at once and again after every round. In a
        round each step sends a board update: it clears the first equal
        pair in its window (the tiles above fall) or, every third step or
        when no pair is left, rises one row; a rise with a tile in the top
        row, or step number STEPS [20], puts it out. With clock=auto it
        steps every MS milliseconds [1500]. The seat's board starts from
        the round's seed (tablerecords.seed_fill). A client that enters
        with ID takes the seat over, board and all.
    step SEAT [N]                                 -> ok
        N [1] steps of the scripted seat now (a round must run).
    ready SEAT                                    -> ok
        The scripted seat gets ready now.
    answer CODE RESULT DATA [once]                -> ok
        The reply to request CODE carries RESULT and DATA instead of what
        the table would answer (every time, or once). For GM_ENTER_TABLE
        the entrant is seated only when both RESULT and the table's own
        answer are GM_ENTER_TABLE_OK.
    answer CODE default                           -> ok
    hold CODE                                     -> ok
        Replies to CODE are held back from now on (the request is still
        carried out).
    release CODE [drop]                           -> ok
        The held replies go out now (or are dropped); CODE is answered
        again at once.
    notify TARGET CODE DATA                       -> ok
        Any notification.
    scores TARGET                                 -> ok
        GM_PLAYER_SCORES with the seated users' records, by seat.
    relay TARGET VALUE                            -> ok
        GM_LOBBY_RELAY carrying VALUE.
    silver TARGET ID                              -> ok
        GM_OUT_OF_SILVER naming user ID (16 bytes: user, room, table, seat).
    resync TARGET                                 -> ok
        GM_RESYNC (no data).
    end                                           -> ok
        Ends the running round now.
    close TARGET                                  -> ok
        The server closes those connections (after what is queued for
        them); a closed player's seat stays for the running round.
    state                                         -> lines, then ok
        "table ROUND SEED RUNNING ROOM TABLE", then per seat
        "seat S USER KIND READY OUT PROGRESS OFFSET" (KIND client, bot,
        away or free), then "spectator K USER SEAT" per spectator.
    snapshot SEAT                                 -> "snapshot HEX", ok
        The 1316 bytes that an entrant for SEAT would get now.
    window SEAT                                   -> "window HEX", ok
        The 7 x 8 window the table holds for SEAT (224 bytes).
    received TARGET [CODE]                        -> lines, then ok
        "got K CODE MSGID REPLYEXP DATA" for every request received on
        those connections (of that code), oldest first.
    shutdown                                      -> ok
        Stops the whole server.

Events (server -> test), as they happen, between the answers:

    connected K                 a client connection was accepted
    greeting K HEX              its greeting
    request K CODE MSGID REPLYEXP DATA
                                a request, decoded through its layers
    bad K CODE TEXT             the request (CODE "-": the frames or layers)
                                breaks its layout; TEXT says how
    ignored K CODE TEXT         a well-formed request the table did not act on
    error K TEXT                a framing fault, a malformed request or a
                                wrong greeting: the server closes K
    entered K USER SEAT SPECTATOR RESULT
                                an enter request was answered (K "-" for a
                                scripted seat)
    left K USER SEAT            a player or spectator left the table
    away K USER SEAT            a player's connection ended in a round: the
                                seat waits for the user to enter again
    replied K RESULT MSGID DATA a reply went out
    sent K CODE MSGID DATA      a notification went out
    round N SEED                round N started
    out SEAT                    a seat is out
    end N WINNER                round N ended (GM_GAME_END went out)
    aborted N                   round N ended by a player's leave
    closed K                    the connection is gone

The table's rules:
- The version check answers result 0 with VersionReply (major, minor, 20
  zero bytes). GM_QUERY_PLAYING answers GM_PLAYING while a round runs,
  else 0. GM_GET_TABLE_DATA answers RC_TABLE_DATA with the table data of
  the room info, the three seats (a free seat as user 0) and the
  spectators.
- GM_ENTER_TABLE answers GM_ENTER_TABLE_OK, with the 1316-byte
  TableSnapshot of the entrant's seat (a spectator's: the seat watched)
  while a round runs, without data otherwise, and then a GM_READY (header
  and 16 zero bytes) for every seat that is ready already; RC_OBJECT_EXISTS for a
  second enter on one connection, a seat held by another user or a user
  already at the table in the other role; RC_OBJECT_NOT_FOUND for user 0;
  RC_ENTER_REJECTED for a seat outside 0..2; RC_ENTER_FAILED for another
  game, room or table; RC_NO_SPECTATOR_SEAT when the spectators are full.
  A user who enters again takes the seat back (an old connection of his
  is closed).
- A request that waits for a reply gets one (RC_UNSUPPORTED for an unknown
  code, RC_OBJECT_NOT_FOUND before entering, RC_REQUEST_FAILED when its
  header is not the sender's); a request that does not wait gets none.
- GM_READY, GM_CHAT, GM_CALL_USER, GM_BOARD_UPDATE and GM_PLAYER_OUT go to
  every other client at the table (seats and spectators) as the sender's
  request bytes; never back to the sender. A request whose header is not
  the sender's is reported and dropped.
- Three ready seats start a round: GM_GAME_START (round number, base
  score, seed) to everyone. Each seat's board starts at offset 388 from
  the seed; board updates change that seat's window, its grid, progress
  and offset. The round ends when at most one seat is not out or a
  progress reaches the bound: places go to the seats not out by progress,
  then to the out seats, the last out first; the points of places 0, 1, 2
  are 2, 0 and -2 times the base score, silver changes by rate times the
  points; GM_GAME_END carries every field (value = progress) and the
  records are updated.
- GM_LEAVE_TABLE (for oneself or, with the other-user flag, for a player
  the lobby reported) sends GM_PLAYER_LEFT to the others (forced, with the
  penalty, in a running round, which then ends), or GM_SPECTATOR_LEFT for
  a spectator. A player's connection that ends without a leave keeps the
  seat away for the running round (the user may enter again and gets the
  snapshot); outside a round, or when the round ends, the seat is freed
  with GM_PLAYER_LEFT. A spectator's connection that ends is his leave.
- The TableSnapshot holds the out flags, the seat's offset, the progress,
  the seat's grid (visible rows as updated, rows above the window empty,
  rows below from the seed; a scripted seat's exact grid) and the other
  two seats' windows.
- Every request is checked against its layout: its size, the zero bytes,
  texts with their terminator, the header against the sender, the reply
  flag, the message header words, the message ids, the frames' sequence,
  CRC flag and reserved words, and the layers (AES, no compression, zero
  padding). Faults are reported as "bad"; a wrong size, a broken frame
  or layer closes the connection, a malformed frame or request never
  stops the server.
"""

from __future__ import annotations

import heapq
import itertools
import os
import queue
import random
import select
import socket
import struct
import sys
import threading
import time
import traceback
from dataclasses import dataclass, field
from typing import Callable

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nepwire as nw  # noqa: E402
import peerdaemon as pd  # noqa: E402
import tablefixture as tf  # noqa: E402
import tablerecords as tr  # noqa: E402
from peerdaemon import CommandError, hex_out, need_args, parse_hex, parse_int  # noqa: E402

GREETING_MAX = 1024
CALL_WAIT = 10.0            # a control command waits this long for the table
QUIET_AFTER_FIN = 2 * pd.POLL
RELAY_CODES = (tr.GM_READY, tr.GM_CHAT, tr.GM_CALL_USER, tr.GM_BOARD_UPDATE, tr.GM_PLAYER_OUT)
PLACE_POINTS = (2, 0, -2)
DEFAULT_LEVEL = "新手"
FRAME_RESERVED = (4, 5, 9, 11, 12)   # header words a frame keeps 0


def log(text: str) -> None:
    pd.log(text)


# --- settings ----------------------------------------------------------------

@dataclass
class Settings:
    version: tuple[int, int] = (3, 1)
    crc: bool = True
    greet: bool = True
    port: int = 0
    room: int | None = None
    table: int | None = None
    game: int | None = None
    base: int = 10
    bound: int = 3000
    seeds: list[int] = field(default_factory=list)
    penalty: tuple[int, int] = (-20, -100)
    rate: int = 10
    spectators: int = 64
    clock: str = "auto"


def _pair(text: str, sep: str, name: str) -> tuple[int, int]:
    first, found, second = text.partition(sep)
    if not found:
        raise CommandError(f"{name} needs two numbers")
    return parse_int(first, name), parse_int(second, name)


def _flag(text: str, name: str) -> bool:
    if text not in ("0", "1"):
        raise CommandError(f"{name}= takes 0 or 1")
    return text == "1"


def apply_settings(settings: Settings, tokens: list[str], allow_port: bool) -> None:
    """Settings from NAME=VALUE tokens; nothing changes when one is bad."""
    changes = {}
    for token in tokens:
        name, eq, value = token.partition("=")
        if not eq:
            raise CommandError(f"bad setting {token!r}")
        if name == "version":
            changes[name] = _pair(value, ".", name)
        elif name in ("crc", "greet"):
            changes[name] = _flag(value, name)
        elif name == "port" and allow_port:
            changes[name] = parse_int(value, name)
        elif name in ("room", "table", "game", "base", "bound", "rate", "spectators"):
            changes[name] = parse_int(value, name)
        elif name == "seeds":
            changes[name] = [parse_int(s, "seed") for s in value.split(",")]
        elif name == "penalty":
            changes[name] = _pair(value, ",", name)
        elif name == "clock" and value in ("auto", "manual"):
            changes[name] = value
        else:
            raise CommandError(f"bad setting {token!r}")
    for name, value in changes.items():
        setattr(settings, name, value)


def parse_key(text: str) -> bytes:
    if len(text) != 32:
        raise CommandError("the key needs 32 hex digits")
    return parse_hex(text)


def record_value(fields: dict, key: str, text: str):
    """A room or user field's value from a control token."""
    if key not in fields:
        raise CommandError(f"unknown field {key!r}")
    kind = fields[key][1]
    if kind == tf.INT:
        return parse_int(text, key)
    if text.startswith("hex:"):
        value = parse_hex(text[4:])
    else:
        try:
            value = text.encode("gbk")
        except UnicodeEncodeError:
            raise CommandError(f"{key}: {text!r} has no GBK form") from None
    if len(value) > kind:
        raise CommandError(f"{key}: {len(value)} bytes do not fit in {kind}")
    return value


def parse_fields(fields: dict, tokens: list[str]) -> dict:
    out = {}
    for token in tokens:
        key, eq, value = token.partition("=")
        if not eq:
            raise CommandError(f"bad field {token!r}")
        out[key] = record_value(fields, key, value)
    return out


def as_bytes(text) -> bytes:
    return text if isinstance(text, bytes) else text.encode("gbk", "replace")


# --- the client's bytes ----------------------------------------------------------

@dataclass
class Received:
    """One whole request as it came."""
    msg_id: int
    reply_expected: bool
    words: tuple[int, ...]
    data: bytes
    faults: list[str]

    @property
    def code(self) -> int:
        return self.words[1]


class Fatal(Exception):
    """What the client sent cannot be read on: the connection ends."""


def decode_layers(buf: bytes, key: bytes) -> tuple[tuple[int, ...], bytes, list[str]]:
    """A message's joined pieces through the cipher and the compression
    layer, with what breaks the game's use of them."""
    faults: list[str] = []
    if len(buf) < nw.LAYER_HEADER_SIZE:
        raise Fatal("message shorter than its cipher layer")
    flags, size, r1, r2, body_len = struct.unpack_from("<5i", buf)
    body = buf[nw.LAYER_HEADER_SIZE:]
    if flags == 0:
        faults.append("message not enciphered")
        inner = body
    elif flags != nw.NEP_XF_AES:
        raise Fatal(f"cipher layer flags {flags:#x}")
    else:
        if r1 or r2:
            faults.append("cipher layer reserved words not 0")
        if body_len != len(body) or len(body) % nw.AES_BLOCK:
            raise Fatal(f"cipher body length {body_len}, {len(body)} bytes follow")
        if not 0 <= size <= len(body):
            raise Fatal(f"cipher input length {size} exceeds body of {len(body)}")
        if len(body) != size - size % nw.AES_BLOCK + nw.AES_BLOCK:
            faults.append(f"cipher body of {len(body)} bytes for {size} input bytes")
        plain = nw.aes_ecb_decrypt(key, body)
        if any(plain[size:]):
            faults.append("cipher padding not 0")
        inner = plain[:size]
    if len(inner) < nw.LAYER_HEADER_SIZE:
        raise Fatal("message shorter than its compression layer")
    flags, size, r1, r2, body_len = struct.unpack_from("<5i", inner)
    if flags == 0:
        plain_msg = inner[nw.LAYER_HEADER_SIZE:]
        if r1 or r2 or size != len(plain_msg) or body_len != size:
            faults.append("compression layer header does not match its body")
    elif flags & nw.NEP_XF_ZLIB:
        faults.append("message compressed; the game leaves compression off")
        try:
            plain_msg = nw.decode_compression_layer(inner)
        except nw.WireError as e:
            raise Fatal(str(e)) from None
    else:
        raise Fatal(f"compression layer flags {flags:#x}")
    try:
        words, data = nw.parse_plain(plain_msg)
    except nw.WireError as e:
        raise Fatal(str(e)) from None
    return words, data, faults


class ClientReader:
    """Turns one client's bytes into greeting, faults and whole requests;
    a ("fatal", TEXT) item ends what it gives, and the stream with it."""

    def __init__(self, greet: bool, key: bytes) -> None:
        self._key = key
        self._greeting = bytearray() if greet else None
        self._frames = nw.FrameStream()
        self._next_seq = 1
        self._parts: list[nw.Frame] = []
        self._faults: list[str] = []
        self.broken = False

    def feed(self, data: bytes) -> list[tuple[str, object]]:
        items: list[tuple[str, object]] = []
        if self.broken:
            return items
        try:
            self._feed(data, items)
        except Fatal as e:
            self.broken = True
            items.append(("fatal", str(e)))
        return items

    def _feed(self, data: bytes, items: list) -> None:
        if self._greeting is not None:
            data = self._take_greeting(data, items)
            if data is None:
                return
        self._frames.push(data)
        while True:
            try:
                frame = self._frames.pop()
            except nw.WireError as e:
                raise Fatal(str(e)) from None
            if frame is None:
                return
            self._on_frame(frame, items)

    def _take_greeting(self, data: bytes, items: list) -> bytes | None:
        buf = self._greeting
        buf += data
        if len(buf) < 4:
            return None
        (length,) = struct.unpack_from("<i", buf)
        if not 0 <= length <= GREETING_MAX:
            raise Fatal(f"bad greeting length {length}")
        if len(buf) < 4 + length:
            return None
        greeting = bytes(buf[4:4 + length])
        if greeting != nw.GREETING:
            raise Fatal(f"wrong greeting {greeting.hex()}")
        items.append(("greeting", greeting))
        self._greeting = None
        return bytes(buf[4 + length:])

    def _on_frame(self, frame: nw.Frame, items: list) -> None:
        faults = self._faults
        if frame.seq != self._next_seq:
            faults.append(f"frame sequence {frame.seq}, expected {self._next_seq}")
        self._next_seq = frame.seq + 1
        if frame.is_short:
            items.append(("fault", "a 28-byte short unit"))
            return
        if frame.type != nw.FRAME_MESSAGE:
            items.append(("fault", f"frame type {frame.type}, a client sends only 1"))
            return
        if frame.crc_flag != 1:
            faults.append("frame without CRC")
        if any(frame.words[i] for i in FRAME_RESERVED):
            faults.append("frame reserved words not 0")
        if frame.msg_id <= 0:
            items.append(("fault", f"frame message id {frame.msg_id}"))
            return
        if frame.piece_index != len(self._parts) + 1:
            items.append(("fault", f"message {frame.msg_id}: piece {frame.piece_index} "
                                   f"where piece {len(self._parts) + 1} was due"))
            self._parts = []
            if frame.piece_index != 1:
                return
        if self._parts and (frame.msg_id, frame.reply_expected) != (
                self._parts[0].msg_id, self._parts[0].reply_expected):
            faults.append("message id or reply flag changes between pieces")
        if self._parts and len(self._parts[-1].piece) != nw.PIECE_MAX:
            faults.append("a piece before the last is not 4000 bytes")
        self._parts.append(frame)
        if frame.last:
            parts, self._parts = self._parts, []
            self._faults = []
            words, data, layer_faults = decode_layers(b"".join(f.piece for f in parts), self._key)
            items.append(("message", Received(parts[0].msg_id, parts[0].reply_expected,
                                              words, data, faults + layer_faults)))


# --- one client connection -------------------------------------------------------

@dataclass
class Identity:
    """Who a connection entered the table as (seat: the seat watched for a
    spectator)."""
    user: int
    room: int
    table: int
    seat: int
    spectator: bool
    machine: bytes

    def header(self) -> tr.Header:
        return tr.Header(self.user, self.room, self.table, self.seat)


class Conn:
    """One client connection: its socket, its reader, what waits to be
    written, the server's frame and message counters, and what it is at
    the table."""

    def __init__(self, number: int, sock: socket.socket, settings: Settings, key: bytes) -> None:
        self.number = number
        self.sock = sock
        self.reader = ClientReader(settings.greet, key)
        self.out = bytearray()
        self.next_seq = 1
        self.next_msg_id = 1
        self.expected_msg_id = 1
        self.closing_since: float | None = None
        self.fin_sent = False
        self.last_heard = 0.0         # when bytes last came in (or the FIN went out)
        self.gone = False            # left the table's view (closing or closed)
        self.identity: Identity | None = None
        self.left = False
        self.received: list[Received] = []

    @property
    def at_table(self) -> bool:
        return self.identity is not None and not self.left and not self.gone


# --- seats --------------------------------------------------------------------------

class Bot:
    """What makes a seat scripted."""

    def __init__(self, every_ms: int, out_after: int, auto_ready: bool) -> None:
        self.board = tr.ScriptedBoard(out_after)
        self.every = every_ms / 1000
        self.auto_ready = auto_ready
        self.timer: Timer | None = None


class Seat:
    def __init__(self, index: int) -> None:
        self.index = index
        self.user = 0
        self.conn: Conn | None = None
        self.bot: Bot | None = None
        self.away = False
        self.ready = False
        self.reset_board()

    def reset_board(self) -> None:
        self.out = False
        self.out_order = 0
        self.progress = 0
        self.offset = tr.START_OFFSET
        self.cells = [tr.EMPTY] * (tr.COLS * tr.ROWS)
        self.window = [tr.EMPTY] * (tr.COLS * tr.WINDOW_ROWS)

    @property
    def kind(self) -> str:
        if not self.user:
            return "free"
        if self.bot is not None:
            return "bot"
        return "away" if self.away else "client"

    @property
    def present(self) -> bool:
        return bool(self.user) and (self.bot is not None or self.conn is not None)

    def free(self) -> None:
        self.user = 0
        self.conn = None
        self.bot = None
        self.away = False
        self.ready = False


# --- the loop's timers -------------------------------------------------------------

class Timer:
    def __init__(self, when: float, fn: Callable[[], None]) -> None:
        self.when = when
        self.fn = fn
        self.cancelled = False

    def cancel(self) -> None:
        self.cancelled = True


# --- the table ----------------------------------------------------------------------

class Table:
    """The table's state and rules. Runs on its loop's thread only."""

    def __init__(self, loop: "TableLoop", settings: Settings, key: bytes,
                 emit: Callable[[str], None]) -> None:
        self.loop = loop
        self.settings = settings
        self.key = key
        self.emit = emit
        self.room_info = dict(tf.ROOM)
        self.users: dict[int, dict] = {}
        self.seats = [Seat(i) for i in range(tr.SEATS)]
        self.spectators: list[Conn] = []
        self.round_no = 0
        self.seed = 0
        self.running = False
        self._outs = 0
        self._answers: dict[int, tuple[int, bytes, bool]] = {}
        self._holds: dict[int, list[tuple[Conn, int, int, bytes]]] = {}
        self._follow_ups: list[tuple[Conn, int, bytes]] = []   # sent after the reply
        self._random = random.Random()

    # Identity of the table.

    @property
    def room_id(self) -> int:
        return self.settings.room or 0

    @property
    def table_no(self) -> int:
        return self.settings.table or 0

    def room_bytes(self) -> bytes:
        return tf.pack_fields(tf.ROOM_SIZE, tf.ROOM_FIELDS, self.room_info)

    def user(self, user_id: int) -> dict:
        if user_id not in self.users:
            self.users[user_id] = dict(user_id=user_id, name=f"user{user_id}", level=DEFAULT_LEVEL)
        return self.users[user_id]

    # Sending.

    def _frames(self, conn: Conn, code: int, data: bytes, reply_id: int | None) -> bytes:
        frames = nw.message_to_frames(
            (0, code, 0, 0, 0, 0), data, self.key, seq_start=conn.next_seq,
            msg_id=conn.next_msg_id if reply_id is None else reply_id,
            reply=reply_id is not None, with_crc=self.settings.crc)
        conn.next_seq += len(frames)
        if reply_id is None:
            conn.next_msg_id += 1
        return b"".join(frames)

    def notify(self, conn: Conn, code: int, data: bytes) -> None:
        msg_id = conn.next_msg_id
        self.loop.write(conn, self._frames(conn, code, data, None))
        self.emit(f"sent {conn.number} {code} {msg_id} {hex_out(data)}")

    def reply(self, conn: Conn, msg_id: int, result: int, data: bytes) -> None:
        if conn.gone:
            return
        self.loop.write(conn, self._frames(conn, result, data, msg_id))
        self.emit(f"replied {conn.number} {result} {msg_id} {hex_out(data)}")

    def clients(self) -> list[Conn]:
        """Every connection at the table, seats first, then spectators."""
        seated = [s.conn for s in self.seats if s.conn is not None and s.conn.at_table]
        return seated + [c for c in self.spectators if c.at_table]

    def broadcast(self, code: int, data: bytes, sender: Conn | None = None) -> None:
        for conn in self.clients():
            if conn is not sender:
                self.notify(conn, code, data)

    # Requests.

    def on_request(self, conn: Conn, msg: Received) -> None:
        self._follow_ups = []
        conn.received.append(msg)
        code = msg.code
        self.emit(f"request {conn.number} {code} {msg.msg_id} {int(msg.reply_expected)} "
                  f"{hex_out(msg.data)}")
        bad = lambda text: self.emit(f"bad {conn.number} {code} {text}")  # noqa: E731
        for fault in msg.faults:
            bad(fault)
        if msg.words[0] or any(msg.words[2:]):
            bad(f"message header words {','.join(map(str, msg.words))}: only the code is set")
        if msg.msg_id != conn.expected_msg_id:
            bad(f"message id {msg.msg_id}, expected {conn.expected_msg_id}")
        conn.expected_msg_id = msg.msg_id + 1
        checked = tr.check_request(code, msg.data)
        if checked.known and msg.reply_expected != (code in tr.WAITING_CODES):
            bad(f"reply expected {int(msg.reply_expected)}, this request "
                f"{'waits' if code in tr.WAITING_CODES else 'does not wait'}")
        for fault in checked.faults:
            bad(fault)
        if not checked.known:
            self._answer(conn, msg, (tr.RC_UNSUPPORTED, b""))
            return
        if not checked.usable:
            self.loop.close(conn, f"malformed request {code}")
            return
        outcome = self._dispatch(conn, checked, bad)
        self._answer(conn, msg, outcome)
        follow_ups, self._follow_ups = self._follow_ups, []
        for target, follow_code, data in follow_ups:
            self.notify(target, follow_code, data)

    def _answer(self, conn: Conn, msg: Received, outcome: tuple[int, bytes] | None) -> None:
        if not msg.reply_expected:
            return
        result, data = outcome or (0, b"")
        override = self._answers.get(msg.code)
        if override is not None:
            result, data, once = override
            if once:
                del self._answers[msg.code]
        if msg.code in self._holds:
            self._holds[msg.code].append((conn, msg.msg_id, result, data))
            return
        self.reply(conn, msg.msg_id, result, data)

    def _dispatch(self, conn: Conn, checked: tr.Checked, bad) -> tuple[int, bytes] | None:
        code = checked.code
        if code == tr.GM_CHECK_VERSION:
            return 0, tr.version_reply(*self.settings.version)
        if code == tr.GM_ENTER_TABLE:
            return self._enter(conn, checked, bad)
        if not conn.at_table:
            self.emit(f"ignored {conn.number} {code} not at the table")
            return tr.RC_OBJECT_NOT_FOUND, b""
        ident = conn.identity
        if checked.header != ident.header():
            h = checked.header
            bad(f"header names user {h.user} room {h.room} table {h.table} seat {h.seat}, "
                f"the sender entered as user {ident.user} room {ident.room} "
                f"table {ident.table} seat {ident.seat}")
            return tr.RC_REQUEST_FAILED, b""
        if ident.spectator and code in tr.PLAYER_ONLY_CODES:
            bad("a spectator sends no game request")
            return None
        if "machine" in checked.values and checked.values["machine"] != ident.machine:
            bad(f"machine id {checked.values['machine'].hex()} differs from the one it "
                f"entered with, {ident.machine.hex()}")
        handler = {
            tr.GM_LEAVE_TABLE: self._leave,
            tr.GM_QUERY_PLAYING: self._query_playing,
            tr.GM_GET_TABLE_DATA: self._table_data_reply,
            tr.GM_READY: self._ready,
            tr.GM_USER_REQUEST: self._nothing,
            tr.GM_KEEPALIVE: self._nothing,
            tr.GM_CALL_USER: self._call,
            tr.GM_CHAT: self._relay,
            tr.GM_BOARD_UPDATE: self._board_update,
            tr.GM_PLAYER_OUT: self._player_out_request,
        }[code]
        return handler(conn, checked, bad)

    # Entering.

    def _admission(self, conn: Conn, v: dict) -> int:
        s = self.settings
        if conn.identity is not None:
            return tr.RC_OBJECT_EXISTS
        if v["user"] == 0:
            return tr.RC_OBJECT_NOT_FOUND
        if not 0 <= v["seat"] < tr.SEATS:
            return tr.RC_ENTER_REJECTED
        if (s.game is not None and v["game"] != s.game) or \
           (s.room is not None and v["room"] != s.room) or \
           (s.table is not None and v["table"] != s.table):
            return tr.RC_ENTER_FAILED
        user, seat = v["user"], self.seats[v["seat"]]
        seated_at = next((x.index for x in self.seats if x.user == user), None)
        watching = any(c.identity.user == user for c in self.spectators if c.at_table)
        if v["spectator"]:
            if seated_at is not None:
                return tr.RC_OBJECT_EXISTS
            if sum(1 for c in self.spectators if c.at_table) >= s.spectators:
                return tr.RC_NO_SPECTATOR_SEAT
            return tr.GM_ENTER_TABLE_OK
        if watching or (seated_at is not None and seated_at != seat.index):
            return tr.RC_OBJECT_EXISTS
        if seat.user not in (0, user):
            return tr.RC_OBJECT_EXISTS
        return tr.GM_ENTER_TABLE_OK

    def _enter(self, conn: Conn, checked: tr.Checked, bad) -> tuple[int, bytes]:
        v = checked.values
        for fault in tr.check_enter_echoes(checked.data, self.room_bytes()):
            bad(fault)
        result = self._admission(conn, v)
        override = self._answers.get(tr.GM_ENTER_TABLE)
        data = b""
        if result == tr.GM_ENTER_TABLE_OK and (override is None or override[0] == tr.GM_ENTER_TABLE_OK):
            self._seat(conn, v)
            if self.running:
                data = self._snapshot(conn.identity.seat)
            else:
                self._tell_ready_seats(conn)
        self.emit(f"entered {conn.number} {v['user']} {v['seat']} {int(bool(v['spectator']))} "
                  f"{override[0] if override else result}")
        return result, data

    def _tell_ready_seats(self, conn: Conn) -> None:
        """An entrant learns which seats are ready already (their ready
        went out before it came)."""
        for seat in self.seats:
            if seat.ready and seat.conn is not conn:
                self._follow_ups.append((conn, tr.GM_READY, self._seat_header(seat).pack() + bytes(16)))

    def _seat(self, conn: Conn, v: dict) -> None:
        if self.settings.room is None:
            self.settings.room = v["room"]
        if self.settings.table is None:
            self.settings.table = v["table"]
        spectator = bool(v["spectator"])
        conn.identity = Identity(v["user"], v["room"], v["table"], v["seat"], spectator, v["machine"])
        record = self.user(v["user"])
        record.update(flags=v["flags"], score=v["score"], silver=v["silver"], record=v["record"],
                      seat=v["seat"], spectator=int(spectator))
        if spectator:
            for old in [c for c in self.spectators if c.identity.user == v["user"]]:
                self.spectators.remove(old)
                old.left = True
                self.loop.close(old, "the user entered again")
            self.spectators.append(conn)
            return
        seat = self.seats[v["seat"]]
        old = seat.conn
        if old is not None and old is not conn:
            old.left = True
            self.loop.close(old, "the user entered again")
        if seat.bot is not None:
            self._stop_bot(seat)
            seat.bot = None
        seat.user, seat.conn, seat.away = v["user"], conn, False
        if not self.running:
            seat.ready = False

    def _snapshot(self, seat_index: int) -> bytes:
        me = self.seats[seat_index]
        after = [self.seats[(seat_index + i) % tr.SEATS] for i in (1, 2)]
        return tr.snapshot([int(s.out) for s in self.seats], me.offset,
                           [s.progress for s in self.seats],
                           tr.visible_cells(me.offset, me.cells), after[0].window, after[1].window)

    # Leaving.

    def _leave(self, conn: Conn, checked: tr.Checked, bad) -> None:
        v = checked.values
        if v["other"] and conn.identity.spectator:
            bad("a spectator reports another user's leave")
            return None
        if not v["other"]:
            if conn.identity.spectator:
                self._spectator_leaves(conn)
            else:
                self._player_leaves(self.seats[conn.identity.seat])
            return None
        seat = next((s for s in self.seats if s.user == v["user"] and s.index == v["seat"]), None)
        if seat is not None:
            self._player_leaves(seat)
            return None
        watcher = next((c for c in self.spectators if c.at_table and c.identity.user == v["user"]), None)
        if watcher is not None:
            self._spectator_leaves(watcher)
            return None
        self.emit(f"ignored {conn.number} {tr.GM_LEAVE_TABLE} user {v['user']} seat {v['seat']} "
                  f"is not at the table")
        return None

    def _player_leaves(self, seat: Seat, forced: bool | None = None) -> None:
        """The seat's player leaves; the others are told. In a running round
        the leave is forced and costs the penalty, and the round ends."""
        if forced is None:
            forced = self.running
        user, conn = seat.user, seat.conn
        score_change, silver_change = self.settings.penalty if forced else (0, 0)
        record = self.user(user)
        record["score"] = record.get("score", 0) + score_change
        record["silver"] = record.get("silver", 0) + silver_change
        self._stop_bot(seat)
        seat.free()
        if conn is not None:
            conn.left = True
        self.emit(f"left {conn.number if conn else '-'} {user} {seat.index}")
        self.broadcast(tr.GM_PLAYER_LEFT, tr.player_left(user, seat.index, forced, score_change,
                                                         silver_change))
        if forced and self.running:
            self._abort_round()

    def _spectator_leaves(self, conn: Conn) -> None:
        ident = conn.identity
        if conn in self.spectators:
            self.spectators.remove(conn)
        conn.left = True
        self.emit(f"left {conn.number} {ident.user} {ident.seat}")
        self.broadcast(tr.GM_SPECTATOR_LEFT, ident.header().pack())

    def on_gone(self, conn: Conn) -> None:
        """The connection ended (or the server is closing it)."""
        conn.gone = True
        if conn.identity is None or conn.left:
            return
        if conn.identity.spectator:
            self._spectator_leaves(conn)
            return
        seat = self.seats[conn.identity.seat]
        if seat.conn is not conn:
            return
        if self.running:
            seat.conn, seat.away = None, True
            self.emit(f"away {conn.number} {seat.user} {seat.index}")
            return
        self._player_leaves(seat, forced=False)

    # Simple requests.

    def _nothing(self, conn: Conn, checked: tr.Checked, bad) -> None:
        return None

    def _query_playing(self, conn: Conn, checked: tr.Checked, bad) -> tuple[int, bytes]:
        return (tr.GM_PLAYING if self.running else 0), b""

    def _table_data_reply(self, conn: Conn, checked: tr.Checked, bad) -> tuple[int, bytes]:
        return tr.RC_TABLE_DATA, self.table_data()

    def table_data(self) -> bytes:
        seated = []
        for seat in self.seats:
            if seat.user:
                seated.append(dict(self.user(seat.user), seat=seat.index, spectator=0))
            else:
                seated.append(dict(user_id=0, seat=seat.index))
        watchers = [dict(self.user(c.identity.user), seat=c.identity.seat, spectator=1)
                    for c in self.spectators if c.at_table]
        return tf.build(self.room_info, seated, watchers)

    def _relay(self, conn: Conn, checked: tr.Checked, bad) -> None:
        self.broadcast(checked.code, checked.data, sender=conn)
        return None

    def _call(self, conn: Conn, checked: tr.Checked, bad) -> None:
        callee, seat = checked.values["callee"], checked.values["callee_seat"]
        known = self._seat_of(callee)
        if known is not None and known != seat:
            bad(f"callee {callee} is at seat {known}, the request says {seat}")
        return self._relay(conn, checked, bad)

    def _seat_of(self, user: int) -> int | None:
        """The seat word the table data holds for a user at the table (for
        a spectator the seat watched), -1 for a user the table knows but who
        is not at it, None for one it never saw."""
        for seat in self.seats:
            if seat.user == user:
                return seat.index
        for c in self.spectators:
            if c.at_table and c.identity.user == user:
                return c.identity.seat
        return -1 if user in self.users else None

    # Rounds.

    def _ready(self, conn: Conn, checked: tr.Checked, bad) -> None:
        if self.running:
            self.emit(f"ignored {conn.number} {tr.GM_READY} a round is running")
            return None
        self.seats[conn.identity.seat].ready = True
        self.broadcast(tr.GM_READY, checked.data, sender=conn)
        self._maybe_start()
        return None

    def bot_ready(self, seat: Seat) -> None:
        seat.ready = True
        self.broadcast(tr.GM_READY, self._seat_header(seat).pack() + bytes(16))
        self._maybe_start()

    def _seat_header(self, seat: Seat) -> tr.Header:
        return tr.Header(seat.user, self.room_id, self.table_no, seat.index)

    def _maybe_start(self) -> None:
        if not self.running and all(s.present and s.ready for s in self.seats):
            self._start_round()

    def _next_seed(self) -> int:
        if self.settings.seeds:
            return self.settings.seeds.pop(0)
        return self._random.randrange(1, 2**31)

    def _start_round(self) -> None:
        self.round_no += 1
        self.seed = self._next_seed()
        kinds = tr.kind_count(self.room_info.get("flags", 0))
        self._outs = 0
        for seat in self.seats:
            seat.ready = False
            seat.reset_board()
            if seat.bot is not None:
                seat.bot.board.start(self.seed, kinds)
                self._mirror(seat)
            else:
                seat.cells = tr.seed_fill(self.seed, kinds)
                seat.window = tr.compute_window(seat.cells, seat.offset)
        self.running = True
        self.emit(f"round {self.round_no} {self.seed}")
        self.broadcast(tr.GM_GAME_START, tr.game_start(self.round_no, self.settings.base, self.seed))
        for seat in self.seats:
            self._schedule_bot(seat)

    def _board_update(self, conn: Conn, checked: tr.Checked, bad) -> None:
        if not self.running:
            self.emit(f"ignored {conn.number} {tr.GM_BOARD_UPDATE} no round is running")
            return None
        v = checked.values
        seat = self.seats[conn.identity.seat]
        offset = v["offset"] if tr.valid_offset(v["offset"]) else seat.offset
        for col, row, value in v["changes"]:
            if 0 <= col < tr.COLS and 0 <= row < tr.WINDOW_ROWS and value in tr.CELL_VALUES:
                seat.window[tr.WINDOW_ROWS * col + row] = value
                grid_row = tr.grid_row(offset, row)
                if 0 <= grid_row < tr.ROWS:
                    seat.cells[tr.ROWS * col + grid_row] = value
        seat.offset = offset
        seat.progress = max(v["progress"], 0)
        self.broadcast(tr.GM_BOARD_UPDATE, checked.data, sender=conn)
        self._maybe_end()
        return None

    def _player_out_request(self, conn: Conn, checked: tr.Checked, bad) -> None:
        seat = self.seats[conn.identity.seat]
        if not self.running or seat.out:
            self.emit(f"ignored {conn.number} {tr.GM_PLAYER_OUT} "
                      f"{'the seat is out already' if self.running else 'no round is running'}")
            return None
        self._seat_out(seat)
        self.broadcast(tr.GM_PLAYER_OUT, checked.data, sender=conn)
        self._maybe_end()
        return None

    def _seat_out(self, seat: Seat) -> None:
        self._outs += 1
        seat.out, seat.out_order = True, self._outs
        self.emit(f"out {seat.index}")

    def _maybe_end(self) -> None:
        if not self.running:
            return
        standing = [s for s in self.seats if not s.out]
        if len(standing) <= 1 or any(s.progress >= self.settings.bound for s in self.seats):
            self.end_round()

    def ranking(self) -> list[Seat]:
        """Seats by place: those not out by progress, then the out ones,
        the last out first."""
        return sorted(self.seats, key=lambda s: (1, -s.out_order, s.index) if s.out
                      else (0, -s.progress, s.index))

    def end_round(self) -> None:
        results = [tr.SeatResult() for _ in self.seats]
        for place, seat in enumerate(self.ranking()):
            record = self.user(seat.user) if seat.user else {}
            points = PLACE_POINTS[place] * self.settings.base
            results[seat.index] = tr.SeatResult(
                user=seat.user, score_before=record.get("score", 0),
                silver_before=record.get("silver", 0), score_change=points,
                silver_change=points * self.settings.rate, record=record.get("record", 0),
                level=as_bytes(record.get("level", b"")), place=place, value=seat.progress,
                points=points)
        winner = self.ranking()[0].index
        for seat, result in zip(self.seats, results):
            if seat.user:
                record = self.user(seat.user)
                record["score"] = result.score_before + result.score_change
                record["silver"] = result.silver_before + result.silver_change
        self._finish_round()
        self.emit(f"end {self.round_no} {winner}")
        self.broadcast(tr.GM_GAME_END, tr.game_end(results, winner))
        for seat in self.seats:
            if seat.away:
                self._player_leaves(seat, forced=False)
        for seat in self.seats:
            if seat.bot is not None and seat.bot.auto_ready:
                self.bot_ready(seat)

    def _abort_round(self) -> None:
        self._finish_round()
        self.emit(f"aborted {self.round_no}")
        for seat in self.seats:
            if seat.bot is not None and seat.bot.auto_ready:
                self.bot_ready(seat)

    def _finish_round(self) -> None:
        self.running = False
        for seat in self.seats:
            seat.ready = False
            self._stop_bot(seat)

    # Scripted seats.

    def add_bot(self, index: int, user: int, bot: Bot, fields: dict) -> None:
        seat = self.seats[index]
        if seat.user:
            raise CommandError(f"seat {index} is taken")
        if self.running:
            raise CommandError("a round is running")
        if self._seat_of(user) not in (None, -1):
            raise CommandError(f"user {user} is at the table")
        self.user(user).update(fields, seat=index, spectator=0)
        seat.user, seat.bot = user, bot
        self.emit(f"entered - {user} {index} 0 {tr.GM_ENTER_TABLE_OK}")
        if bot.auto_ready:
            self.bot_ready(seat)

    def bot_seat(self, index: int) -> Seat:
        seat = self.seats[index]
        if seat.bot is None:
            raise CommandError(f"seat {index} is not scripted")
        return seat

    def _mirror(self, seat: Seat) -> None:
        board = seat.bot.board
        seat.cells = list(board.cells)
        seat.window = list(board.window)
        seat.offset, seat.progress = board.offset, board.progress

    def bot_step(self, seat: Seat) -> None:
        if not self.running or seat.out or seat.bot is None:
            return
        round_no = self.round_no
        changes = seat.bot.board.step()
        self._mirror(seat)
        header = self._seat_header(seat)
        if changes is None:
            self._seat_out(seat)
            self.broadcast(tr.GM_PLAYER_OUT, header.pack())
        elif changes:
            self.broadcast(tr.GM_BOARD_UPDATE,
                           tr.board_update(header, seat.progress, seat.offset, changes))
        self._maybe_end()
        if self.round_no == round_no:   # a round that started meanwhile has its own steps
            self._schedule_bot(seat)

    def _schedule_bot(self, seat: Seat) -> None:
        bot = seat.bot
        if bot is None or self.settings.clock != "auto" or not self.running or seat.out:
            return
        bot.timer = self.loop.after(bot.every, lambda: self.bot_step(seat))

    def clock_changed(self) -> None:
        """Scripted seats follow the clock setting from now on."""
        for seat in self.seats:
            if self.settings.clock != "auto":
                self._stop_bot(seat)
            elif seat.bot is not None and seat.bot.timer is None:
                self._schedule_bot(seat)

    def _stop_bot(self, seat: Seat) -> None:
        if seat.bot is not None and seat.bot.timer is not None:
            seat.bot.timer.cancel()
            seat.bot.timer = None

    # Control.

    def set_answer(self, code: int, answer: tuple[int, bytes, bool] | None) -> None:
        if answer is None:
            self._answers.pop(code, None)
        else:
            self._answers[code] = answer

    def hold(self, code: int) -> None:
        self._holds.setdefault(code, [])

    def release(self, code: int, drop: bool) -> None:
        if code not in self._holds:
            raise CommandError(f"no replies of {code} are held")
        for conn, msg_id, result, data in self._holds.pop(code):
            if not drop:
                self.reply(conn, msg_id, result, data)

    def scores(self) -> bytes:
        entries = []
        for seat in self.seats:
            if seat.user:
                r = self.user(seat.user)
                entries.append(tr.ScoreEntry(seat.user, r.get("score", 0), r.get("silver", 0),
                                             r.get("record", 0), as_bytes(r.get("level", b""))))
        return tr.player_scores(entries)

    def out_of_silver(self, user: int) -> bytes:
        seat = self._seat_of(user)
        return tr.Header(user, self.room_id, self.table_no,
                         -1 if seat is None else seat).pack()

    def state_lines(self) -> list[str]:
        lines = [f"table {self.round_no} {self.seed} {int(self.running)} {self.room_id} {self.table_no}"]
        for s in self.seats:
            lines.append(f"seat {s.index} {s.user} {s.kind} {int(s.ready)} {int(s.out)} "
                         f"{s.progress} {s.offset}")
        for c in self.spectators:
            if c.at_table:
                lines.append(f"spectator {c.number} {c.identity.user} {c.identity.seat}")
        return lines

    def snapshot_of(self, index: int) -> bytes:
        return self._snapshot(index)


# --- the loop -------------------------------------------------------------------------

class TableLoop:
    """One table's thread: its listener, its client sockets, its timers, and
    the control commands handed to it. Only this thread touches the table
    and the sockets."""

    def __init__(self, key: bytes, settings: Settings, emit: Callable[[str], None],
                 stop: threading.Event) -> None:
        self._emit = emit
        self._stop = stop
        self._abort = threading.Event()
        self._done = threading.Event()
        self.settings = settings
        self.key = key
        self._listener = socket.create_server((pd.HOST, settings.port))
        self._listener.setblocking(False)
        self.port = self._listener.getsockname()[1]
        self._wake_r, self._wake_w = socket.socketpair()
        self._calls: queue.Queue = queue.Queue()
        self._timers: list[tuple[float, int, Timer]] = []
        self._timer_ids = itertools.count()
        self._numbers = itertools.count(1)
        self.conns: dict[int, Conn] = {}
        self.table = Table(self, settings, key, emit)
        self._thread = threading.Thread(target=self._run, daemon=True)

    @property
    def finished(self) -> bool:
        return self._done.is_set()

    def start(self) -> None:
        self._thread.start()

    def abort(self) -> None:
        self._abort.set()
        self._wake()
        self._thread.join(timeout=2 * pd.POLL + 1)

    def call(self, fn: Callable[[], object]) -> object:
        """Runs fn on the loop's thread and returns its result (or raises
        what it raised)."""
        if self.finished:
            raise CommandError("the table has ended")
        box: dict[str, object] = {}
        done = threading.Event()
        self._calls.put((fn, box, done))
        self._wake()
        if not done.wait(CALL_WAIT):
            raise CommandError("the table does not answer")
        if "error" in box:
            raise box["error"]
        return box.get("value")

    def after(self, seconds: float, fn: Callable[[], None]) -> Timer:
        timer = Timer(time.monotonic() + seconds, fn)
        heapq.heappush(self._timers, (timer.when, next(self._timer_ids), timer))
        return timer

    def write(self, conn: Conn, data: bytes) -> None:
        if not conn.gone:
            conn.out += data

    def close(self, conn: Conn, why: str | None = None) -> None:
        """Ends a connection from the server's side: what is queued goes
        out, then a FIN; the socket closes once the client is quiet."""
        if conn.closing_since is not None:
            return
        if why:
            self._emit(f"error {conn.number} {why}")
        conn.closing_since = time.monotonic()
        self.table.on_gone(conn)

    def targets(self, token: str) -> list[Conn]:
        open_conns = [c for c in self.conns.values() if not c.gone]
        if token == "all":
            return open_conns
        kind, _, value = token.partition(":")
        if kind == "seat":
            seat = parse_int(value, "seat")
            found = [c for c in open_conns if c.identity and not c.identity.spectator
                     and c.identity.seat == seat and c.at_table]
        elif kind == "user":
            user = parse_int(value, "user")
            found = [c for c in open_conns if c.identity and c.identity.user == user]
        else:
            number = parse_int(token, "connection")
            found = [c for c in open_conns if c.number == number]
        if not found:
            raise CommandError(f"no open connection {token}")
        return found

    def _wake(self) -> None:
        try:
            self._wake_w.send(b"x")
        except OSError:
            pass

    def _run(self) -> None:
        try:
            while not self._stop.is_set() and not self._abort.is_set():
                self._turn()
        except Exception:  # noqa: BLE001 - the table ends, the server goes on
            log("table loop failed:\n" + traceback.format_exc())
        finally:
            self._shut()

    def _timeout(self) -> float:
        while self._timers and self._timers[0][2].cancelled:
            heapq.heappop(self._timers)
        if not self._timers:
            return pd.POLL
        return max(0.0, min(pd.POLL, self._timers[0][0] - time.monotonic()))

    def _turn(self) -> None:
        readers = [self._listener, self._wake_r] + [c.sock for c in self.conns.values()]
        writers = [c.sock for c in self.conns.values() if c.out]
        readable, writable, _ = select.select(readers, writers, [], self._timeout())
        by_sock = {c.sock: c for c in self.conns.values()}
        if self._wake_r in readable:
            self._wake_r.recv(4096)
            self._run_calls()
        if self._listener in readable:
            self._accept()
        for sock in readable:
            conn = by_sock.get(sock)
            if conn is not None and conn.number in self.conns:
                self._read(conn)
        for sock in writable:
            conn = by_sock.get(sock)
            if conn is not None and conn.number in self.conns:
                self._flush(conn)
        self._run_timers()
        self._finish_closing()

    def _run_calls(self) -> None:
        while True:
            try:
                fn, box, done = self._calls.get_nowait()
            except queue.Empty:
                return
            try:
                box["value"] = fn()
            except Exception as e:  # noqa: BLE001 - handed back to the caller
                box["error"] = e if isinstance(e, CommandError) else CommandError(f"{type(e).__name__}: {e}")
                if not isinstance(e, CommandError):
                    log(traceback.format_exc())
            done.set()

    def _accept(self) -> None:
        while True:
            try:
                sock, _ = self._listener.accept()
            except (BlockingIOError, InterruptedError):
                return
            sock.setblocking(False)
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            conn = Conn(next(self._numbers), sock, self.settings, self.key)
            self.conns[conn.number] = conn
            self._emit(f"connected {conn.number}")

    def _read(self, conn: Conn) -> None:
        try:
            data = conn.sock.recv(pd.RECV_SIZE)
        except (BlockingIOError, InterruptedError):
            return
        except OSError as e:
            log(f"connection {conn.number}: {e}")
            data = b""
        if not data:
            self._drop(conn)
            return
        conn.last_heard = time.monotonic()
        if conn.closing_since is not None:
            return      # read on only to let the client finish
        try:
            for kind, item in conn.reader.feed(data):
                if conn.closing_since is not None:
                    break
                if kind == "greeting":
                    self._emit(f"greeting {conn.number} {item.hex()}")
                elif kind == "fault":
                    self._emit(f"bad {conn.number} - {item}")
                elif kind == "fatal":
                    self.close(conn, item)
                else:
                    self.table.on_request(conn, item)
        except Exception as e:  # noqa: BLE001 - one connection's fault ends only it
            log(f"connection {conn.number}:\n" + traceback.format_exc())
            self.close(conn, f"internal fault: {type(e).__name__}: {e}")

    def _flush(self, conn: Conn) -> None:
        try:
            sent = conn.sock.send(conn.out)
        except (BlockingIOError, InterruptedError):
            return
        except OSError as e:
            log(f"connection {conn.number}: {e}")
            self._drop(conn)
            return
        del conn.out[:sent]

    def _finish_closing(self) -> None:
        now = time.monotonic()
        for conn in list(self.conns.values()):
            if conn.closing_since is None:
                continue
            if not conn.fin_sent and (not conn.out or now - conn.closing_since > pd.CLOSE_DRAIN):
                conn.fin_sent = True
                conn.last_heard = now
                conn.out.clear()
                try:
                    conn.sock.shutdown(socket.SHUT_WR)
                except OSError:
                    self._drop(conn)
                    continue
            # After the FIN, a client that has gone quiet is not waited for.
            if conn.fin_sent and (now - conn.last_heard > QUIET_AFTER_FIN
                                  or now - conn.closing_since > 2 * pd.CLOSE_DRAIN):
                self._drop(conn)

    def _drop(self, conn: Conn) -> None:
        """The socket closes now."""
        self.conns.pop(conn.number, None)
        if not conn.gone:
            self.table.on_gone(conn)
        conn.sock.close()
        self._emit(f"closed {conn.number}")

    def _run_timers(self) -> None:
        now = time.monotonic()
        while self._timers and self._timers[0][0] <= now:
            _, _, timer = heapq.heappop(self._timers)
            if timer.cancelled:
                continue
            try:
                timer.fn()
            except Exception:  # noqa: BLE001 - a scripted seat's fault stops only that step
                log("timer failed:\n" + traceback.format_exc())

    def _shut(self) -> None:
        for conn in list(self.conns.values()):
            self.conns.pop(conn.number, None)
            conn.sock.close()
        self._listener.close()
        self._wake_r.close()
        self._wake_w.close()
        self._done.set()


# --- one control connection -------------------------------------------------------

def parse_code(text: str) -> int:
    return parse_int(text, "code")


def parse_seat(text: str) -> int:
    seat = parse_int(text, "seat")
    if not 0 <= seat < tr.SEATS:
        raise CommandError(f"seat {seat} outside 0..2")
    return seat


class Session(pd.LineSession):
    """One control connection and its table."""

    LINE_MAX = 1 << 20
    NO_LINK = "no table (listen first)"
    ERRORS = (CommandError, nw.WireError)

    def __init__(self, sock: socket.socket | None, stop: threading.Event) -> None:
        super().__init__(sock, stop)
        self._commands.update({
            "listen": self._listen, "set": self._set, "room": self._room, "user": self._user,
            "bot": self._bot, "step": self._step, "ready": self._ready, "answer": self._answer_cmd,
            "hold": self._hold, "release": self._release, "notify": self._notify,
            "scores": self._scores, "relay": self._relay, "silver": self._silver,
            "resync": self._resync, "end": self._end, "close": self._close_cmd,
            "state": self._state, "snapshot": self._snapshot, "window": self._window,
            "received": self._received,
        })

    def _loggable(self, line: str) -> str:
        name, _, rest = line.partition(" ")
        if name != "listen" or not rest:
            return line
        _, _, settings = rest.partition(" ")
        return f"listen (key) {settings}".rstrip()

    def _loop(self) -> TableLoop:
        return self._linked()

    def _on_table(self, fn: Callable[[Table], object]) -> object:
        loop = self._loop()
        return loop.call(lambda: fn(loop.table))

    def _answer_lines(self, lines: list[str]) -> str:
        for line in lines:
            self.emit(line)
        return "ok"

    # Commands.

    def _listen(self, args: list[str]) -> None:
        need_args(args, 1, "listen KEY [SETTING=VALUE...]")
        key = parse_key(args[0])
        settings = Settings()
        apply_settings(settings, args[1:], allow_port=True)
        def make() -> TableLoop:
            try:
                return TableLoop(key, settings, self.emit, self._stop)
            except OSError as e:
                raise CommandError(f"cannot listen on port {settings.port}: {e}") from None
        self._start_link(make)

    def _set(self, args: list[str]) -> str:
        need_args(args, 1, "set SETTING=VALUE...")

        def run(t: Table) -> None:
            apply_settings(t.settings, args, allow_port=False)
            t.clock_changed()
        self._on_table(run)
        return "ok"

    def _room(self, args: list[str]) -> str:
        values = parse_fields(tf.ROOM_FIELDS, args)
        self._on_table(lambda t: t.room_info.update(values))
        return "ok"

    def _user(self, args: list[str]) -> str:
        need_args(args, 1, "user ID FIELD=VALUE...")
        user = parse_int(args[0], "user")
        values = parse_fields(tf.USER_FIELDS, args[1:])
        self._on_table(lambda t: t.user(user).update(values))
        return "ok"

    def _bot(self, args: list[str]) -> str:
        need_args(args, 2, "bot SEAT ID [every=MS] [out=STEPS] [ready=0|1] [FIELD=VALUE...]")
        seat, user = parse_seat(args[0]), parse_int(args[1], "user")
        if user == 0:
            raise CommandError("user id 0 marks a free seat")
        every, out_after, auto_ready, rest = 1500, 20, True, []
        for token in args[2:]:
            name, _, value = token.partition("=")
            if name == "every":
                every = parse_int(value, name)
                if every < 1:
                    raise CommandError("every= needs at least 1 ms")
            elif name == "out":
                out_after = parse_int(value, name)
            elif name == "ready":
                auto_ready = _flag(value, name)
            else:
                rest.append(token)
        fields = parse_fields(tf.USER_FIELDS, rest)
        bot = Bot(every, out_after, auto_ready)
        self._on_table(lambda t: t.add_bot(seat, user, bot, fields))
        return "ok"

    def _step(self, args: list[str]) -> str:
        need_args(args, 1, "step SEAT [N]")
        seat = parse_seat(args[0])
        count = parse_int(args[1], "count") if len(args) > 1 else 1

        def run(t: Table) -> None:
            s = t.bot_seat(seat)
            if not t.running:
                raise CommandError("no round is running")
            for _ in range(count):
                t.bot_step(s)
        self._on_table(run)
        return "ok"

    def _ready(self, args: list[str]) -> str:
        need_args(args, 1, "ready SEAT")
        seat = parse_seat(args[0])

        def run(t: Table) -> None:
            s = t.bot_seat(seat)
            if t.running:
                raise CommandError("a round is running")
            t.bot_ready(s)
        self._on_table(run)
        return "ok"

    def _answer_cmd(self, args: list[str]) -> str:
        need_args(args, 2, "answer CODE RESULT DATA [once] | answer CODE default")
        code = parse_code(args[0])
        if args[1] == "default" and len(args) == 2:
            answer = None
        else:
            need_args(args, 3, "answer CODE RESULT DATA [once]")
            if args[3:] not in ([], ["once"]):
                raise CommandError("answer takes only \"once\" after its data")
            answer = (parse_int(args[1], "result"), parse_hex(args[2]), args[3:] == ["once"])
        self._on_table(lambda t: t.set_answer(code, answer))
        return "ok"

    def _hold(self, args: list[str]) -> str:
        need_args(args, 1, "hold CODE")
        code = parse_code(args[0])
        self._on_table(lambda t: t.hold(code))
        return "ok"

    def _release(self, args: list[str]) -> str:
        need_args(args, 1, "release CODE [drop]")
        code = parse_code(args[0])
        if args[1:] not in ([], ["drop"]):
            raise CommandError("release takes only \"drop\"")
        self._on_table(lambda t: t.release(code, args[1:] == ["drop"]))
        return "ok"

    def _send(self, target: str, code: int, data: Callable[[Table], bytes]) -> str:
        def run(t: Table) -> None:
            conns = t.loop.targets(target)
            payload = data(t)
            for conn in conns:
                t.notify(conn, code, payload)
        self._on_table(run)
        return "ok"

    def _notify(self, args: list[str]) -> str:
        need_args(args, 3, "notify TARGET CODE DATA")
        code, data = parse_code(args[1]), parse_hex(args[2])
        return self._send(args[0], code, lambda t: data)

    def _scores(self, args: list[str]) -> str:
        need_args(args, 1, "scores TARGET")
        return self._send(args[0], tr.GM_PLAYER_SCORES, lambda t: t.scores())

    def _relay(self, args: list[str]) -> str:
        need_args(args, 2, "relay TARGET VALUE")
        value = parse_int(args[1], "value")
        return self._send(args[0], tr.GM_LOBBY_RELAY, lambda t: struct.pack("<i", value))

    def _silver(self, args: list[str]) -> str:
        need_args(args, 2, "silver TARGET ID")
        user = parse_int(args[1], "user")
        return self._send(args[0], tr.GM_OUT_OF_SILVER, lambda t: t.out_of_silver(user))

    def _resync(self, args: list[str]) -> str:
        need_args(args, 1, "resync TARGET")
        return self._send(args[0], tr.GM_RESYNC, lambda t: b"")

    def _end(self, args: list[str]) -> str:
        def run(t: Table) -> None:
            if not t.running:
                raise CommandError("no round is running")
            t.end_round()
        self._on_table(run)
        return "ok"

    def _close_cmd(self, args: list[str]) -> str:
        need_args(args, 1, "close TARGET")

        def run(t: Table) -> None:
            for conn in t.loop.targets(args[0]):
                t.loop.close(conn)
        self._on_table(run)
        return "ok"

    def _state(self, args: list[str]) -> str:
        return self._answer_lines(self._on_table(lambda t: t.state_lines()))

    def _snapshot(self, args: list[str]) -> str:
        need_args(args, 1, "snapshot SEAT")
        seat = parse_seat(args[0])
        return self._answer_lines([f"snapshot {self._on_table(lambda t: t.snapshot_of(seat)).hex()}"])

    def _window(self, args: list[str]) -> str:
        need_args(args, 1, "window SEAT")
        seat = parse_seat(args[0])
        # Said on the table's own thread, so that in the log it stands after
        # every request the window holds and before any later one.
        self._on_table(lambda t: self.emit(f"window {struct.pack('<56i', *t.seats[seat].window).hex()}"))
        return "ok"

    def _received(self, args: list[str]) -> str:
        need_args(args, 1, "received TARGET [CODE]")
        code = parse_code(args[1]) if len(args) > 1 else None

        def run(t: Table) -> list[str]:
            conns = list(t.loop.conns.values()) if args[0] == "all" else t.loop.targets(args[0])
            return [f"got {c.number} {m.code} {m.msg_id} {int(m.reply_expected)} {hex_out(m.data)}"
                    for c in sorted(conns, key=lambda c: c.number) for m in c.received
                    if code is None or m.code == code]
        return self._answer_lines(self._on_table(run))


class StandingSession(Session):
    """The session of a SETUP file: no control socket; what it would answer
    and every event of its table go to the log."""

    def __init__(self, stop: threading.Event) -> None:
        super().__init__(None, stop)
        self._name = "standing table"

    def emit(self, line: str) -> None:
        log(f"{self._name} > {line}")

    def run_file(self, path: str) -> None:
        with open(path, encoding="utf-8") as f:
            lines = [line.strip() for line in f]
        for line in lines:
            if not line or line.startswith("#"):
                continue
            log(f"{self._name} < {self._loggable(line)}")
            answer = self._handle(line)
            if answer is not None:
                self.emit(answer)
                if answer.startswith("fail"):
                    raise RuntimeError(f"{self._loggable(line)!r}: {answer}")


def standing_table(path: str) -> pd.Standing:
    def start(stop: threading.Event) -> None:
        StandingSession(stop).run_file(path)
    return start


# --- the server process ----------------------------------------------------------------

def main(argv: list[str] | None = None) -> int:
    return pd.main(argv, script=__file__, name="tableserver", noun="server",
                   description="Loopback table server for tests and the demo.",
                   session=Session, standing=standing_table)


if __name__ == "__main__":
    sys.exit(main())
