"""The peers' shared server loop: how long an unused server lives."""

from __future__ import annotations

import socket
import threading
import types
import unittest

import peerdaemon

WAIT = 10.0


class FakeClock:
    def __init__(self) -> None:
        self.now = 0.0
        self.reads = 0
        self.read = threading.Condition()

    def monotonic(self) -> float:
        with self.read:
            self.reads += 1
            self.read.notify_all()
        return self.now

    def set(self, now: float) -> None:
        """Moves the clock and returns once the loop has looked at it."""
        with self.read:
            self.now = now
            seen = self.reads
            self.read.wait_for(lambda: self.reads >= seen + 2, WAIT)


class AcceptSessionsLife(unittest.TestCase):
    def setUp(self) -> None:
        self.clock = FakeClock()
        self.real_time = peerdaemon.time
        peerdaemon.time = types.SimpleNamespace(monotonic=self.clock.monotonic, sleep=self.real_time.sleep)
        self.listener = socket.socket()
        self.listener.bind((peerdaemon.HOST, 0))
        self.listener.listen(8)
        self.sessions = threading.Semaphore(0)
        self.stop = threading.Event()
        self.loop = threading.Thread(
            target=peerdaemon.accept_sessions, args=(self.listener, self.stop, self.session), daemon=True)
        self.loop.start()

    def tearDown(self) -> None:
        self.stop.set()
        self.loop.join(WAIT)
        self.listener.close()
        peerdaemon.time = self.real_time

    def session(self, sock: socket.socket, stop: threading.Event):
        def run() -> None:
            sock.close()
            self.sessions.release()
        return types.SimpleNamespace(run=run)

    def connect(self) -> None:
        with socket.create_connection(self.listener.getsockname(), timeout=WAIT):
            pass
        self.assertTrue(self.sessions.acquire(timeout=WAIT), 'the session ran')

    def test_each_session_gives_the_server_its_whole_life_again(self) -> None:
        life = peerdaemon.MAX_LIFE
        self.clock.set(life - 1)
        self.connect()
        self.clock.set(life + 1)
        self.connect()          # past the first deadline, still serving
        self.assertTrue(self.loop.is_alive())

    def test_a_server_nobody_uses_ends_after_its_life(self) -> None:
        self.clock.now = peerdaemon.MAX_LIFE + 1
        self.loop.join(WAIT)
        self.assertFalse(self.loop.is_alive())
        self.assertTrue(self.stop.is_set(), 'the sessions are told to stop')


if __name__ == '__main__':
    unittest.main()
