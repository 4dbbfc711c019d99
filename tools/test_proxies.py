#!/usr/bin/python3
"""Self-tests for the proxy test peers: Debian's proxy daemons as
tools/proxies/proxies.py runs them, and scriptproxy.py. This file plays the
proxy client; a small echo server is the target behind the tunnels.

Run from the repository root:  /usr/bin/python3 -m unittest tools.test_proxies
"""

import base64
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PROXIES = os.path.join(HERE, "proxies", "proxies.py")
SCRIPTPROXY = os.path.join(HERE, "scriptproxy.py")
sys.path.insert(0, os.path.join(HERE, "proxies"))
import proxies  # noqa: E402

LOCAL = "127.0.0.1"
TIMEOUT = 5.0
PAYLOAD = bytes(range(256)) * 4


def run_tool(script: str, *args: str) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, script, *args], timeout=60,
                          capture_output=True, text=True)


def read_env(state_dir: str) -> dict[str, str]:
    with open(os.path.join(state_dir, "proxies.env"), encoding="ascii") as f:
        return dict(line.strip().split("=", 1) for line in f if "=" in line)


def read_pids(state_dir: str) -> dict[str, int]:
    with open(os.path.join(state_dir, "pids"), encoding="ascii") as f:
        return {name: int(pid) for name, pid in (line.split() for line in f)}


def daemons_left(pids: list[int]) -> list[int]:
    """Daemon processes (leaders or their children) still in these sessions."""
    return proxies.session_members(set(pids))


class EchoServer:
    """Loopback target: sends back whatever comes in, until the peer closes."""

    def __init__(self) -> None:
        self.listener = socket.create_server((LOCAL, 0))
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]
        self._stop = threading.Event()
        threading.Thread(target=self._accept, daemon=True).start()

    def close(self) -> None:
        self._stop.set()
        self.listener.close()

    def _accept(self) -> None:
        while not self._stop.is_set():
            try:
                sock, _ = self.listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            threading.Thread(target=self._echo, args=(sock,), daemon=True).start()

    def _echo(self, sock: socket.socket) -> None:
        sock.settimeout(30)
        with sock:
            try:
                while data := sock.recv(65536):
                    sock.sendall(data)
            except OSError:
                pass


def connect(port: int) -> socket.socket:
    return socket.create_connection((LOCAL, port), timeout=TIMEOUT)


def exact(sock: socket.socket, n: int) -> bytes:
    buf = b""
    while len(buf) < n:
        data = sock.recv(n - len(buf))
        if not data:
            raise EOFError(f"EOF after {len(buf)} of {n} bytes: {buf.hex()}")
        buf += data
    return buf


def at_eof(sock: socket.socket) -> bool:
    try:
        return sock.recv(1) == b""
    except ConnectionResetError:
        return True


def http_head(sock: socket.socket) -> bytes:
    buf = b""
    while b"\r\n\r\n" not in buf:
        data = sock.recv(1)
        if not data:
            break
        buf += data
    return buf


def socks4_request(port: int, user: bytes = b"ruvo", host: bytes | None = None) -> bytes:
    if host is None:
        return struct.pack(">BBH4s", 4, 1, port, socket.inet_aton(LOCAL)) + user + b"\0"
    return struct.pack(">BBH4s", 4, 1, port, bytes([0, 0, 0, 1])) + user + b"\0" + host + b"\0"


def socks4_bind(port: int, host: str = LOCAL) -> bytes:
    return struct.pack(">BBH4s", 4, 2, port, socket.inet_aton(host)) + b"ruvo\0"


def socks5_bind(port: int, host: str = LOCAL) -> bytes:
    return b"\x05\x02\x00\x01" + socket.inet_aton(host) + struct.pack(">H", port)


def bound_address(reply: bytes, socks4: bool) -> tuple[str, int]:
    if socks4:
        return socket.inet_ntoa(reply[4:8]), struct.unpack(">H", reply[2:4])[0]
    return socket.inet_ntoa(reply[4:8]), struct.unpack(">H", reply[8:10])[0]


def socks5_request(port: int, domain: bytes | None = None) -> bytes:
    if domain is None:
        return b"\x05\x01\x00\x01" + socket.inet_aton(LOCAL) + struct.pack(">H", port)
    return b"\x05\x01\x00\x03" + bytes([len(domain)]) + domain + struct.pack(">H", port)


def login(user: str, password: str) -> bytes:
    u, p = user.encode(), password.encode()
    return bytes([1, len(u)]) + u + bytes([len(p)]) + p


