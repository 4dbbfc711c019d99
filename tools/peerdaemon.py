"""What the loopback test peers gameserver.py and scriptproxy.py have in
common, and the few pieces tools/proxies/proxies.py takes from it too.

    Process      main() gives a peer its start, stop and serve commands
                 (described in each peer's docstring): a state file that
                 holds "127.0.0.1 PORT\\n", the control port, a lock that
                 serialises start and stop, and the server that runs one
                 session per control connection until "shutdown", SIGTERM
                 or SIGINT, or MAX_LIFE after its last session began.
    Sessions     LineSession reads the control lines, hands each command
                 to the peer's handler, answers and passes events on.
    Links        PeerLink is a listener on a free port, the one connection
                 it accepts and the thread that serves it.
    Fields       the control-line field helpers and CommandError.

Everything listens on 127.0.0.1 only. Run with /usr/bin/python3.
"""

from __future__ import annotations

import argparse
import contextlib
import fcntl
import itertools
import os
import select
import signal
import socket
import subprocess
import sys
import threading
import time
from typing import Callable, Iterator

HOST = "127.0.0.1"
MAX_LIFE = 30 * 60
POLL = 0.2              # how often blocked loops look at the stop flags
START_WAIT = 10.0
STOP_WAIT = 5.0
LOCK_WAIT = 30.0
CONNECT_WAIT = 10.0     # a write waits this long for the link's connection
SEND_TIMEOUT = 30.0
CLOSE_DRAIN = 2.0       # after our FIN, read on at most this long
DRIBBLE_GAP = 0.002
RECV_SIZE = 65536


class CommandError(Exception):
    """A control command that cannot be carried out (answered "fail TEXT")."""


def log(text: str) -> None:
    stamp = time.strftime("%H:%M:%S")
    print(f"{stamp} {text[:300]}", file=sys.stderr, flush=True)


# --- control line fields ---------------------------------------------------

def hex_out(data: bytes) -> str:
    return data.hex() if data else "-"


def parse_int(text: str, name: str) -> int:
    try:
        return int(text, 10)
    except ValueError:
        raise CommandError(f"bad {name} {text!r}") from None


def parse_hex(text: str) -> bytes:
    if text == "-":
        return b""
    try:
        return bytes.fromhex(text)
    except ValueError:
        raise CommandError(f"bad hex {text[:40]!r}") from None


def need_args(args: list[str], count: int, usage: str) -> None:
    if len(args) < count:
        raise CommandError(f"usage: {usage}")


# --- one connection of a session -------------------------------------------

class PeerLink:
    """A listener on a free port, the one connection it accepts and the
    thread that serves it (`_talk`). Only that thread closes the sockets."""

    WHAT = "connection"     # how the messages name the accepted connection

    def __init__(self, emit: Callable[[str], None], stop: threading.Event) -> None:
        self._emit = emit
        self._stop = stop
        self._abort = threading.Event()
        self._connected = threading.Event()
        self._done = threading.Event()
        self._lock = threading.Lock()   # held while writing or changing _sock/_open
        self._sock: socket.socket | None = None
        self._open = False
        self._closing_since: float | None = None
        self._listener = socket.create_server((HOST, 0))
        self.port = self._listener.getsockname()[1]
        self._thread = threading.Thread(target=self._run, daemon=True)

    @property
    def finished(self) -> bool:
        return self._done.is_set()

    def start(self) -> None:
        self._thread.start()

    def abort(self) -> None:
        self._abort.set()
        self._thread.join(timeout=2 * POLL + 1)

    def send(self, data: bytes, dribble: bool = False) -> None:
        if not self._connected.wait(CONNECT_WAIT):
            raise CommandError(f"no {self.WHAT}")
        with self._lock:
            if not self._open:
                raise CommandError(f"{self.WHAT} closed")
            self._put(data, dribble)

    def _put(self, data: bytes, dribble: bool) -> None:
        """Writes with _lock held; dribble: one byte per send."""
        if not dribble:
            self._sock.sendall(data)
            return
        for byte in data:
            self._sock.sendall(bytes([byte]))
            time.sleep(DRIBBLE_GAP)

    def close(self) -> None:
        if not self._begin_close():
            raise CommandError(f"no {self.WHAT}")

    def _begin_close(self) -> bool:
        """Send our FIN now; the thread closes once the other side is quiet.
        False if the connection was not open."""
        with self._lock:
            if not self._open:
                return False
            self._open = False
            self._closing_since = time.monotonic()
            self._send_fin()
            return True

    def _send_fin(self) -> None:
        self._sock.shutdown(socket.SHUT_WR)

    def _quit(self) -> bool:
        return self._abort.is_set() or self._stop.is_set()

    def _run(self) -> None:
        try:
            if self._accept():
                self._talk()
        except OSError as e:
            log(f"{self.WHAT} on {self.port}: {e}")
        finally:
            self._finish()

    def _talk(self) -> None:
        """Serves the accepted connection until it ends."""
        raise NotImplementedError

    def _accept(self) -> bool:
        with self._listener:
            while not self._quit():
                if select.select([self._listener], [], [], POLL)[0]:
                    sock, _ = self._listener.accept()
                    break
            else:
                return False
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        sock.settimeout(SEND_TIMEOUT)
        with self._lock:
            self._sock, self._open = sock, True
        self._connected.set()
        self._emit("connected")
        return True

    def _finish(self) -> None:
        with self._lock:
            self._open = False
            sock, self._sock = self._sock, None
        self._connected.set()       # a waiting writer fails at once
        if sock is not None:
            sock.close()
            self._emit("closed")
        self._done.set()


