#!/usr/bin/python3
"""Loopback proxy that answers as the test tells it, for what the real
proxy daemons (tools/proxies) never do: odd replies, replies in pieces,
tunnel bytes glued to the reply, closing halfway, and SOCKS BIND with
either of its two replies scripted.

Everything listens on 127.0.0.1 only. Run with /usr/bin/python3.

Process
-------
    scriptproxy.py start --state-file FILE [--log LOG]
        Starts the proxy in the background (own session, output to LOG or
        nowhere) and returns once FILE holds "127.0.0.1 PORT\\n", the
        control port. Does nothing if the proxy named in FILE still
        answers. Exit 0 when a proxy is running, 1 if it failed to start.
    scriptproxy.py stop --state-file FILE
        Sends "shutdown" to that proxy, waits until its control port is
        gone (at most 5 s) and removes FILE. Exit 0, also with nothing to stop.
    scriptproxy.py serve --state-file FILE
        The proxy in the foreground (what start runs).

The proxy ends on "shutdown", on SIGTERM or SIGINT, and 30 minutes after
its last control connection began.

Control connection
------------------
Every connection to the control port is one session of its own with its
own proxy listener; sessions share nothing. Lines end in "\\n" (a "\\r"
before it is dropped), fields are separated by single spaces, blank lines
are ignored. Bytes are lowercase hex, "-" for none.

Commands (test -> proxy) and their answer:

    listen                                   -> port N
        Opens a proxy listener on a free port; it accepts one client
        connection and closes. A session can listen again once that
        connection has ended.
    script KIND [OPTIONS]                    -> ok
        How the proxy answers its client, once per listen, before or after
        the client connects (the proxy reads nothing from the client until
        it has its script, and closes it if none comes within 30 s).
        KIND is what the client is expected to send:
          socks4  one request: 8 bytes, a NUL-terminated user id and, when
                  the address is 0.0.0.x with x != 0 (SOCKS4A), a
                  NUL-terminated host name.
          socks5  the method greeting (2 + n bytes); the username/password
                  login (RFC 1929) when the method reply selects 02; the
                  request (IPv4, domain or IPv6 address).
        A socks4 or socks5 request with command 2 is a BIND: the proxy
        opens a real listener on a free loopback port ("bound PORT"),
        writes the first reply, waits for one connection to that listener
        (30 s at most; bytes the client sends meanwhile are kept for it),
        reports it ("incoming HOST:PORT"), writes the second reply and
        then relays bytes both ways between the client and that
        connection, a real tunnel, until either side ends. reply= and
        connect= play no part in a BIND.
          http    one request up to the blank line (CRLFCRLF), 16 KiB at
                  most.
        OPTIONS, each NAME=VALUE or a single word:
          reply=HEX     the final reply. Defaults: socks4 005a000000000000,
                        socks5 05000001000000000000, http "HTTP/1.1 200
                        Connection established" and a blank line.
          first=HEX     BIND: the first reply instead of the default, a
                        granting one that names 127.0.0.1 and the
                        listener's port.
          anyaddr       BIND: the default first reply names address
                        0.0.0.0 (SOCKS4: "the proxy's own address").
          second=HEX    BIND: the second reply instead of the default, a
                        granting one that names the incoming connection's
                        address and port.
          method=HEX    socks5: the method selection reply (default 0500).
          auth=HEX      socks5: the login status reply (default 0100).
          connect=HOST:PORT
                        a loopback target (127.0.0.0/8, localhost, ::1): it
                        is connected before the final reply goes out, and
                        after that reply bytes are relayed both ways, a
                        real tunnel, until either side ends. If the target
                        cannot be reached: "error ...", and the client is
                        closed without a reply.
          after=HEX     bytes written right behind the final reply (BIND:
                        the second reply) in the same send (tunnel bytes
                        arriving with the end of the negotiation).
          dribble       every reply one byte per send, about 2 ms apart
                        (TCP_NODELAY is always on).
          closeafter=N  write only the first N bytes of all that the proxy
                        writes in order (socks5: method, auth and final
                        reply; BIND: both replies; after= included), then
                        close. 0 closes once the first request is in.
          delay=MS      wait MS milliseconds before each reply.
        A reply that refuses ends the connection right after it is written,
        as the real proxies do: a socks5 method reply other than xx00/xx02,
        a login status other than xx00, a final (or BIND) reply whose
        second byte is not 5a (socks4) or 00 (socks5), an http reply whose
        status is not 2xx, and any reply shorter than 2 bytes.
    send HEX                                 -> ok
        Writes the bytes to the client (waits up to 10 s for it to
        connect); mainly for the tunnel without connect=.
    close                                    -> ok
        Ends the client connection with a clean FIN; "closed" follows once
        the client has gone quiet (at most about 2 s later).
    shutdown                                 -> ok
        Stops the whole proxy, all sessions.

    "ok" comes once the command has been carried out; a command that
    cannot be answers "fail TEXT" instead.

Events (proxy -> test), as they happen, between the answers:

    connected        the client connection was accepted
    request HEX      one whole request message from the client, exactly
                     the bytes it sent (socks5: one event each for the
                     greeting, the login and the request)
    data HEX         bytes from the client after a granting final reply,
                     when there is no connect=
    bound PORT       BIND: the proxy listens on 127.0.0.1 PORT
    incoming H:P     BIND: the listener took a connection from H:P
    error TEXT       the client ended in the middle of a request ("error
                     short request HEX", with what had come), a request
                     too long, a target that cannot be reached...
    closed           the client connection ended
"""

