"""The room's notice web server on loopback, for the client's notice download.

    noticepeer.py start --state-file FILE [--log FILE]
    noticepeer.py stop --state-file FILE
    noticepeer.py serve --state-file FILE        (what start runs)

The state file holds "127.0.0.1 PORT". The notice of game N is served at the
request path "//notify/game/N.txt": the client builds "http://%s/%s" from the
host and a path that begins with its own slash, so the request path begins
with two. Any other path is a 404. Which body game N gets is the table
NOTICES below, written from what the notice download must accept and refuse.

    GET /hold/N      from now on the notice of game N waits to be released
    GET /seen/N      how many requests for the notice of game N have arrived
    GET /release/N   sends the held notices of game N
    GET /shutdown    ends the server

Run with /usr/bin/python3.
"""

from __future__ import annotations

import argparse
import http.server
import os
import re
import socketserver
import sys
import threading
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peerdaemon  # noqa: E402

HOLD_LIMIT = 60.0       # a held notice is sent after this long all the same
PIECE_GAP = 0.05        # between the pieces of a notice sent in pieces

LONG_NOTICE = b"<notify>" + bytes(ord("a") + i % 26 for i in range(3000 - 8))

# game id -> (status, body pieces). A notice sent in several pieces goes out
# with chunked transfer encoding, one chunk a piece, with a pause between.
NOTICES: dict[int, tuple[int, list[bytes]]] = {
    1: (200, [b"<notify>Welcome to the room"]),
    2: (200, [b"<NOTIFY>Upper case marker"]),
    3: (200, [b"<NoTiFy>Mixed case marker"]),
    4: (200, [b""]),
    5: (200, [LONG_NOTICE]),
    6: (200, [b"<notify>before the zero\0after the zero"]),
    7: (404, [b"<html><body>404 Not Found</body></html>"]),
    8: (200, [b"<no", b"ti", b"fy>split marker"]),
    9: (200, [b"<notif"]),
    10: (200, [b"no marker at all"]),
    # Held by one test each: tests run side by side against one server.
    11: (200, [b"<notify>held notice"]),
    12: (200, [b"<notify>held notice"]),
    13: (200, [b"<notify>held notice"]),
    14: (200, [b"<notify>counted by one test"]),
    # The room's notice of the frame start-ups (framework/tests/frame_startups.py).
    15: (200, [b"<notify>Frame room notice"]),
}

_lock = threading.Lock()
_seen: dict[int, int] = {}
_held: dict[int, threading.Event] = {}


class NoticeHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format: str, *args) -> None:  # noqa: A002
        peerdaemon.log("http " + (format % args))

    def do_GET(self) -> None:  # noqa: N802
        # The request line as it came: the handler folds leading slashes of
        # self.path into one.
        words = self.requestline.split()
        path = words[1] if len(words) >= 2 else ""
        control = re.fullmatch(r"/(hold|seen|release)/(\d+)", path)
        if path == "/shutdown":
            self._send(200, [b"bye"])
            threading.Thread(target=self.server.shutdown, daemon=True).start()
        elif control:
            self._control(control.group(1), int(control.group(2)))
        else:
            notice = re.fullmatch(r"//notify/game/(\d+)\.txt", path)
            if notice and int(notice.group(1)) in NOTICES:
                self._notice(int(notice.group(1)))
            else:
                self._send(404, [b"<html><body>not here</body></html>"])

    def _control(self, command: str, game: int) -> None:
        with _lock:
            if command == "hold":
                _held[game] = threading.Event()
            elif command == "release":
                event = _held.pop(game, None)
                if event:
                    event.set()
            answer = str(_seen.get(game, 0)).encode()
        self._send(200, [answer])

    def _notice(self, game: int) -> None:
        with _lock:
            _seen[game] = _seen.get(game, 0) + 1
            event = _held.get(game)
        if event:
            event.wait(HOLD_LIMIT)
        status, pieces = NOTICES[game]
        self._send(status, pieces)

    def _send(self, status: int, pieces: list[bytes]) -> None:
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Connection", "close")
        if len(pieces) == 1:
            self.send_header("Content-Length", str(len(pieces[0])))
            self.end_headers()
            self.wfile.write(pieces[0])
        else:
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for piece in pieces:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
                time.sleep(PIECE_GAP)
            self.wfile.write(b"0\r\n\r\n")
        self.wfile.flush()
        self.close_connection = True


class NoticeServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    # Every test polls the control paths on connections of their own while
    # many run at once; the default backlog of 5 overflows under load, and a
    # dropped connection attempt is retried by the client only seconds later.
    request_queue_size = 128

    def __init__(self, *args, **kwargs) -> None:
        super().__init__(*args, **kwargs)
        self.last_request = time.monotonic()

    def process_request(self, request, client_address) -> None:
        self.last_request = time.monotonic()
        super().process_request(request, client_address)


def expire_when_unused(server: NoticeServer) -> None:
    """Ends the server MAX_LIFE after its last request: one in use never
    expires in the middle of a run, one left behind ends on its own."""
    while time.monotonic() - server.last_request < peerdaemon.MAX_LIFE:
        time.sleep(1.0)
    server.shutdown()


def serve(state_file: str) -> int:
    server = NoticeServer((peerdaemon.HOST, 0), NoticeHandler)
    port = server.server_address[1]
    peerdaemon.write_state(state_file, port)
    peerdaemon.log(f"serving on {peerdaemon.HOST} {port}, pid {os.getpid()}")
    threading.Thread(target=expire_when_unused, args=(server,), daemon=True).start()
    try:
        server.serve_forever(poll_interval=peerdaemon.POLL)
    finally:
        server.server_close()
        peerdaemon.remove_state(state_file, port)
    peerdaemon.log("stopped")
    return 0


def stop(state_file: str) -> int:
    with peerdaemon.state_lock(state_file):
        addr = peerdaemon.read_state(state_file)
        if addr is not None:
            try:
                urllib.request.urlopen(f"http://{addr[0]}:{addr[1]}/shutdown", timeout=2).read()
            except OSError:
                pass
            deadline = time.monotonic() + peerdaemon.STOP_WAIT
            while peerdaemon.answers(addr) and time.monotonic() < deadline:
                time.sleep(0.05)
        peerdaemon.remove_state(state_file)
    return 0


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description="the notice web server on loopback")
    sub = parser.add_subparsers(dest="command", required=True)
    for command in ("start", "stop", "serve"):
        cmd = sub.add_parser(command)
        cmd.add_argument("--state-file", required=True)
        if command == "start":
            cmd.add_argument("--log")
    args = parser.parse_args(argv)
    state_file = os.path.abspath(args.state_file)
    if args.command == "start":
        with peerdaemon.state_lock(state_file):
            addr = peerdaemon.read_state(state_file)
            if addr is not None and peerdaemon.answers(addr):
                return 0
            peerdaemon.remove_state(state_file)
            return peerdaemon.spawn(__file__, "noticepeer", "server", state_file, args.log)
    if args.command == "stop":
        return stop(state_file)
    return serve(state_file)


if __name__ == "__main__":
    sys.exit(main())