# --- one control connection --------------------------------------------------

class LineSession:
    """One control connection: reads commands, answers, passes events on.
    A peer adds its commands to `_commands`; each takes the fields after
    the command name and returns the answer line (None when it has
    answered already)."""

    LINE_MAX = 1 << 20
    NO_LINK = "no listener (listen first)"
    ERRORS: tuple[type[Exception], ...] = (CommandError,)   # answered "fail TEXT"

    _ids = itertools.count(1)

    def __init__(self, sock: socket.socket | None, stop: threading.Event) -> None:
        self._sock = sock       # None for a session that reads no socket
        if sock is not None:
            sock.settimeout(SEND_TIMEOUT)
        self._stop = stop
        self._lock = threading.Lock()
        self._link: PeerLink | None = None
        self._name = f"session {next(self._ids)}"
        self._commands: dict[str, Callable[[list[str]], str | None]] = {
            "close": self._close, "shutdown": self._shutdown,
        }

    def run(self) -> None:
        log(f"{self._name}: open")
        try:
            for line in self._lines():
                if line:
                    log(f"{self._name} < {self._loggable(line)}")
                    self._answer(self._handle(line))
                if self._stop.is_set():
                    break
        except OSError as e:
            log(f"{self._name}: {e}")
        finally:
            if self._link is not None:
                self._link.abort()
            self._sock.close()
            log(f"{self._name}: closed")

    def _loggable(self, line: str) -> str:
        """A command line as the log may show it (a peer hides its secrets)."""
        return line

    def emit(self, line: str) -> None:
        log(f"{self._name} > {line}")
        with self._lock, contextlib.suppress(OSError):
            self._sock.sendall(line.encode("ascii") + b"\n")

    def _answer(self, line: str | None) -> None:
        if line is not None:
            self.emit(line)

    def _lines(self) -> Iterator[str]:
        buf = bytearray()
        while not self._stop.is_set():
            if not select.select([self._sock], [], [], POLL)[0]:
                continue
            data = self._sock.recv(RECV_SIZE)
            if not data:
                return
            buf += data
            while (end := buf.find(b"\n")) >= 0:
                line = buf[:end].decode("ascii", "replace").rstrip("\r")
                del buf[:end + 1]
                yield line
            if len(buf) > self.LINE_MAX:
                self.emit("fail line too long")
                return

    def _handle(self, line: str) -> str | None:
        name, *args = line.split(" ")
        command = self._commands.get(name)
        if command is None:
            return f"fail unknown command {name!r}"
        try:
            return command(args)
        except self.ERRORS as e:
            return f"fail {e}"
        except OSError as e:
            return f"fail write failed: {e}"

    def _linked(self) -> PeerLink:
        if self._link is None:
            raise CommandError(self.NO_LINK)
        return self._link

    def _start_link(self, make: Callable[[], PeerLink]) -> None:
        """Answers "port N" for a new link (once the last one has ended)."""
        if self._link is not None and not self._link.finished:
            raise CommandError("already listening or connected")
        link = make()
        self._link = link
        self.emit(f"port {link.port}")
        link.start()

    def _close(self, args: list[str]) -> str:
        self._linked().close()
        return "ok"

    def _shutdown(self, args: list[str]) -> None:
        self.emit("ok")
        self._stop.set()


# --- the peer process --------------------------------------------------------

SessionFactory = Callable[[socket.socket, threading.Event], LineSession]


def write_file(path: str, text: str) -> None:
    """Replaces the file at once (written beside it, then renamed)."""
    tmp = f"{path}.{os.getpid()}.tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(text)
    os.replace(tmp, path)


def read_state(path: str) -> tuple[str, int] | None:
    try:
        with open(path, encoding="ascii") as f:
            host, port = f.read().split()
        return host, int(port)
    except (OSError, ValueError):
        return None


def write_state(path: str, port: int) -> None:
    write_file(path, f"{HOST} {port}\n")


def remove_state(path: str, port: int | None = None) -> None:
    """Remove the state file (only if it names `port`, when given)."""
    if port is None or read_state(path) == (HOST, port):
        with contextlib.suppress(FileNotFoundError):
            os.remove(path)


def answers(addr: tuple[str, int], timeout: float = 1.0) -> bool:
    try:
        socket.create_connection(addr, timeout=timeout).close()
        return True
    except OSError:
        return False


