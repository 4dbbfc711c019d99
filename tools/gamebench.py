#!/usr/bin/python3
"""The game's speed figures, each beside its reference measured in the same
run (scripts/bench.sh runs this):

- start-up: from the lobby's CreateProcess to the board window shown, beside
  the start of a trivial program (the test lobby itself, which ends at once
  when started without its arguments); target under 1.5 s;
- idle: CPU of a client waiting at the table over 10 s (from a few seconds
  after its board showed, when its start-up is done), with the busiest of
  its threads (the user-interface thread is the board window's); target under
  1% of one core;
- latency: from one client's click that clears a pair to another client's
  screen showing it (three clients, each on a screen of its own), beside a
  loopback round trip;
- paint: a full paint of the board window beside one BitBlt of it; measured
  inside the process by the board engine's own benchmark (game/bench), since
  no outside program can time another process's paint.

    gamebench.py --program-dir DIR --lobby EXE --work-dir DIR
"""

from __future__ import annotations

import argparse
import os
import socket
import sys
import threading
import time
import types

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..', 'framework', 'tests'))
import autoplay as ap  # noqa: E402
import lobby_startups as ls  # noqa: E402
import playround as pr  # noqa: E402


IDLE_SETTLE_S = 3.0


def figure(name: str, value: str, reference: str, target: str) -> None:
    print('%-10s %-28s beside %-30s target %s' % (name, value, reference, target))


def trivial_start_ms(args) -> float:
    case = os.path.join(args.work_dir, 'trivial')
    os.makedirs(case, exist_ok=True)
    lobby = ls.LobbySession(types.SimpleNamespace(case_dir=case, lobby=args.lobby, client=args.lobby), dict(os.environ))
    try:
        pid = lobby.start(b'trivial')
        started = [e for e in lobby.events if e.kind == 'started'][-1].t
        ended = lobby.wait('exit', lambda e: e.number('pid') == pid, timeout=30).t
        return float(ended - started)
    finally:
        lobby.close()


def thread_times(usage: dict) -> dict[str, int]:
    """The test lobby's threads=TID:100ns,... of a usage line."""
    times = {}
    for part in str(usage.get('threads', '')).split(','):
        tid, colon, spent = part.partition(':')
        if colon and spent.isdigit():
            times[tid] = int(spent)
    return times


def busiest_thread(before: dict, after: dict, ui_thread: str, seconds: float) -> str:
    was, now = thread_times(before), thread_times(after)
    spent = {tid: now[tid] - was.get(tid, 0) for tid in now}
    if not spent:
        return 'threads not known'
    tid = max(spent, key=lambda t: spent[t])
    share = spent[tid] / 1e7 / seconds * 100
    return 'busiest thread %s%s %.2f%%' % (tid, ' (UI)' if tid == ui_thread else '', share)


def loopback_round_trip_ms(count: int = 200) -> float:
    server = socket.socket()
    server.bind(('127.0.0.1', 0))
    server.listen(1)

    def echo() -> None:
        conn, _ = server.accept()
        with conn:
            while data := conn.recv(64):
                conn.sendall(data)
    threading.Thread(target=echo, daemon=True).start()
    with socket.create_connection(server.getsockname()) as client:
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        began = time.perf_counter()
        for _ in range(count):
            client.sendall(b'x' * 40)
            client.recv(64)
        spent = time.perf_counter() - began
    server.close()
    return spent / count * 1000