from __future__ import annotations

import contextlib
import ipaddress
import os
import select
import socket
import sys
import threading
import time
from typing import Callable

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peerdaemon as pd  # noqa: E402
from peerdaemon import (CLOSE_DRAIN, POLL, RECV_SIZE, SEND_TIMEOUT,  # noqa: E402
                        CommandError, hex_out, need_args, parse_hex)

SCRIPT_WAIT = 30.0      # a connected client waits this long for its script
READ_WAIT = 30.0        # one request may take this long to come in
TARGET_WAIT = 5.0
HTTP_MAX = 16 * 1024
FIELD_MAX = 1024        # a SOCKS4 user id or host name

KINDS = ("socks4", "socks5", "http")
DEFAULT_REPLY = {
    "socks4": bytes.fromhex("005a000000000000"),
    "socks5": bytes.fromhex("05000001000000000000"),
    "http": b"HTTP/1.1 200 Connection established\r\n\r\n",
}
HEX_OPTIONS = {"reply", "method", "auth", "after", "first", "second"}
NUMBER_OPTIONS = {"closeafter", "delay"}
FLAG_OPTIONS = {"dribble", "anyaddr"}
BIND_OPTIONS = ("first=", "second=", "anyaddr")
COMMAND_BIND = 2


class ClientGone(Exception):
    """The client connection ended, or the proxy closed it."""


def bind_reply(kind: str, host: str, port: int) -> bytes:
    """A granting BIND reply that names host and port."""
    address, port_bytes = socket.inet_aton(host), port.to_bytes(2, "big")
    if kind == "socks4":
        return b"\x00\x5a" + port_bytes + address
    return b"\x05\x00\x00\x01" + address + port_bytes


def parse_target(text: str) -> tuple[str, int]:
    host, sep, port_text = text.rpartition(":")
    host = host.strip("[]")
    if not sep or not port_text.isdigit() or not 0 < int(port_text) < 65536:
        raise CommandError(f"connect= needs HOST:PORT, got {text!r}")
    if host != "localhost":
        try:
            loopback = ipaddress.ip_address(host).is_loopback
        except ValueError:
            loopback = False
        if not loopback:
            raise CommandError(f"connect= only goes to loopback, not {host!r}")
    return host, int(port_text)