def accept_sessions(listener: socket.socket, stop: threading.Event,
                    session: SessionFactory) -> list[threading.Thread]:
    """Run sessions until stopped or MAX_LIFE after the last session began;
    returns the ones still running. A server in use thus never expires in the
    middle of a run, and one left behind ends on its own."""
    deadline = time.monotonic() + MAX_LIFE
    threads: list[threading.Thread] = []
    while not stop.is_set() and time.monotonic() < deadline:
        if select.select([listener], [], [], POLL)[0]:
            sock, _ = listener.accept()
            deadline = time.monotonic() + MAX_LIFE
            thread = threading.Thread(target=session(sock, stop).run, daemon=True)
            thread.start()
            threads.append(thread)
        threads = [t for t in threads if t.is_alive()]
    stop.set()
    return threads


# Sets up what the peer serves from its start on (a standing table), given
# the stop event; raises to make the start fail.
Standing = Callable[[threading.Event], None]


def serve(state_file: str, session: SessionFactory, standing: Standing | None = None) -> int:
    stop = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stop.set())
    listener = socket.create_server((HOST, 0))
    port = listener.getsockname()[1]
    if standing is not None:
        try:
            standing(stop)
        except Exception as e:  # noqa: BLE001 - any set-up failure ends the start
            log(f"set-up failed: {e}")
            stop.set()
            listener.close()
            return 1
    write_state(state_file, port)
    log(f"serving on {HOST} {port}, pid {os.getpid()}")
    try:
        with listener:
            threads = accept_sessions(listener, stop, session)
        for thread in threads:
            thread.join(timeout=3)
    finally:
        stop.set()
        remove_state(state_file, port)
    log("stopped")
    return 0


@contextlib.contextmanager
def folder_lock(folder: str, what: str, pause: float = 0.05) -> Iterator[None]:
    """An exclusive flock on the folder (nothing is left behind); `what`
    names it when the lock stays taken for LOCK_WAIT."""
    fd = os.open(folder, os.O_RDONLY)
    try:
        deadline = time.monotonic() + LOCK_WAIT
        while True:
            try:
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise TimeoutError(f"{what} stays locked") from None
                time.sleep(pause)
        yield
    finally:
        os.close(fd)


def state_lock(path: str) -> contextlib.AbstractContextManager[None]:
    """Serialises start and stop on one state file (locks its directory,
    so nothing is left behind)."""
    return folder_lock(os.path.dirname(os.path.abspath(path)), f"state file {path}")


def spawn(script: str, name: str, noun: str, state_file: str, log_file: str | None,
          extra: tuple[str, ...] = ()) -> int:
    out = open(log_file, "ab") if log_file else subprocess.DEVNULL
    try:
        proc = subprocess.Popen(
            [sys.executable, os.path.abspath(script), "serve", "--state-file", state_file, *extra],
            stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
            start_new_session=True)
    finally:
        if log_file:
            out.close()
    deadline = time.monotonic() + START_WAIT
    while time.monotonic() < deadline:
        if read_state(state_file) is not None:
            return 0
        if proc.poll() is not None:
            print(f"{name}: {noun} exited with status {proc.returncode}", file=sys.stderr)
            return 1
        time.sleep(0.05)
    proc.kill()
    print(f"{name}: {noun} did not start in time", file=sys.stderr)
    return 1


def start(script: str, name: str, noun: str, state_file: str, log_file: str | None,
          extra: tuple[str, ...] = ()) -> int:
    with state_lock(state_file):
        addr = read_state(state_file)
        if addr is not None and answers(addr):
            return 0
        remove_state(state_file)
        return spawn(script, name, noun, state_file, log_file, extra)


def stop(state_file: str) -> int:
    with state_lock(state_file):
        addr = read_state(state_file)
        if addr is not None:
            send_shutdown(addr)
        remove_state(state_file)
    return 0


def send_shutdown(addr: tuple[str, int]) -> None:
    try:
        with socket.create_connection(addr, timeout=2) as sock:
            sock.sendall(b"shutdown\n")
            sock.recv(64)
    except OSError:
        return
    deadline = time.monotonic() + STOP_WAIT
    while answers(addr) and time.monotonic() < deadline:
        time.sleep(0.05)


def main(argv: list[str] | None, *, script: str, name: str, noun: str,
         description: str, session: SessionFactory,
         standing: Callable[[str], Standing] | None = None) -> int:
    """start, stop and serve for the peer in `script` (its own file, run
    again for serve). `name` and `noun` ("gameserver", "server") begin and
    name the process in the messages on stderr. With `standing`, start and
    serve take "--table FILE" and serve runs standing(FILE) from its start."""
    parser = argparse.ArgumentParser(description=description)
    sub = parser.add_subparsers(dest="command", required=True)
    for command in ("start", "stop", "serve"):
        cmd = sub.add_parser(command)
        cmd.add_argument("--state-file", required=True)
        if command == "start":
            cmd.add_argument("--log")
        if command != "stop" and standing is not None:
            cmd.add_argument("--table")
    args = parser.parse_args(argv)
    state_file = os.path.abspath(args.state_file)
    table = getattr(args, "table", None)
    if args.command == "start":
        extra = ("--table", os.path.abspath(table)) if table else ()
        return start(script, name, noun, state_file, args.log, extra)
    if args.command == "stop":
        return stop(state_file)
    return serve(state_file, session, standing(table) if table else None)