def main() -> int:
    parser = argparse.ArgumentParser(description="The game's speed figures.")
    parser.add_argument('--program-dir', required=True)
    parser.add_argument('--lobby', required=True)
    parser.add_argument('--work-dir', required=True)
    args = parser.parse_args()
    os.makedirs(args.work_dir, exist_ok=True)
    trivial = trivial_start_ms(args)
    round_trip = loopback_round_trip_ms()
    run = pr.TableRun(types.SimpleNamespace(program_dir=args.program_dir, lobby=args.lobby, work_dir=args.work_dir))
    try:
        run.open_table([0, 1])
        try:
            client = run.add_client('seat2', pr.PLAYERS[2])
        except pr.NoBoard:
            client = None
        began = time.monotonic()
        if client is None or not client.has_board(timeout=30):
            for name in ('start-up', 'idle', 'latency'):
                figure(name, 'not measured', 'the client has no board window yet', '-')
            figure('trivial', '%.0f ms to start and end' % trivial, 'loopback %.3f ms' % round_trip, '-')
            return 0
        shown = (time.monotonic() - began) * 1000
        started = [e for e in client.lobby.events if e.kind == 'started'][-1].t
        found_event = [e for e in client.lobby.events if e.kind == 'found' and e.values.get('window') != '0'][-1]
        found = found_event.t
        figure('start-up', '%.0f ms (lobby clock %d ms)' % (shown, found - started), 'trivial %.0f ms' % trivial,
               '< 1500 ms')
        # Waiting at the table begins once the start-up's last work (the
        # boards' first fades, the panes' first paints) is done.
        time.sleep(IDLE_SETTLE_S)
        before = client.usage()
        threads_before = client.last_usage
        time.sleep(10)
        after = client.usage()
        threads_after = client.last_usage
        busy = (after['user100ns'] + after['kernel100ns'] - before['user100ns'] - before['kernel100ns']) / 1e7
        busiest = busiest_thread(threads_before, threads_after, found_event.values.get('thread', ''), 10)
        figure('idle', '%.2f%% of one core' % (busy / 10 * 100),
               '10 s at the table, %.0f s after the board; %s' % (IDLE_SETTLE_S, busiest), '< 1%')
        auto = ap.AutoPlayer(run.table.feed(), client.clicker(), 2)
        auto.press_start()
        auto.wait_round_start(timeout=60)
        time.sleep(2.0)
        paint = client.timed_paints(100)
        if paint:
            figure('paint', '%.2f ms (%.1fx one BitBlt)' % (paint[0] / 1000, paint[0] / max(paint[1], 0.001)),
                   'BitBlt %.3f ms; CPU %.2f ms a paint' % (paint[1] / 1000, paint[2] / 1000), '< 5 ms')
        else:
            figure('paint', 'not measured', 'the board window was not found', '< 5 ms')
    finally:
        run.close()
    latencies = measure_latency(args)
    if latencies:
        latencies.sort()
        figure('latency', '%.0f ms median of %d (click to screen)' % (latencies[len(latencies) // 2], len(latencies)),
               'loopback %.3f ms' % round_trip, '-')
    else:
        figure('latency', 'not measured', 'no pair could be cleared; loopback %.3f ms' % round_trip, '-')
    return 0


def measure_latency(args, pairs: int = 5) -> list[float]:
    """Three clients, each on a screen of its own (as on three machines, so
    that no client's window covers another's); seat 2 clears pairs, and seat
    0's screen is watched where it shows seat 2's board (its view 1: the
    small board at (41, 495), 147 x 168). Each figure runs from the second
    click of a pair to the change on the other screen, so it holds the
    pair's own animations; a pair counts only when seat 2's own update then
    shows it cleared."""
    work = os.path.join(args.work_dir, 'latency')
    run = pr.TableRun(types.SimpleNamespace(program_dir=args.program_dir, lobby=args.lobby, work_dir=work),
                      own_screens=True)
    found = []
    try:
        run.open_table([])
        clients = [run.add_client('seat%d' % s, pr.PLAYERS[s]) for s in (0, 1, 2)]
        if not all(c.has_board(timeout=30) for c in clients):
            return []
        autos = [ap.AutoPlayer(run.table.feed(), c.clicker(), s) for s, c in zip((0, 1, 2), clients)]
        for auto in autos:
            auto.press_start()
        player, watcher = autos[2], clients[0]
        player.wait_round_start(timeout=60)
        knowledge = ap.BoardKnowledge()
        refused: set[frozenset] = set()
        deadline = time.monotonic() + 180
        while len(found) < pairs and time.monotonic() < deadline:
            pair = ap.choose_pair(knowledge.known_cells(), refused)
            if pair is None:
                player.add_row()
                update = next_own_update(player, ap.AutoPlayer.ADD_ROW_WAIT)
                if update is None:
                    player.add_row_did_nothing()
                else:
                    knowledge.observe(update)
                continue
            with watcher.lobby.guard:
                watcher.lobby.command('watch %d 770 708 41 495 147 168 5000' % watcher.pid)
                watcher.lobby.wait('watching', lambda e: not getattr(e, 'taken', False)).taken = True
            for cell in pair:
                player.clicker.click(ap.BOARD_WINDOW, ap.cell_point(*cell))
            clicked = [e for e in clients[2].lobby.events if e.kind == 'clickedat'][-1]
            with watcher.lobby.guard:
                changed = watcher.lobby.wait('changed', lambda e: not getattr(e, 'taken', False), timeout=10)
                changed.taken = True
            update = next_own_update(player, ap.AutoPlayer.PAIR_WAIT)
            cleared = update is not None and knowledge.observe(update, list(pair)) and knowledge.cleared_last
            if not cleared:
                refused.add(frozenset(pair))
            elif changed.values.get('ok') == '1':
                found.append(float(int(changed.values['tick']) - int(clicked.values['tick'])))
        return found
    finally:
        run.close()


def next_own_update(player: ap.AutoPlayer, timeout: float) -> ap.BoardUpdate | None:
    """The player's own client's next board update within timeout."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        event = player._next(deadline - time.monotonic())
        update = player._own_update(event) if event else None
        if update:
            return update
    return None


if __name__ == '__main__':
    sys.exit(main())
