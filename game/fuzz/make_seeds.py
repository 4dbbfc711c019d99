#!/usr/bin/python3
"""Seeds of the game notice fuzz target: the table server's own notices,
each behind the byte that picks its reader."""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import tablerecords as tr  # noqa: E402


def seeds():
    header = tr.Header(1001, 7, 3, 1)
    yield "ready", 0, header.pack() + bytes(16)
    yield "out", 0, header.pack()
    yield "start", 1, tr.game_start(1, 10, 12345)
    results = [tr.SeatResult(user=1001 + s, place=s, value=100 * s, points=20 - 20 * s,
                             level="新手".encode("gbk")) for s in range(3)]
    yield "end", 2, tr.game_end(results, 0)
    yield "left", 3, tr.player_left(1001, 2, True, -20, -100)
    yield "update", 4, tr.board_update(header, 120, 330, [(0, 4, 1), (3, 7, -1), (6, 0, 5)])
    full = [(c, r, (c + r) % 6) for c in range(7) for r in range(8)]
    yield "full", 4, tr.board_update(header, 0, 388, full)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, reader, payload in seeds():
        with open(os.path.join(args.out, name), "wb") as seed:
            seed.write(bytes([reader]) + payload)


if __name__ == "__main__":
    main()
