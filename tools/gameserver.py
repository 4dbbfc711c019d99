#!/usr/bin/python3
"""Loopback game server that the client's tests drive over a control line.

Everything listens on 127.0.0.1 only. Run with /usr/bin/python3.

Process
-------
    gameserver.py start --state-file FILE [--log LOG]
        Starts the server in the background (own session, output to LOG or
        nowhere) and returns once FILE holds "127.0.0.1 PORT\\n", the
        control port. Does nothing if the server named in FILE still
        answers. Exit 0 when a server is running, 1 if it failed to start.
    gameserver.py stop --state-file FILE
        Sends "shutdown" to that server, waits until its control port is
        gone (at most 5 s) and removes FILE. Exit 0, also with nothing to stop.
    gameserver.py serve --state-file FILE
        The server in the foreground (what start runs).

The server ends on "shutdown", on SIGTERM or SIGINT, and 30 minutes after
its last control connection began.

Control connection
------------------
Every connection to the control port is one session of its own: its own
game listener, its own game connection and counters. Sessions never share
anything. Lines end in "\\n" (a "\\r" before it is dropped), fields are
separated by single spaces, blank lines are ignored. Bytes are lowercase
hex, "-" for none. WORDS are the six message header words as signed
decimal ints separated by commas: W0,W1,W2,W3,W4,W5.

Commands (test -> server) and their answer:

    listen MODE KEY CRC                                    -> port N
        MODE  greet (the client sends its greeting first) or await (no
              greeting).
        KEY   AES key as 32, 48 or 64 hex digits, or "-": the server's
              messages then carry no cipher layer, and an enciphered
              client message is an error.
        CRC   crc or nocrc: whether the server's frames carry a CRC unless
              a command says otherwise.
        Opens a game listener on a free port; it accepts one connection
        and closes. A session can listen again once its game connection
        is closed; the new connection starts with fresh counters.

    reply MSGID WORDS DATA [OPTS]                          -> ok
        The message as a reply (frame type 2) with message id MSGID.
    notify WORDS DATA [OPTS]                               -> ok
        The message as frame type 1 with the server's next message id
        (1, 2, 3... per game connection).
        The server's frames are numbered 1, 2, 3... per game connection,
        by the frames it builds for reply and notify (a dropped frame
        still uses up its number). Reply expected is always 0. OPTS:
            crc=0|1     CRC on these frames or not (overrides listen's CRC)
            zlib        apply the compression layer
            repeat=N    the message N times (notify: each with its own
                        id; reply: all with MSGID), written in one send
            badcrc=K    piece K's frame gets CRC flag 1 and a wrong CRC
            drop=K      piece K's frame is left out
            swap        the first two frames written are swapped (after
                        drop; the message must have two frames left)
            dup=K       piece K's frame is written twice in a row (the copy
                        keeps its sequence number); not with drop or swap
        badcrc, drop, swap and dup apply to every repetition.

    frame TYPE SEQ MSGID INDEX LAST REPLYEXP PIECE [OPTS]  -> ok
        One frame with exactly these header fields; PIECE "-" gives n = 0.
        Touches no counter. OPTS:
            crc=0|1     (default from listen)
            badcrc      CRC flag 1 and a wrong CRC
            length=L    L in the length field instead of 56 + n
            npiece=N    N in the piece length field instead of n
        The real piece bytes are written whatever the fields say.
    short TYPE SEQ [crc] [OPTS]                            -> ok
        A 28-byte unit: length 24 and the first six header words, with a
        CRC only when "crc" is given.
    raw HEX [OPTS]                                         -> ok
        The bytes as they are.
    rawlen L [OPTS]                                        -> ok
        Only a 4-byte length field holding L (any int32, or up to
        4294967295 taken as unsigned).

    Every writing command also takes:
            dribble     one byte per send, about 2 ms apart
            delay=MS    wait MS milliseconds before writing
    A writing command given while the game listener still waits waits
    up to 10 s for the client to connect.

    close                                                  -> ok
        Ends the game connection with a clean FIN; "closed" follows once
        the client has gone quiet (at most about 2 s later).
    shutdown                                               -> ok
        Stops the whole server, all sessions.

    "ok" comes once every byte has been handed to the socket. Any command
    that cannot be carried out answers "fail TEXT" instead (no game
    connection, bad field, unknown command, write failure...).

Events (server -> test), as they happen, between the answers:

    connected                    the game connection was accepted
    greeting HEX                 greet mode: the client's greeting is in
    message MSGID REPLYEXP SEQ WORDS DATA
                                 a whole type 1 message from the client,
                                 decoded through its layers; SEQ is the
                                 sequence of its first frame
    reply MSGID REPLYEXP SEQ WORDS DATA
                                 the same for a type 2 frame (the client
                                 answering the server)
    short TYPE SEQ CRCFLAG       a 28-byte unit from the client (not part
                                 of the sequence check)
    error TEXT                   the client sent something wrong
    closed                       the game connection ended

Errors that leave the stream in step (wrong sequence, a piece out of
order, a message that fails to decode) are reported and reading goes on;
the client's frames must be numbered 1, 2, 3... and after a wrong number
counting continues from the number received. Errors in the framing itself
(greeting length outside 0..1024, bad frame length, CRC mismatch, piece
length not matching the frame length) are reported, then the server closes
the game connection and reports "closed".
"""