def socks5_reply(sock: socket.socket) -> bytes:
    head = exact(sock, 5)
    rest = {1: 4 + 2 - 1, 4: 16 + 2 - 1, 3: head[4] + 2}.get(head[3], 0)
    return head + exact(sock, rest)


def basic(user: str, password: str) -> str:
    token = base64.b64encode(f"{user}:{password}".encode()).decode()
    return f"Proxy-Authorization: Basic {token}\r\n"


def http_connect(port: int, target: int, auth: str = "") -> tuple[socket.socket, bytes]:
    sock = connect(port)
    sock.sendall(f"CONNECT {LOCAL}:{target} HTTP/1.1\r\nHost: {LOCAL}:{target}\r\n"
                 f"{auth}\r\n".encode())
    return sock, http_head(sock)


def assert_echoes(test: unittest.TestCase, sock: socket.socket) -> None:
    with sock:
        sock.sendall(PAYLOAD)
        test.assertEqual(exact(sock, len(PAYLOAD)), PAYLOAD)


def missing_daemons() -> str:
    problems = proxies.missing_requirements()
    return "; ".join(problems) + " (run scripts/setup.sh)" if problems else ""


@unittest.skipIf(missing_daemons(), f"proxy daemons unavailable: {missing_daemons()}")
class RealProxyTests(unittest.TestCase):
    """Each daemon as proxies.py starts it, against the echo server."""

    @classmethod
    def setUpClass(cls) -> None:
        cls.tmp = tempfile.TemporaryDirectory()
        result = run_tool(PROXIES, "start", "--state-dir", cls.tmp.name)
        if result.returncode != 0:
            run_tool(PROXIES, "stop", "--state-dir", cls.tmp.name)
            cls.tmp.cleanup()
            raise AssertionError(f"proxies.py start failed: {result.stderr}")
        cls.env = read_env(cls.tmp.name)
        cls.user, cls.password = cls.env["PROXY_USER"], cls.env["PROXY_PASSWORD"]
        cls.echo = EchoServer()

    @classmethod
    def tearDownClass(cls) -> None:
        cls.echo.close()
        run_tool(PROXIES, "stop", "--state-dir", cls.tmp.name)
        cls.tmp.cleanup()

    def port(self, name: str) -> int:
        return int(self.env[name])

    def socks5(self, name: str, credentials: tuple[str, str] | None,
               domain: bytes | None = None) -> socket.socket:
        """A granted SOCKS5 tunnel to the echo server."""
        sock = connect(self.port(name))
        if credentials is None:
            sock.sendall(b"\x05\x01\x00")
            self.assertEqual(exact(sock, 2), b"\x05\x00")
        else:
            sock.sendall(b"\x05\x02\x00\x02")
            self.assertEqual(exact(sock, 2), b"\x05\x02")
            sock.sendall(login(*credentials))
            self.assertEqual(exact(sock, 2), b"\x01\x00")
        sock.sendall(socks5_request(self.echo.port, domain))
        self.assertEqual(socks5_reply(sock)[:2], b"\x05\x00")
        return sock

    def test_dante_bind_both_versions(self) -> None:
        for version, peer in ((4, LOCAL), (4, "0.0.0.0"), (5, LOCAL), (5, "0.0.0.0")):
            with self.subTest(version=version, peer=peer), connect(self.port("DANTE_PORT")) as sock:
                if version == 4:
                    sock.sendall(socks4_bind(0, peer))
                    first = exact(sock, 8)
                    self.assertEqual(first[:2], b"\x00\x5a")
                else:
                    sock.sendall(b"\x05\x01\x00")
                    self.assertEqual(exact(sock, 2), b"\x05\x00")
                    sock.sendall(socks5_bind(0, peer))
                    first = socks5_reply(sock)
                    self.assertEqual(first[:4], b"\x05\x00\x00\x01")
                address = bound_address(first, version == 4)
                self.assertEqual(address[0], LOCAL)
                with socket.create_connection(address, timeout=TIMEOUT) as peer_sock:
                    second = exact(sock, 8) if version == 4 else socks5_reply(sock)
                    self.assertEqual(second[1], 0x5A if version == 4 else 0)
                    self.assertEqual(bound_address(second, version == 4), peer_sock.getsockname())
                    peer_sock.sendall(b"to client")
                    self.assertEqual(exact(sock, 9), b"to client")
                    sock.sendall(b"to peer")
                    self.assertEqual(exact(peer_sock, 7), b"to peer")

    def test_dante_refuses_an_incoming_connection_from_another_peer(self) -> None:
        """A BIND names the host whose connection is expected; a connection
        from elsewhere gets a refusing second reply."""
        for version in (4, 5):
            with self.subTest(version=version), connect(self.port("DANTE_PORT")) as sock:
                if version == 4:
                    sock.sendall(socks4_bind(0, "10.1.2.3"))
                    first = exact(sock, 8)
                else:
                    sock.sendall(b"\x05\x01\x00")
                    self.assertEqual(exact(sock, 2), b"\x05\x00")
                    sock.sendall(socks5_bind(0, "10.1.2.3"))
                    first = socks5_reply(sock)
                with socket.create_connection(bound_address(first, version == 4), timeout=TIMEOUT):
                    second = exact(sock, 8) if version == 4 else socks5_reply(sock)
                    self.assertNotEqual(second[1], 0x5A if version == 4 else 0)

    def bad_login(self, name: str) -> bytes:
        """The status a wrong password gets; the proxy then closes."""
        with connect(self.port(name)) as sock:
            sock.sendall(b"\x05\x01\x02")
            self.assertEqual(exact(sock, 2), b"\x05\x02")
            sock.sendall(login(self.user, "wrong"))
            status = exact(sock, 2)
            self.assertTrue(at_eof(sock))
            return status

    def test_dante_socks4(self) -> None:
        sock = connect(self.port("DANTE_PORT"))
        sock.sendall(socks4_request(self.echo.port))
        self.assertEqual(exact(sock, 8)[:2], b"\x00\x5a")
        assert_echoes(self, sock)

    def test_dante_socks5_without_login(self) -> None:
        assert_echoes(self, self.socks5("DANTE_PORT", None))
        assert_echoes(self, self.socks5("DANTE_PORT", None, domain=b"localhost"))

    def test_dante_socks5_login(self) -> None:
        assert_echoes(self, self.socks5("DANTE_AUTH_PORT", (self.user, self.password)))
        self.assertEqual(self.bad_login("DANTE_AUTH_PORT"), b"\x01\x01")
        with connect(self.port("DANTE_AUTH_PORT")) as sock:    # no login offered
            sock.sendall(b"\x05\x01\x00")
            self.assertEqual(exact(sock, 2), b"\x05\xff")
        with connect(self.port("DANTE_AUTH_PORT")) as sock:    # SOCKS4 has no login
            sock.sendall(socks4_request(self.echo.port))
            self.assertEqual(exact(sock, 8)[:2], b"\x00\x5b")

    def test_microsocks_login(self) -> None:
        assert_echoes(self, self.socks5("MICROSOCKS_PORT", (self.user, self.password),
                                        domain=b"localhost"))
        self.assertEqual(self.bad_login("MICROSOCKS_PORT"), b"\x01\x02")

    def test_tinyproxy_basic_auth(self) -> None:
        port = self.port("TINYPROXY_AUTH_PORT")
        sock, head = http_connect(port, self.echo.port, basic(self.user, self.password))
        self.assertTrue(head.startswith(b"HTTP/1.0 200 "), head)
        assert_echoes(self, sock)
        # No login: 407 and a Basic challenge; a wrong one: 401 (sic).
        sock, head = http_connect(port, self.echo.port)
        with sock:
            self.assertTrue(head.startswith(b"HTTP/1.0 407 "), head)
            self.assertIn(b"Proxy-Authenticate: Basic", head)
        sock, head = http_connect(port, self.echo.port, basic(self.user, "wrong"))
        with sock:
            self.assertTrue(head.startswith(b"HTTP/1.0 401 "), head)

    def test_tinyproxy_without_login(self) -> None:
        sock, head = http_connect(self.port("TINYPROXY_PORT"), self.echo.port)
        self.assertTrue(head.startswith(b"HTTP/1.0 200 "), head)
        assert_echoes(self, sock)


