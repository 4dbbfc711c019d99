#!/usr/bin/python3
"""Seeds of the game's fuzz targets: the table server's own notices, each
behind the byte that picks its reader, and its snapshots behind the byte
that picks the local seat."""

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


def snapshot_seeds():
    cols, rows, window = tr.COLS, tr.ROWS, tr.WINDOW_ROWS
    cells = [(c * 7 + r) % 6 if r < 20 else -1 for c in range(cols) for r in range(rows)]
    small = [(c + r) % 4 for c in range(cols) for r in range(window)]
    for seat in range(3):
        yield "live%d" % seat, seat + 1, tr.snapshot([0, 0, 0], 388 - 58 * 3, [30, 60, 90], cells, small, small)
    yield "out_seat", 1, tr.snapshot([1, 0, 0], 388, [0, 0, 0], cells, small, small)
    yield "bad_offset", 1, tr.snapshot([0, 0, 0], 387, [0, 0, 0], cells, small, small)
    yield "empty", 1, b""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--kind", default="notices", choices=["notices", "snapshot"])
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, reader, payload in (snapshot_seeds() if args.kind == "snapshot" else seeds()):
        with open(os.path.join(args.out, name), "wb") as seed:
            seed.write(bytes([reader]) + payload)


if __name__ == "__main__":
    main()