from __future__ import annotations

import os
import select
import socket
import struct
import sys
import threading
import time
from typing import Callable

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nepwire as nw  # noqa: E402
import peerdaemon as pd  # noqa: E402
from peerdaemon import (CLOSE_DRAIN, POLL, RECV_SIZE, CommandError,  # noqa: E402
                        hex_out, need_args, parse_hex, parse_int)

GREETING_MAX = 1024

WRITE_FLAGS = {"dribble"}
WRITE_NUMBERS = {"delay"}
MESSAGE_FLAGS = WRITE_FLAGS | {"zlib", "swap"}
MESSAGE_NUMBERS = WRITE_NUMBERS | {"crc", "repeat", "badcrc", "drop", "dup"}
FRAME_FLAGS = WRITE_FLAGS | {"badcrc"}
FRAME_NUMBERS = WRITE_NUMBERS | {"crc", "length", "npiece"}
SHORT_FLAGS = WRITE_FLAGS | {"crc"}


# --- control line fields (the common ones are in peerdaemon) ---------------

def words_out(words: tuple[int, ...]) -> str:
    return ",".join(str(w) for w in words)


def parse_words(text: str) -> list[int]:
    words = [parse_int(w, "header word") for w in text.split(",")]
    if len(words) != nw.MESSAGE_WORDS:
        raise CommandError(f"need {nw.MESSAGE_WORDS} header words, got {len(words)}")
    return words


def parse_key(text: str) -> bytes | None:
    if text == "-":
        return None
    if len(text) not in (32, 48, 64):
        raise CommandError(f"key needs 32, 48 or 64 hex digits, got {len(text)}")
    return parse_hex(text)


def parse_opts(tokens: list[str], flags: set[str], numbers: set[str]) -> dict[str, int]:
    """Options as name -> value; a flag's value is 1."""
    opts = {}
    for token in tokens:
        name, eq, value = token.partition("=")
        if eq and name in numbers:
            opts[name] = parse_int(value, name)
        elif not eq and name in flags:
            opts[name] = 1
        else:
            raise CommandError(f"unknown option {token!r}")
    if opts.get("crc", 0) not in (0, 1):
        raise CommandError("crc= takes 0 or 1")
    return opts


# --- the client's bytes ------------------------------------------------------

class ClientDecoder:
    """Turns what the client sends into event lines. Once `broken` is set
    the stream is out of step and the rest is ignored."""

    def __init__(self, greet: bool, key: bytes | None) -> None:
        self._key = key
        self._greeting = bytearray() if greet else None
        self._frames = nw.FrameStream()
        self._next_seq = 1
        self._parts: list[nw.Frame] = []
        self._dropping: int | None = None  # message id whose rest is skipped
        self.broken = False

    def feed(self, data: bytes) -> list[str]:
        if self.broken:
            return []
        events: list[str] = []
        if self._greeting is not None:
            data = self._take_greeting(data, events)
            if data is None:
                return events
        self._frames.push(data)
        while True:
            try:
                frame = self._frames.pop()
            except nw.WireError as e:
                self.broken = True
                return events + [f"error {e}"]
            if frame is None:
                return events
            events += self._on_frame(frame)

    def _take_greeting(self, data: bytes, events: list[str]) -> bytes | None:
        """Bytes after the greeting once it is complete, else None."""
        buf = self._greeting
        buf += data
        if len(buf) < 4:
            return None
        (length,) = struct.unpack_from("<i", buf)
        if not 0 <= length <= GREETING_MAX:
            self.broken = True
            events.append(f"error bad greeting length {length}")
            return None
        if len(buf) < 4 + length:
            return None
        events.append(f"greeting {hex_out(bytes(buf[4:4 + length]))}")
        self._greeting = None
        return bytes(buf[4 + length:])

    def _on_frame(self, frame: nw.Frame) -> list[str]:
        if frame.is_short:
            return [f"short {frame.type} {frame.seq} {frame.crc_flag}"]
        events = []
        if frame.seq != self._next_seq:
            events.append(f"error sequence {frame.seq}, expected {self._next_seq}")
        self._next_seq = frame.seq + 1
        return events + self._collect(frame)

    def _collect(self, frame: nw.Frame) -> list[str]:
        events = []
        expected = len(self._parts) + 1
        if frame.piece_index != expected:
            if self._parts or frame.msg_id != self._dropping:
                events.append(f"error message {frame.msg_id}: piece {frame.piece_index}"
                              f" where piece {expected} was due")
            self._parts = []
            if frame.piece_index != 1:
                self._dropping = frame.msg_id
                return events
        self._dropping = None
        self._parts.append(frame)
        if frame.last:
            events.append(self._decode(self._parts))
            self._parts = []
        return events

    def _decode(self, frames: list[nw.Frame]) -> str:
        try:
            msg = nw.frames_to_message(frames, self._key)
        except nw.WireError as e:
            return f"error message {frames[0].msg_id}: {e}"
        kind = "reply" if msg.type == nw.FRAME_REPLY else "message"
        return (f"{kind} {msg.msg_id} {int(msg.reply_expected)} {msg.seq} "
                f"{words_out(msg.words)} {hex_out(msg.data)}")