@unittest.skipIf(missing_daemons(), f"proxy daemons unavailable: {missing_daemons()}")
class ProxyLifeTests(unittest.TestCase):
    def test_start_again_and_stop(self) -> None:
        with tempfile.TemporaryDirectory() as tmp:
            started = time.monotonic()
            self.assertEqual(run_tool(PROXIES, "start", "--state-dir", tmp).returncode, 0)
            self.assertLess(time.monotonic() - started, 10)
            pids, env = read_pids(tmp), read_env(tmp)
            self.assertEqual(run_tool(PROXIES, "start", "--state-dir", tmp).returncode, 0)
            self.assertEqual((read_pids(tmp), read_env(tmp)), (pids, env))
            self.assertTrue(daemons_left(list(pids.values())))
            self.assertEqual(run_tool(PROXIES, "stop", "--state-dir", tmp).returncode, 0)
            self.assertEqual(daemons_left(list(pids.values())), [])
            for key in ("DANTE_PORT", "MICROSOCKS_PORT", "TINYPROXY_AUTH_PORT"):
                self.assertFalse(proxies.answers(int(env[key])), key)
            self.assertFalse(os.path.exists(os.path.join(tmp, "pids")))
            self.assertEqual(run_tool(PROXIES, "stop", "--state-dir", tmp).returncode, 0)