class Script:
    """What the proxy answers on one client connection."""

    def __init__(self, kind: str, tokens: list[str]) -> None:
        if kind not in KINDS:
            raise CommandError(f"kind must be one of {', '.join(KINDS)}")
        self.kind = kind
        self.reply = DEFAULT_REPLY[kind]
        self.method = bytes.fromhex("0500")
        self.auth = bytes.fromhex("0100")
        self.after = b""
        self.target: tuple[str, int] | None = None
        self.dribble = False
        self.first: bytes | None = None
        self.second: bytes | None = None
        self.anyaddr = False
        self.closeafter: int | None = None
        self.delay = 0
        for token in tokens:
            name, eq, value = token.partition("=")
            if eq and name in HEX_OPTIONS:
                setattr(self, name, parse_hex(value))
            elif eq and name in NUMBER_OPTIONS and value.isdigit():
                setattr(self, name, int(value))
            elif eq and name == "connect":
                self.target = parse_target(value)
            elif not eq and name in FLAG_OPTIONS:
                setattr(self, name, True)
            else:
                raise CommandError(f"unknown or bad option {token!r}")
        if kind != "socks5" and any(t.startswith(("method=", "auth=")) for t in tokens):
            raise CommandError("method= and auth= are for socks5 only")
        if kind == "http" and any(t.startswith(BIND_OPTIONS) for t in tokens):
            raise CommandError("first=, second= and anyaddr are for socks4 and socks5 only")

    def grants(self, reply: bytes | None = None) -> bool:
        if reply is None:
            reply = self.reply
        if len(reply) < 2:
            return False
        if self.kind == "socks4":
            return reply[1] == 0x5A
        if self.kind == "socks5":
            return reply[1] == 0x00
        fields = reply.split(b"\r\n", 1)[0].split(b" ")
        return len(fields) > 1 and fields[0].startswith(b"HTTP/") and fields[1][:1] == b"2"


# --- one client connection ---------------------------------------------------