# --- the server's bytes ------------------------------------------------------

def piece_position(frames: list[bytes], k: int) -> int:
    if not 1 <= k <= len(frames):
        raise CommandError(f"message has no piece {k}")
    return k - 1


def tamper(frames: list[bytes], opts: dict[str, int]) -> list[bytes]:
    frames = list(frames)
    if "badcrc" in opts:
        at = piece_position(frames, opts["badcrc"])
        frames[at] = nw.spoil_crc(frames[at])
    if "drop" in opts:
        del frames[piece_position(frames, opts["drop"])]
    if "swap" in opts:
        if len(frames) < 2:
            raise CommandError("swap needs two frames")
        frames[0], frames[1] = frames[1], frames[0]
    if "dup" in opts:
        if "drop" in opts or "swap" in opts:
            raise CommandError("dup goes with neither drop nor swap")
        at = piece_position(frames, opts["dup"])
        frames.insert(at + 1, frames[at])
    return frames


class FrameMaker:
    """Builds the server's frames for one game connection and keeps its
    frame and message counters."""

    def __init__(self, key: bytes | None, crc: bool) -> None:
        self._key = key
        self._crc = crc
        self._next_seq = 1
        self._next_msg_id = 1

    def _with_crc(self, opts: dict[str, int]) -> bool:
        return bool(opts.get("crc", self._crc))

    def messages(self, words: list[int], data: bytes, reply_id: int | None,
                 opts: dict[str, int]) -> bytes:
        """Frames of reply (reply_id given) or notify; counters move only
        when the whole command is good."""
        count = opts.get("repeat", 1)
        if count < 1:
            raise CommandError("repeat= needs at least 1")
        seq, msg_id = self._next_seq, self._next_msg_id
        out = []
        for _ in range(count):
            frames = nw.message_to_frames(
                words, data, self._key, seq_start=seq,
                msg_id=msg_id if reply_id is None else reply_id,
                reply=reply_id is not None, cipher=self._key is not None,
                compress="zlib" in opts, with_crc=self._with_crc(opts))
            seq += len(frames)
            if reply_id is None:
                msg_id += 1
            out += tamper(frames, opts)
        self._next_seq, self._next_msg_id = seq, msg_id
        return b"".join(out)

    def frame(self, fields: list[int], piece: bytes, opts: dict[str, int]) -> bytes:
        ftype, seq, msg_id, index, last, reply_expected = fields
        words = (ftype, seq, 0, 0, 0, 0, msg_id, index, last, 0, reply_expected, 0, 0)
        frame = nw.pack_frame(words, piece, length=opts.get("length"),
                              npiece=opts.get("npiece"), with_crc=self._with_crc(opts))
        return nw.spoil_crc(frame) if "badcrc" in opts else frame



# --- one game connection -----------------------------------------------------

class GameLink(pd.PeerLink):
    """A game listener, the one connection it accepts and its reader.
    Only the reader thread closes the sockets."""

    WHAT = "game connection"

    def __init__(self, greet: bool, key: bytes | None, crc: bool,
                 emit: Callable[[str], None], stop: threading.Event) -> None:
        self.maker = FrameMaker(key, crc)
        self._decoder = ClientDecoder(greet, key)
        super().__init__(emit, stop)

    def _drained(self) -> bool:
        since = self._closing_since
        return since is not None and time.monotonic() - since > CLOSE_DRAIN

    def _talk(self) -> None:
        sock = self._sock    # only this thread replaces or closes it
        while not self._quit() and not self._drained():
            if not select.select([sock], [], [], POLL)[0]:
                if self._closing_since is not None:
                    return
                continue
            data = sock.recv(RECV_SIZE)
            if not data:
                return
            for event in self._decoder.feed(data):
                self._emit(event)
            if self._decoder.broken:
                self._begin_close()