class Control:
    """The test's side of a scriptproxy control connection."""

    def __init__(self, addr: tuple[str, int]) -> None:
        self.sock = socket.create_connection(addr, timeout=TIMEOUT)
        self._buf = b""
        self._lines: list[str] = []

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

    def wait(self, *prefixes: str) -> str:
        """The first line starting with one of the prefixes; others are kept."""
        for i, line in enumerate(self._lines):
            if line.startswith(prefixes):
                return self._lines.pop(i)
        while True:
            line = self._read_line()
            if line.startswith(prefixes):
                return line
            self._lines.append(line)

    def cmd(self, line: str) -> str:
        self.sock.sendall(line.encode() + b"\n")
        return self.wait("ok", "fail", "port")

    def requests(self, count: int) -> list[bytes]:
        return [bytes.fromhex(self.wait("request ").split()[1]) for _ in range(count)]


class ScriptProxyTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls) -> None:
        cls.tmp = tempfile.TemporaryDirectory()
        state = os.path.join(cls.tmp.name, "state")
        result = run_tool(SCRIPTPROXY, "start", "--state-file", state,
                          "--log", os.path.join(cls.tmp.name, "log"))
        assert result.returncode == 0, result.stderr
        with open(state, encoding="ascii") as f:
            host, port = f.read().split()
        cls.addr = (host, int(port))
        cls.echo = EchoServer()

    @classmethod
    def tearDownClass(cls) -> None:
        cls.echo.close()
        run_tool(SCRIPTPROXY, "stop", "--state-file", os.path.join(cls.tmp.name, "state"))
        cls.tmp.cleanup()

    def setUp(self) -> None:
        self.control = Control(self.addr)
        self.addCleanup(self.control.close)
        answer = self.control.cmd("listen")
        self.assertTrue(answer.startswith("port "), answer)
        self.port = int(answer.split()[1])

    def client(self) -> socket.socket:
        sock = connect(self.port)
        self.addCleanup(sock.close)
        self.assertEqual(self.control.wait("connected"), "connected")
        return sock

    def test_socks4a_request_before_script_and_refusal(self) -> None:
        sock = self.client()
        request = socks4_request(1080, b"id", b"game.example")
        sock.sendall(request)
        self.assertEqual(self.control.cmd("script socks4 reply=005b000000000000"), "ok")
        self.assertEqual(self.control.requests(1), [request])
        self.assertEqual(exact(sock, 8), bytes.fromhex("005b000000000000"))
        self.assertTrue(at_eof(sock))
        sock.close()
        self.assertEqual(self.control.wait("closed"), "closed")

    def test_socks5_login_dribbled(self) -> None:
        self.assertEqual(self.control.cmd("script socks5 method=0502 auth=0100 dribble"), "ok")
        sock = self.client()
        messages = [b"\x05\x01\x02", login("u", "pw"), socks5_request(443, b"game.example")]
        sock.sendall(messages[0])
        self.assertEqual(exact(sock, 2), b"\x05\x02")
        sock.sendall(messages[1])
        self.assertEqual(exact(sock, 2), b"\x01\x00")
        sock.sendall(messages[2])
        chunks = []
        while sum(map(len, chunks)) < 10:
            chunks.append(sock.recv(10 - sum(map(len, chunks))))
            self.assertTrue(chunks[-1])
        self.assertEqual(b"".join(chunks), bytes.fromhex("05000001000000000000"))
        self.assertGreater(len(chunks), 1)
        self.assertEqual(self.control.requests(3), messages)

    def test_http_after_data_send_close(self) -> None:
        reply = b"HTTP/1.1 200 OK\r\n\r\n"
        self.assertEqual(self.control.cmd(f"script http reply={reply.hex()} after=cafe"), "ok")
        sock = self.client()
        request = b"CONNECT 127.0.0.1:1 HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n"
        sock.sendall(request)
        self.assertEqual(exact(sock, len(reply) + 2), reply + b"\xca\xfe")
        self.assertEqual(self.control.requests(1), [request])
        sock.sendall(b"ping")
        self.assertEqual(self.control.wait("data "), "data 70696e67")
        self.assertEqual(self.control.cmd("send 706f6e67"), "ok")
        self.assertEqual(exact(sock, 4), b"pong")
        self.assertEqual(self.control.cmd("close"), "ok")
        self.assertTrue(at_eof(sock))
        sock.close()
        self.assertEqual(self.control.wait("closed"), "closed")

    def test_closeafter_cuts_the_method_reply(self) -> None:
        self.assertEqual(self.control.cmd("script socks5 method=0500 closeafter=1"), "ok")
        sock = self.client()
        sock.sendall(b"\x05\x01\x00")
        self.assertEqual(exact(sock, 1), b"\x05")
        self.assertTrue(at_eof(sock))

    def test_connect_relays(self) -> None:
        self.assertEqual(self.control.cmd(f"script socks5 connect={LOCAL}:{self.echo.port}"), "ok")
        sock = self.client()
        sock.sendall(b"\x05\x01\x00")
        self.assertEqual(exact(sock, 2), b"\x05\x00")
        sock.sendall(socks5_request(self.echo.port))
        self.assertEqual(socks5_reply(sock)[:2], b"\x05\x00")
        assert_echoes(self, sock)
        self.assertEqual(self.control.wait("closed"), "closed")

    def bind(self, script: str, request: bytes) -> tuple[socket.socket, int]:
        """A client that sent a BIND request, and the port the proxy listens on."""
        self.assertEqual(self.control.cmd(f"script {script}"), "ok")
        sock = self.client()
        if script.startswith("socks5"):
            sock.sendall(b"\x05\x01\x00")
            self.assertEqual(exact(sock, 2), b"\x05\x00")
        sock.sendall(request)
        port = int(self.control.wait("bound ").split()[1])
        return sock, port

    def test_socks4_bind_relays_the_incoming_connection(self) -> None:
        sock, port = self.bind("socks4 after=cafe", socks4_bind(0))
        self.assertEqual(exact(sock, 8), b"\x00\x5a" + struct.pack(">H", port) + socket.inet_aton(LOCAL))
        sock.sendall(b"early")
        with socket.create_connection((LOCAL, port), timeout=TIMEOUT) as peer:
            host, peer_port = peer.getsockname()
            self.assertEqual(self.control.wait("incoming "), f"incoming {host}:{peer_port}")
            self.assertEqual(exact(sock, 10), b"\x00\x5a" + struct.pack(">H", peer_port)
                             + socket.inet_aton(host) + b"\xca\xfe")
            self.assertEqual(exact(peer, 5), b"early")
            peer.sendall(b"back")
            self.assertEqual(exact(sock, 4), b"back")
        self.assertEqual(self.control.requests(1), [socks4_bind(0)])

    def test_socks5_bind_scripted_replies(self) -> None:
        second = "050000030468657265" + "0050"
        sock, port = self.bind(f"socks5 anyaddr second={second} dribble", socks5_bind(21))
        self.assertEqual(socks5_reply(sock), b"\x05\x00\x00\x01" + bytes(4) + struct.pack(">H", port))
        with socket.create_connection((LOCAL, port), timeout=TIMEOUT):
            self.assertEqual(socks5_reply(sock), bytes.fromhex(second))

    def test_bind_refusals_close(self) -> None:
        sock, _ = self.bind("socks4 first=005b000000000000", socks4_bind(0))
        self.assertEqual(exact(sock, 8), bytes.fromhex("005b000000000000"))
        self.assertTrue(at_eof(sock))
        self.control = Control(self.addr)
        self.addCleanup(self.control.close)
        self.port = int(self.control.cmd("listen").split()[1])
        sock, port = self.bind("socks5 second=05010001000000000000", socks5_bind(0))
        socks5_reply(sock)
        with socket.create_connection((LOCAL, port), timeout=TIMEOUT):
            self.assertEqual(socks5_reply(sock), bytes.fromhex("05010001000000000000"))
            self.assertTrue(at_eof(sock))

    def test_bad_scripts_fail(self) -> None:
        for line in ("script ftp", "script http connect=10.0.0.1:80", "script socks4 method=0500",
                     "script socks5 reply=zz", "script http nosuch", "script http anyaddr",
                     "script http second=00"):
            self.assertTrue(self.control.cmd(line).startswith("fail "), line)


if __name__ == "__main__":
    unittest.main()