class ProxyLink(pd.PeerLink):
    """A proxy listener, the one client connection it accepts and the thread
    that negotiates on it. Only that thread closes the client socket."""

    WHAT = "client connection"

    def __init__(self, emit: Callable[[str], None], stop: threading.Event) -> None:
        self._scripted = threading.Event()
        self._buf = bytearray()
        self._written = 0
        self.script: Script | None = None
        super().__init__(emit, stop)

    def set_script(self, script: Script) -> None:
        if self.script is not None:
            raise CommandError("already scripted")
        self.script = script
        self._scripted.set()

    def _send_fin(self) -> None:
        with contextlib.suppress(OSError):
            super()._send_fin()

    def _talk(self) -> None:
        with contextlib.suppress(ClientGone):
            if self._wait_script():
                self._serve(self.script)

    def _wait_script(self) -> bool:
        deadline = time.monotonic() + SCRIPT_WAIT
        while not self._scripted.wait(POLL):
            if self._quit() or time.monotonic() > deadline:
                if not self._quit():
                    self._emit("error no script came")
                return False
        return True

    # Reading the requests.

    def _fill(self, deadline: float) -> None:
        """At least one more byte into _buf, or ClientGone."""
        sock = self._sock
        while not self._quit():
            if time.monotonic() > deadline:
                self._emit(f"error request timed out, short request {hex_out(bytes(self._buf))}")
                raise ClientGone
            if select.select([sock], [], [], POLL)[0]:
                data = sock.recv(RECV_SIZE)
                if not data:
                    break
                self._buf += data
                return
        if self._buf and not self._quit():
            self._emit(f"error short request {hex_out(bytes(self._buf))}")
        raise ClientGone

    def _need(self, count: int, deadline: float) -> None:
        while len(self._buf) < count:
            self._fill(deadline)

    def _need_nul(self, start: int, deadline: float) -> int:
        """Index just past the NUL that ends the field starting at start."""
        while (end := self._buf.find(b"\0", start)) < 0:
            if len(self._buf) - start > FIELD_MAX:
                self._emit(f"error field longer than {FIELD_MAX} bytes")
                raise ClientGone
            self._fill(deadline)
        return end + 1

    def _take(self, count: int) -> bytes:
        message = bytes(self._buf[:count])
        del self._buf[:count]
        self._emit(f"request {hex_out(message)}")
        return message

    def _read_socks4(self) -> bytes:
        deadline = time.monotonic() + READ_WAIT
        self._need(8, deadline)
        end = self._need_nul(8, deadline)
        if self._buf[4:7] == b"\0\0\0" and self._buf[7] != 0:
            end = self._need_nul(end, deadline)
        return self._take(end)

    def _read_socks5_greeting(self) -> bytes:
        deadline = time.monotonic() + READ_WAIT
        self._need(2, deadline)
        self._need(2 + self._buf[1], deadline)
        return self._take(2 + self._buf[1])

    def _read_socks5_login(self) -> bytes:
        deadline = time.monotonic() + READ_WAIT
        self._need(2, deadline)
        user_end = 2 + self._buf[1]
        self._need(user_end + 1, deadline)
        end = user_end + 1 + self._buf[user_end]
        self._need(end, deadline)
        return self._take(end)

    def _read_socks5_request(self) -> bytes:
        deadline = time.monotonic() + READ_WAIT
        self._need(5, deadline)
        atyp = self._buf[3]
        if atyp == 1:
            end = 4 + 4 + 2
        elif atyp == 4:
            end = 4 + 16 + 2
        elif atyp == 3:
            end = 4 + 1 + self._buf[4] + 2
        else:
            self._emit(f"error address type {atyp}, short request {hex_out(bytes(self._buf))}")
            raise ClientGone
        self._need(end, deadline)
        return self._take(end)

    def _read_http(self) -> bytes:
        deadline = time.monotonic() + READ_WAIT
        while (end := self._buf.find(b"\r\n\r\n")) < 0:
            if len(self._buf) >= HTTP_MAX:
                self._emit(f"error request longer than {HTTP_MAX} bytes")
                raise ClientGone
            self._fill(deadline)
        if end + 4 > HTTP_MAX:
            self._emit(f"error request longer than {HTTP_MAX} bytes")
            raise ClientGone
        return self._take(end + 4)

    # Writing the replies.

    def _reply(self, script: Script, data: bytes, refused: bool = False) -> None:
        """One reply as scripted; ends the connection where the script or a
        refusal says so."""
        if script.delay:
            if self._stop.wait(script.delay / 1000) or self._abort.is_set():
                raise ClientGone
        cut = script.closeafter is not None and self._written + len(data) >= script.closeafter
        if cut:
            data = data[:max(0, script.closeafter - self._written)]
        self._written += len(data)
        with self._lock:
            if not self._open:
                raise ClientGone
            if data:
                self._put(data, script.dribble)
        if cut or refused:
            self._begin_close()
            self._drain()
            raise ClientGone

    def _serve(self, script: Script) -> None:
        if script.closeafter == 0:
            # Closes right after the first request.
            {"socks4": self._read_socks4, "socks5": self._read_socks5_greeting,
             "http": self._read_http}[script.kind]()
            self._reply(script, b"")
        if script.kind == "socks4":
            request = self._read_socks4()
        elif script.kind == "http":
            request = self._read_http()
        else:
            self._read_socks5_greeting()
            chosen = script.method[1] if len(script.method) >= 2 else None
            self._reply(script, script.method, refused=chosen not in (0x00, 0x02))
            if chosen == 0x02:
                self._read_socks5_login()
                ok = len(script.auth) >= 2 and script.auth[1] == 0
                self._reply(script, script.auth, refused=not ok)
            request = self._read_socks5_request()
        if script.kind != "http" and request[1] == COMMAND_BIND:
            self._serve_bind(script)
            return
        target = self._open_target(script.target) if script.target else None
        try:
            self._reply(script, script.reply + script.after, refused=not script.grants())
            if target is not None:
                self._relay(target)
            else:
                self._report_data()
        finally:
            if target is not None:
                target.close()

    def _serve_bind(self, script: Script) -> None:
        listener = socket.create_server((pd.HOST, 0))
        try:
            port = listener.getsockname()[1]
            self._emit(f"bound {port}")
            first = script.first
            if first is None:
                first = bind_reply(script.kind, "0.0.0.0" if script.anyaddr else pd.HOST, port)
            self._reply(script, first, refused=not script.grants(first))
            incoming, (host, peer_port) = self._await_incoming(listener)
        finally:
            listener.close()
        try:
            incoming.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            incoming.settimeout(SEND_TIMEOUT)
            self._emit(f"incoming {host}:{peer_port}")
            second = script.second if script.second is not None else bind_reply(script.kind, host, peer_port)
            self._reply(script, second + script.after, refused=not script.grants(second))
            self._relay(incoming)
        finally:
            incoming.close()

    def _await_incoming(self, listener: socket.socket) -> tuple[socket.socket, tuple[str, int]]:
        """The one connection to the BIND listener; what the client sends
        meanwhile is kept for it."""
        client = self._sock
        deadline = time.monotonic() + SCRIPT_WAIT
        while not self._quit() and self._open:
            if time.monotonic() > deadline:
                self._emit("error no incoming connection came")
                break
            for sock in select.select([listener, client], [], [], POLL)[0]:
                if sock is listener:
                    return listener.accept()
                data = client.recv(RECV_SIZE)
                if not data:
                    raise ClientGone
                self._buf += data
        self._begin_close()
        self._drain()
        raise ClientGone

    def _open_target(self, addr: tuple[str, int]) -> socket.socket:
        try:
            target = socket.create_connection(addr, timeout=TARGET_WAIT)
        except OSError as e:
            self._emit(f"error connect {addr[0]}:{addr[1]} failed: {e}")
            raise ClientGone from None
        target.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        target.settimeout(SEND_TIMEOUT)
        return target

    def _relay(self, target: socket.socket) -> None:
        client = self._sock
        if self._buf:                       # the client's first tunnel bytes
            target.sendall(bytes(self._buf))
            self._buf.clear()
        ends = {client: target, target: client}
        while ends and not self._quit() and self._open:
            for sock in select.select(list(ends), [], [], POLL)[0]:
                try:
                    data = sock.recv(RECV_SIZE)
                except OSError:
                    return
                peer = ends[sock]
                if data:
                    try:
                        if peer is client:
                            with self._lock:
                                client.sendall(data)
                        else:
                            peer.sendall(data)
                    except OSError:
                        return
                    continue
                del ends[sock]
                with contextlib.suppress(OSError):
                    if peer is client:
                        with self._lock:
                            client.shutdown(socket.SHUT_WR)
                    else:
                        peer.shutdown(socket.SHUT_WR)
        if not self._open:                  # "close" from the test
            self._drain()

    def _report_data(self) -> None:
        if self._buf:
            self._emit(f"data {hex_out(bytes(self._buf))}")
            self._buf.clear()
        sock = self._sock
        while not self._quit():
            if self._closing_since is not None:
                self._drain()
                return
            if not select.select([sock], [], [], POLL)[0]:
                continue
            data = sock.recv(RECV_SIZE)
            if not data:
                return
            self._emit(f"data {hex_out(data)}")

    def _drain(self) -> None:
        """After our FIN: read (and drop) until the client closes, 2 s at most."""
        sock = self._sock
        deadline = time.monotonic() + CLOSE_DRAIN
        while not self._quit() and time.monotonic() < deadline:
            if select.select([sock], [], [], POLL)[0]:
                try:
                    if not sock.recv(RECV_SIZE):
                        return
                except OSError:
                    return