# --- one control connection --------------------------------------------------

class Session(pd.LineSession):
    """One control connection: reads commands, answers, passes events on."""

    LINE_MAX = 1 << 24
    NO_LINK = "no game listener (listen first)"
    ERRORS = (CommandError, nw.WireError)

    def __init__(self, sock: socket.socket, stop: threading.Event) -> None:
        super().__init__(sock, stop)
        self._commands.update({
            "listen": self._listen, "reply": self._reply, "notify": self._notify,
            "frame": self._frame, "short": self._short, "raw": self._raw,
            "rawlen": self._rawlen,
        })

    def _loggable(self, line: str) -> str:
        """The listen line's key stays out of the log."""
        fields = line.split(" ")
        if fields[0] == "listen" and len(fields) >= 3:
            fields[2] = "(key)"
        return " ".join(fields)

    def _write(self, data: bytes, opts: dict[str, int]) -> str:
        link = self._linked()
        if opts.get("delay", 0) > 0:
            self._stop.wait(opts["delay"] / 1000)
        link.send(data, dribble="dribble" in opts)
        return "ok"

    # Commands (close and shutdown come from LineSession).

    def _listen(self, args: list[str]) -> None:
        need_args(args, 3, "listen greet|await KEY|- crc|nocrc")
        mode, key_text, crc_text = args[:3]
        if len(args) > 3 or mode not in ("greet", "await") or crc_text not in ("crc", "nocrc"):
            raise CommandError("usage: listen greet|await KEY|- crc|nocrc")
        self._start_link(lambda: GameLink(mode == "greet", parse_key(key_text),
                                          crc_text == "crc", self.emit, self._stop))

    def _reply(self, args: list[str]) -> str:
        need_args(args, 3, "reply MSGID WORDS DATA [OPTS]")
        msg_id = parse_int(args[0], "message id")
        return self._message(args[1:], msg_id)

    def _notify(self, args: list[str]) -> str:
        need_args(args, 2, "notify WORDS DATA [OPTS]")
        return self._message(args, None)

    def _message(self, args: list[str], reply_id: int | None) -> str:
        words, data = parse_words(args[0]), parse_hex(args[1])
        opts = parse_opts(args[2:], MESSAGE_FLAGS, MESSAGE_NUMBERS)
        return self._write(self._linked().maker.messages(words, data, reply_id, opts), opts)

    def _frame(self, args: list[str]) -> str:
        need_args(args, 7, "frame TYPE SEQ MSGID INDEX LAST REPLYEXP PIECE [OPTS]")
        fields = [parse_int(a, "frame field") for a in args[:6]]
        opts = parse_opts(args[7:], FRAME_FLAGS, FRAME_NUMBERS)
        return self._write(self._linked().maker.frame(fields, parse_hex(args[6]), opts), opts)

    def _short(self, args: list[str]) -> str:
        need_args(args, 2, "short TYPE SEQ [crc]")
        ftype, seq = (parse_int(a, "frame field") for a in args[:2])
        opts = parse_opts(args[2:], SHORT_FLAGS, WRITE_NUMBERS)
        return self._write(nw.build_short_frame(ftype, seq, "crc" in opts), opts)

    def _raw(self, args: list[str]) -> str:
        need_args(args, 1, "raw HEX [OPTS]")
        opts = parse_opts(args[1:], WRITE_FLAGS, WRITE_NUMBERS)
        return self._write(parse_hex(args[0]), opts)

    def _rawlen(self, args: list[str]) -> str:
        need_args(args, 1, "rawlen L [OPTS]")
        length = parse_int(args[0], "length")
        if not -2**31 <= length < 2**32:
            raise CommandError(f"length {length} does not fit 32 bits")
        opts = parse_opts(args[1:], WRITE_FLAGS, WRITE_NUMBERS)
        return self._write(struct.pack("<I", length & 0xFFFFFFFF), opts)


# --- the server process ------------------------------------------------------

def main(argv: list[str] | None = None) -> int:
    return pd.main(argv, script=__file__, name="gameserver", noun="server",
                   description="Loopback game server for tests.", session=Session)


if __name__ == "__main__":
    sys.exit(main())
