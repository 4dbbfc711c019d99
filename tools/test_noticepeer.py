#!/usr/bin/python3
"""Self-tests for noticepeer.py: its start and stop, the double-slash path
rule, the status and bodies of its notices, a notice sent in pieces, and
holding and releasing a notice.

Run from the repository root:  /usr/bin/python3 -m unittest tools.test_noticepeer
"""

import http.client
import os
import subprocess
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import noticepeer  # noqa: E402
import peerdaemon  # noqa: E402

PEER = os.path.join(HERE, "noticepeer.py")


def get(addr, path):
    """The status and body of GET path, the path sent as it stands."""
    conn = http.client.HTTPConnection(addr[0], addr[1], timeout=10)
    try:
        conn.putrequest("GET", path, skip_host=True, skip_accept_encoding=True)
        conn.putheader("Host", f"{addr[0]}:{addr[1]}")
        conn.endheaders()
        reply = conn.getresponse()
        return reply.status, reply.read()
    finally:
        conn.close()


class NoticePeerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.state = os.path.join(cls.tmp.name, "noticepeer.state")
        subprocess.run([sys.executable, PEER, "start", "--state-file", cls.state], check=True, timeout=30)
        cls.addr = peerdaemon.read_state(cls.state)

    @classmethod
    def tearDownClass(cls):
        subprocess.run([sys.executable, PEER, "stop", "--state-file", cls.state], check=True, timeout=30)
        cls.tmp.cleanup()

    def test_notices_are_served_at_the_double_slash_path_only(self):
        for game, (status, pieces) in noticepeer.NOTICES.items():
            if game in (11, 12, 13):
                continue
            with self.subTest(game=game):
                self.assertEqual((status, b"".join(pieces)), get(self.addr, f"//notify/game/{game}.txt"))
                self.assertEqual(404, get(self.addr, f"/notify/game/{game}.txt")[0])
        self.assertEqual(404, get(self.addr, "//notify/game/999.txt")[0])

    def test_the_long_notice_is_3000_bytes_behind_its_marker(self):
        status, body = get(self.addr, "//notify/game/5.txt")
        self.assertEqual(200, status)
        self.assertEqual(3000, len(body))
        self.assertTrue(body.startswith(b"<notify>"))

    def test_a_held_notice_waits_for_its_release(self):
        get(self.addr, "/hold/12")
        before = int(get(self.addr, "/seen/12")[1])
        result = {}
        reader = threading.Thread(target=lambda: result.update(reply=get(self.addr, "//notify/game/12.txt")))
        reader.start()
        for _ in range(200):
            if int(get(self.addr, "/seen/12")[1]) > before:
                break
            reader.join(0.02)
        self.assertTrue(reader.is_alive(), "the notice waits")
        get(self.addr, "/release/12")
        reader.join(10)
        self.assertEqual((200, b"<notify>held notice"), result["reply"])


if __name__ == "__main__":
    unittest.main()