# --- one control connection --------------------------------------------------

class Session(pd.LineSession):
    """One control connection: reads commands, answers, passes events on."""

    LINE_MAX = 1 << 20
    NO_LINK = "no proxy listener (listen first)"

    def __init__(self, sock: socket.socket, stop: threading.Event) -> None:
        super().__init__(sock, stop)
        self._commands.update({
            "listen": self._listen, "script": self._script, "send": self._send,
        })

    # Commands (close and shutdown come from LineSession).

    def _listen(self, args: list[str]) -> None:
        if args:
            raise CommandError("usage: listen")
        self._start_link(lambda: ProxyLink(self.emit, self._stop))

    def _script(self, args: list[str]) -> str:
        need_args(args, 1, "script socks4|socks5|http [OPTIONS]")
        link = self._linked()
        link.set_script(Script(args[0], args[1:]))
        return "ok"

    def _send(self, args: list[str]) -> str:
        if len(args) != 1:
            raise CommandError("usage: send HEX")
        self._linked().send(parse_hex(args[0]))
        return "ok"


# --- the proxy process -------------------------------------------------------

def main(argv: list[str] | None = None) -> int:
    return pd.main(argv, script=__file__, name="scriptproxy", noun="proxy",
                   description="Scripted loopback proxy for tests.", session=Session)


if __name__ == "__main__":
    sys.exit(main())
