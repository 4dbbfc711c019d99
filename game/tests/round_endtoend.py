#!/usr/bin/python3
"""The game end to end: the installed program at the table server, started
by the test lobby, played by the auto-player through its own windows.

Every case needs the client's main window with its board window (770 x 708);
a client whose main window shows none has failed its case.

    round_endtoend.py --list
    round_endtoend.py --lobby EXE --program-dir DIR --work-dir DIR --case NAME
"""

from __future__ import annotations

import argparse
import os
import re
import shutil
import statistics
import sys
import tempfile
import time
import traceback
import types

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, '..', '..', 'tools')
sys.path.insert(0, TOOLS)
import autoplay as ap  # noqa: E402
import playround as pr  # noqa: E402

GM_RESYNC_WAIT = 60
LOST_SERVER_TEXT = '与服务器连接断开。'
FORCED_QUIT = '已经强行退出，游戏结束。'
WM_CLOSE = 0x0010
GM_PLAYER_LEFT = 211000
GM_KEEPALIVE = 410003
GM_CHECK_VERSION = 201001
CONNECTING = '正在连接游戏服务器......'
SNAPSHOT_SIZE = 1316
# Growth a round, least squares over the settled rounds, from which on a
# figure grows: an object every other round, 32 KiB of memory.
SOAK_GROWTH_PER_ROUND = 32 * 1024
SOAK_COUNT_SLOPE = 0.5
# How far a count may lie above its first settled figure in the last rounds
# (medians): the number displays keep the last round's figures, so a few
# digits more or fewer are shown, each a mark-up string with a memory DC and
# a bitmap.
SOAK_COUNT_NOISE = {'gdi_objects': 8, 'gdi': 8, 'user': 2, 'handles': 2, 'kernel_handles': 2, 'windows': 0}
WM_CHAT_CLEAR = 0x816A
# The chat pane: the fourth row of the right-hand splitter (AFX_IDW_PANE_FIRST + 3 * 16).
CHAT_PANE_ID = 0xE900 + 3 * 16


class CaseFailed(Exception):
    pass


class NotPlayable(Exception):
    pass


def check(condition, text):
    if not condition:
        raise CaseFailed(text)


def windows_of(table: ap.TableEvents, seat: int) -> list[int]:
    return window_and_log(table, seat)[0]


def window_and_log(table: ap.TableEvents, seat: int) -> tuple[list[int], list[str]]:
    """The seat's window as the table holds it, and the table's log up to
    that answer: what it had received, and relayed, by then. The table says
    a window on its own thread, after the requests it carried out before and
    before any later one."""
    lines = table.command('window %d' % seat)
    hexed = [line.split()[1] for line in lines if line.startswith('window ')][0]
    data = bytes.fromhex(hexed)
    log = list(table.log)
    answer = max(i for i, line in enumerate(log) if line.startswith('window '))
    window = [int.from_bytes(data[i:i + 4], 'little', signed=True) for i in range(0, len(data), 4)]
    return window, log[:answer]


def carried_updates(log: list[str]) -> list[list[str]]:
    """The board update requests in log that the table carried out, as
    words. An update that crossed the round's end on its way is ignored by
    the table, which says so right after the request."""
    updates: list[list[str]] = []
    for line in log:
        words = line.split()
        if len(words) < 3 or words[2] != str(ap.GM_BOARD_UPDATE):
            continue
        if words[0] == 'request':
            updates.append(words)
        elif words[0] == 'ignored':
            mine = [i for i, update in enumerate(updates) if update[1] == words[1]]
            if mine:
                del updates[mine[-1]]
    return updates


def sent_windows(log: list[str], seat: int) -> dict[tuple[int, int], int]:
    """Each window entry as the seat's client last sent it, by the board
    updates in log. Updates carry window positions, so an entry is the last
    value sent for its position; positions never sent hold the seed's tiles
    and are left out."""
    sent: dict[tuple[int, int], int] = {}
    for words in carried_updates(log):
        if words[5] == '-':
            continue
        update = ap.parse_board_update(bytes.fromhex(words[5]))
        if update.seat == seat:
            for col, w, value in update.changes:
                sent[(col, w)] = value
    return sent


def entry_reply(run: pr.TableRun, entered_line: str) -> list[str] | None:
    """The words of the reply that answered the entry of an "entered" line:
    the first reply on that connection after it."""
    conn = entered_line.split()[1]
    after = run.table.log[run.table.log.index(entered_line) + 1:]
    for line in after:
        if line.startswith('replied %s ' % conn):
            return line.split()
    return None


def seated(run: pr.TableRun, seats, bots=(), spectator=False, every_ms=1500, bots_ready=True) -> list[pr.Client]:
    run.open_table(list(bots), every_ms=every_ms, bots_ready=bots_ready)
    clients = [run.add_client('seat%d' % s, pr.PLAYERS[s]) for s in seats]
    if spectator:
        clients.append(run.add_client('spectator', pr.WATCHER, spectator=True))
    if not all(client.has_board(timeout=30) for client in clients):
        raise NotPlayable()
    return clients


def players(run, clients, seats):
    return [ap.AutoPlayer(run.table.feed(), c.clicker(), s) for c, s in zip(clients, seats)]


def wait_exit(client: pr.Client, timeout: float = 60) -> None:
    client.lobby.wait('exit', lambda e: e.number('pid') == client.pid, timeout=timeout)


def three_clients_play_a_round(run: pr.TableRun) -> None:
    """Three real clients play a round to its results; every client's view
    of the others is what those clients sent: the table's windows are the
    sum of each sender's updates, and the receivers got the same bytes."""
    clients = seated(run, [0, 1, 2])
    autos = players(run, clients, [0, 1, 2])
    for auto in autos:
        check(auto.press_start(), 'the start button of seat %d' % auto.seat)
    played = pr.play_together(autos)
    check(all(p.winner is not None for p in played), 'the round ended with results: %r' % played)
    # The table's windows, each with what the table had received and
    # relayed when it answered.
    table_windows, logs = zip(*(window_and_log(run.table, seat) for seat in range(3)))
    log = logs[-1]
    updates = carried_updates(log)
    relayed = [line.split() for line in log
               if line.startswith('sent ') and line.split()[2] == str(ap.GM_BOARD_UPDATE)]
    check(updates, 'the clients sent board updates')
    for request in updates:
        data = request[5]
        receivers = {words[1] for words in relayed if words[4] == data and words[1] != request[1]}
        check(len(receivers) == 2, 'the update of connection %s reached both others as sent: %r'
              % (request[1], sorted(receivers)))
    for seat, table_window in enumerate(table_windows):
        sent = sent_windows(logs[seat], seat)
        check(sent, 'seat %d sent its window' % seat)
        for (col, w), value in sorted(sent.items()):
            check(value == table_window[ap.WINDOW_ROWS * col + w],
                  'seat %d cell (%d, %d): sent %d, the table holds %d'
                  % (seat, col, w, value, table_window[ap.WINDOW_ROWS * col + w]))
    time.sleep(3.0)      # the framing animation, then the results
    for auto, client in zip(autos, clients):
        check(auto.leave_or_continue(True, client.ended), 'the exit button of seat %d' % auto.seat)
    for client in clients:
        wait_exit(client)


def resync_resumes(run: pr.TableRun) -> None:
    """GM_RESYNC restarts the client through its relaunch; it enters again
    and resumes the running round from the snapshot."""
    clients = seated(run, [2], bots=[0, 1])
    auto = players(run, clients, [2])[0]
    auto.press_start()
    auto.wait_round_start(timeout=60)
    run.table.command('resync seat:2')
    child = clients[0].lobby.wait('child', timeout=GM_RESYNC_WAIT).number('pid')
    clients[0].lobby.wait('game_window', lambda e: e.number('pid') == child, timeout=GM_RESYNC_WAIT)
    clients[0].pid = child
    clients[0].send_table_data()

    def entries():
        return [i for i, line in enumerate(run.table.log)
                if line.startswith('entered ') and line.split()[3] == '2' and line.split()[4] == '0']
    deadline = time.monotonic() + GM_RESYNC_WAIT
    while len(entries()) < 2 and time.monotonic() < deadline:
        time.sleep(0.5)
    check(len(entries()) >= 2, 'the relaunched client entered again')
    again = entries()[1]
    conn = run.table.log[again].split()[1]
    replied = entry_reply(run, run.table.log[again])
    check(replied and replied[4] != '-' and len(bytes.fromhex(replied[4])) == SNAPSHOT_SIZE,
          'the entry reply carried the snapshot: %r' % (replied[:4] if replied else None))
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and not any(
            line.startswith('request %s %d ' % (conn, GM_KEEPALIVE)) for line in run.table.log[again:]):
        time.sleep(0.5)
    check(any(line.startswith('request %s %d ' % (conn, GM_KEEPALIVE)) for line in run.table.log[again:]),
          'the resumed round sent its keep-alive')


def spectator_sees_running_boards(run: pr.TableRun) -> None:
    """A spectator entering mid-round gets the running boards."""
    clients = seated(run, [2], bots=[0, 1])
    auto = players(run, clients, [2])[0]
    auto.press_start()
    auto.wait_round_start(timeout=60)
    run.table.command('step 0 2')
    watcher = run.add_client('spectator', pr.WATCHER, spectator=True)
    check(watcher.has_board(timeout=30), 'the spectator has a board window')
    entered = [line for line in run.table.log if line.startswith('entered ') and line.split()[4] == '1']
    check(entered, 'the spectator entered: %r' % run.table.log[-6:])
    replied = entry_reply(run, entered[0])
    check(replied and replied[4] != '-' and len(bytes.fromhex(replied[4])) == SNAPSHOT_SIZE,
          'the spectator\'s entry carried the running boards (the table snapshot)')
    check(not watcher.clicker().find(ap.START_DIALOG), 'a spectator is shown no start dialog')


# The log of the proxy of each kind, which names the address it connected to.
PROXY_LOGS = {'socks4': 'dante.log', 'socks5': 'dante.log', 'socks5-login': 'dante-auth.log',
              'microsocks': 'microsocks.log', 'http': 'tinyproxy.log'}


def proxy_carried_the_table(run: pr.TableRun, kind: str) -> bool:
    with open(os.path.join(run.proxies_dir, PROXY_LOGS[kind]), errors='replace') as log:
        return re.search(r'127\.0\.0\.1[.:]%d\b' % run.port, log.read()) is not None


def proxy_round(kind: str):
    def run_case(run: pr.TableRun) -> None:
        run.use_proxy(kind)
        clients = seated(run, [2], bots=[0, 1])
        check(proxy_carried_the_table(run, kind), 'the %s proxy connected the client to the table' % kind)
        auto = players(run, clients, [2])[0]
        auto.press_start()
        played = auto.play_round(auto.wait_round_start(timeout=60))
        check(played.winner is not None, 'the round through %s ended with results' % kind)
        time.sleep(3.0)
        check(auto.leave_or_continue(True, clients[0].ended), 'the exit button through %s' % kind)
        wait_exit(clients[0])
    return run_case


def player_quits_mid_round(run: pr.TableRun) -> None:
    """A player who quits mid-round (closing the window, confirming the
    question) is reported to the others: each shows the forced-quit text in
    its timed dialog and then closes its main window."""
    clients = seated(run, [0, 1, 2])
    autos = players(run, clients, [0, 1, 2])
    for auto in autos:
        auto.press_start()
    autos[0].wait_round_start(timeout=60)
    quitter = clients[0]
    quitter.lobby.command('post %d 0 0' % WM_CLOSE)
    # The quit question is the game's timed dialog.
    quitter.lobby.wait('dialog', timeout=20)
    quitter.lobby.command('press ok')
    wait_exit(quitter)
    check(any(line.startswith('sent ') and ' %d ' % GM_PLAYER_LEFT in line for line in run.table.log),
          'the others were told the player left')
    for other in clients[1:]:
        told = other.lobby.wait('dialog', timeout=30)
        check(FORCED_QUIT in told.text(), 'the forced-quit text, got %r' % told.text())
        wait_exit(other, timeout=40)


def lost_server(mid_round: bool):
    """The server goes away (at the table, or in a running round): every
    client, players and spectator alike, loses its connection at the same
    moment. Each shows the lost-connection text in its timed dialog (the
    window title as caption, a 15-second countdown), which nobody answers;
    when it ends by itself the main window closes and tells the lobby with an
    exit notice of type 2 whose game-running word is 0 (the game clock, the
    framework's test for a running game, never runs in this program)."""
    def run_case(run: pr.TableRun) -> None:
        clients = seated(run, [0, 1, 2])
        if mid_round:
            autos = players(run, clients, [0, 1, 2])
            for auto in autos:
                check(auto.press_start(), 'the start button of seat %d' % auto.seat)
            autos[0].wait_round_start(timeout=60)
        all_lose_the_server(run, clients)
    return run_case


def all_lose_the_server(run: pr.TableRun, clients: list[pr.Client]) -> None:
    watcher = run.add_client('spectator', pr.WATCHER, spectator=True)
    check(watcher.has_board(timeout=30), 'the spectator has a board window')
    everyone = clients + [watcher]
    # The whole table server ends at once, as a server that goes away.
    run.table.command('shutdown')
    for client in everyone:
        dialog = client.lobby.wait('dialog', lambda e, c=client: e.number('pid') == c.pid, timeout=30)
        check(dialog.text() == LOST_SERVER_TEXT, '%s: the lost-server text, got %r' % (client.name, dialog.text()))
        check(dialog.text('caption') == pr.TITLE, '%s: the caption, got %r' % (client.name, dialog.text('caption')))
        # The countdown starts at 15 and drops every second: a busy machine
        # may show the lobby a later count than the first.
        count = dialog.text('count')
        check(count.isdigit() and 1 <= int(count) <= 15, '%s: the countdown, got %r' % (client.name, count))
    for client in everyone:
        wait_exit(client, timeout=60)
        lobby = client.lobby
        gone = [e for e in lobby.events if e.kind == 'dialog' and 'gone' in e.words]
        check(gone, '%s: the dialog ended before the client did' % client.name)
        check(not any(e.kind == 'answered' for e in lobby.events), '%s: nobody answered the dialog' % client.name)
        notices = [e for e in lobby.events if e.kind == 'copydata' and e.number('type') in (2, 5)]
        check(len(notices) == 1, '%s: one exit notice, got %r' % (client.name, [e.words for e in notices]))
        words = pr.ls.exit_notice(notices[0])
        window = lobby.all('game_window')[-1].number('wparam')
        expected = [window, client.user['user_id'], int(pr.TABLE), client.user['seat'], 0,
                    1 if client.spectator else 0, 0, int(pr.GAME_ID), 0]
        check(words == expected, '%s: the exit notice %r, expected %r' % (client.name, words, expected))


# What the soak reads after each round (the test lobby's usage line and the
# client's GDI handle table): the system's own counters, which Wine answers
# with 0, and the same things counted where the system keeps them, which
# work here too.
SOAK_COUNTS = ('handles', 'gdi', 'user', 'kernel_handles', 'gdi_objects', 'windows')
SOAK_MEASURED_HERE = ('kernel_handles', 'gdi_objects', 'windows')
SOAK_GDI_KINDS = ('gdi_dcs', 'gdi_bitmaps', 'gdi_fonts', 'gdi_brushes', 'gdi_pens', 'gdi_regions')
# Rounds after which caches, the first round's objects and the heap have
# settled; the checks start from the figures after the round that follows.
SOAK_WARM_UP_ROUNDS = 2


# A 32-bit Wine process's GDI objects: its GDI handle table, which its PEB
# names at 0x94, 65536 entries of 24 bytes (object 8, owner 4, Unique 2 whose
# low seven bits are the object's kind, Type 1, 0 while free, flags 1, user
# pointer 8), used from the start on. It is read through the host's view of
# the process's memory: Wine's own cross-process read stops the process with
# the server's ptrace, which stalls the whole prefix when it catches a thread
# at the wrong moment.
PEB_GDI_TABLE = 0x94
GDI_ENTRY_SIZE = 24
GDI_TABLE_ENTRIES = 0x10000
GDI_BLOCK = 0x1000
GDI_KIND_OF = {0x01: 'gdi_dcs', 0x41: 'gdi_dcs', 0x21: 'gdi_dcs', 0x05: 'gdi_bitmaps', 0x09: 'gdi_bitmaps',
               0x0a: 'gdi_fonts', 0x10: 'gdi_brushes', 0x30: 'gdi_pens', 0x50: 'gdi_pens', 0x04: 'gdi_regions'}
# The stock objects stand first, marked stock: the white brush, then the white pen six later.
STOCK_CHECKS = ((32, 0x10), (38, 0x30))


def host_pid(command_line: bytes) -> int | None:
    """The host process of the Windows process started with command_line
    (code page 936; Wine shows a process's own command line as its host's,
    in UTF-8)."""
    wanted = command_line.decode('gbk').encode('utf-8').strip(b'"')
    for name in os.listdir('/proc'):
        if not name.isdigit():
            continue
        try:
            with open('/proc/%s/cmdline' % name, 'rb') as cmdline:
                first = cmdline.read().split(b'\0')[0]
        except OSError:
            continue
        if first.strip(b'"') == wanted:
            return int(name)
    return None


def gdi_objects(client: pr.Client, peb: int) -> dict[str, int]:
    """The client's GDI objects in use, in all and by kind; empty when the
    table cannot be read or does not look as it should."""
    pid = host_pid(client.field_line())
    if pid is None or peb <= 0:
        return {}
    try:
        with open('/proc/%d/mem' % pid, 'rb') as mem:
            mem.seek(peb + PEB_GDI_TABLE)
            table = int.from_bytes(mem.read(4), 'little')
            raw = b''
            while len(raw) < GDI_TABLE_ENTRIES * GDI_ENTRY_SIZE:
                mem.seek(table + len(raw))
                block = mem.read(GDI_BLOCK * GDI_ENTRY_SIZE)
                raw += block
                if len(block) < GDI_BLOCK * GDI_ENTRY_SIZE or not any(block):
                    break
    except (OSError, OverflowError, ValueError):
        return {}

    def entry(index: int) -> tuple[int, int]:
        at = index * GDI_ENTRY_SIZE
        return int.from_bytes(raw[at + 12:at + 14], 'little'), raw[at + 14] if at + 14 < len(raw) else 0
    for index, kind in STOCK_CHECKS:
        unique, in_use = entry(index)
        if not in_use or unique & 0x7f != kind or not unique & 0x80:
            return {}
    counts = {'gdi_objects': 0}
    counts.update({kind: 0 for kind in SOAK_GDI_KINDS})
    for index in range(len(raw) // GDI_ENTRY_SIZE):
        unique, in_use = entry(index)
        if in_use:
            counts['gdi_objects'] += 1
            kind = GDI_KIND_OF.get(unique & 0x7f)
            if kind:
                counts[kind] += 1
    return counts


def usage_with_gdi(client: pr.Client) -> dict[str, int]:
    usage = client.usage()
    usage.update(gdi_objects(client, usage.get('peb', 0)))
    return usage


def soak_growth(values: list[int]) -> float:
    """Growth per round over the settled rounds, least squares: a leak moves
    every round, the heap's and a transient thread's noise averages out."""
    n = len(values)
    if n < 2:
        return 0.0
    mean_x = (n - 1) / 2
    mean_y = sum(values) / n
    spread = sum((x - mean_x) ** 2 for x in range(n))
    return sum((x - mean_x) * (y - mean_y) for x, y in enumerate(values)) / spread


def clear_chat(client: pr.Client) -> bool:
    """Empties the client's chat output with the chat pane's own clear
    message; returns once the pane has handled it."""
    with client.lobby.guard:
        client.lobby.command('sendid %d %d %d 0 0' % (client.pid, CHAT_PANE_ID, WM_CHAT_CLEAR))
        event = client.lobby.wait('sentid', lambda e: not getattr(e, 'taken', False), timeout=10)
        event.taken = True
    return event.values.get('ok') == '1'


def seat_ready(run: pr.TableRun, seat: int, timeout: float = 10.0) -> bool:
    """Whether the table holds seat ready (its state, not a passing event)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for line in run.table.command('state'):
            words = line.split()
            if words[:2] == ['seat', str(seat)] and len(words) > 4 and words[4] == '1':
                return True
        time.sleep(0.2)
    return False


def soak(run: pr.TableRun, rounds: int = 20) -> None:
    """Twenty rounds in a row in one client; its handle, GDI and USER object
    counts and its memory after each round do not grow. The scripted seats
    move every 300 ms, so that a round lasts seconds, and get ready only
    when told: the figures are read at the table between two rounds, the
    client ready again (its board rebuilt face down, the results put away),
    the same state after every round."""
    clients = seated(run, [2], bots=[0, 1], every_ms=300, bots_ready=False)
    client = clients[0]
    auto = players(run, clients, [2])[0]
    usage = []
    check(auto.press_start(), 'the start button')
    for number in range(rounds):
        for seat in (0, 1):
            run.table.command('ready %d' % seat)
        auto.play_round(auto.wait_round_start(timeout=60))
        time.sleep(3.0)      # the framing animation, then the results
        check(auto.leave_or_continue(False, client.ended),
              'the result dialog\'s continue button after round %d' % (number + 1))
        check(seat_ready(run, 2), 'the client got ready again after round %d' % (number + 1))
        time.sleep(1.0)      # the ready mark's fade
        # The chat output keeps its lines by design (the oldest make way only
        # once it holds a quarter of a million characters), and Wine's rich
        # edit control takes some 200 bytes a character: cleared before
        # each look, it leaves what else the rounds kept.
        check(clear_chat(client), 'the chat pane took its clear message')
        usage.append(usage_with_gdi(client))
    auto.post_close()
    wait_exit(client)
    columns = SOAK_COUNTS + SOAK_GDI_KINDS + ('pagefile',)
    print('after round  ' + ' '.join('%12s' % c for c in columns))
    for number, u in enumerate(usage, 1):
        print('%11d  ' % number + ' '.join('%12s' % u.get(c, '-') for c in columns))
    for key in SOAK_MEASURED_HERE:
        check(all(key in u for u in usage), 'the usage line has no %s figure: %r' % (key, usage[-1]))
    settled = usage[SOAK_WARM_UP_ROUNDS:]
    third = max(1, len(settled) // 3)
    for key in SOAK_COUNTS:
        values = [u.get(key, 0) for u in settled]
        slope = soak_growth(values)
        rise = statistics.median(values[-third:]) - statistics.median(values[:third])
        print('%s: %+.2f a round, %+.1f from the first to the last rounds' % (key, slope, rise))
        check(slope < SOAK_COUNT_SLOPE and rise <= SOAK_COUNT_NOISE.get(key, 0),
              '%s grew over the rounds: %r' % (key, [u.get(key) for u in usage]))
    for key in ('pagefile',):
        per_round = soak_growth([u[key] for u in settled])
        print('%s: %.0f bytes a round after the first %d rounds' % (key, per_round, SOAK_WARM_UP_ROUNDS))
        check(per_round < SOAK_GROWTH_PER_ROUND,
              '%s memory grew by %.0f bytes a round: %r' % (key, per_round, [u[key] for u in usage]))


SMALL_BOARDS = {0: (41, 143), 1: (41, 495)}     # view: left, top of its 7 x 8 cells of 21
SMALL_CELL = 21


def screenshots_at_known_points(run: pr.TableRun) -> None:
    """Screenshots checked at known points: at the table the start and
    add-row dialogs are up; in a round, after the scripted seats moved, each
    small board shows a face-down tile exactly where the table holds a tile
    of that seat's window (the centre pixel of the cell is the small tile's
    own centre pixel from the program's data), and none elsewhere."""
    clients = seated(run, [2], bots=[0, 1])
    client = clients[0]
    time.sleep(4.0)      # the board window draws once its pictures are loaded
    check(client.clicker().find(ap.START_DIALOG), 'the start dialog is up')
    check(client.clicker().find(ap.ADD_ROW_DIALOG), 'the add-row dialog is up')
    check(client.shot(os.path.join(run.work_dir, 'table.png')), 'a screenshot of the table')
    run.table.command('set clock=manual')
    auto = players(run, clients, [2])[0]
    auto.press_start()
    auto.wait_round_start(timeout=60)
    for seat in (0, 1):
        run.table.command('step %d 2' % seat)
    time.sleep(2.0)
    with open(os.path.join(client.folder, 'data', 'sback.png'), 'rb') as tile:
        back = pr.read_png(tile.read())
    tile_centre = pr.pixel(back, SMALL_CELL // 2, SMALL_CELL // 2)
    # The updates reach the screen a moment after the table has them: the
    # screen is read again until it agrees, for a few seconds at most.
    deadline = time.monotonic() + 8.0
    while True:
        try:
            small_boards_agree(run, client, tile_centre)
            return
        except CaseFailed:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.5)


def small_boards_agree(run: pr.TableRun, client: pr.Client, tile_centre) -> None:
    board = client.grab_board(os.path.join(run.work_dir, 'board.png'))
    check(board is not None, 'the board window was grabbed')
    for seat in (0, 1):
        view = (seat - 2 + 2) % 3
        left, top = SMALL_BOARDS[view]
        window = windows_of(run.table, seat)
        for col in range(ap.COLS):
            for w in range(ap.WINDOW_ROWS):
                shown = pr.pixel(board, left + SMALL_CELL * col + SMALL_CELL // 2,
                                 top + SMALL_CELL * w + SMALL_CELL // 2) == tile_centre
                held = window[ap.WINDOW_ROWS * col + w] != -1
                check(shown == held, 'seat %d (view %d) cell (%d, %d): the table holds %s, the screen shows %s'
                      % (seat, view, col, w, 'a tile' if held else 'none', 'a tile' if shown else 'none'))


def dialog_at(client: pr.Client, size) -> tuple[int, int] | None:
    """The screen place of the client's visible window of that client size."""
    if not client.clicker().find(size):
        return None
    found = [e for e in client.lobby.events if e.kind == 'found' and e.values.get('window') != '0'][-1]
    return int(found.values['left']), int(found.values['top'])


def button_shown(client: pr.Client, shot_path: str, size, image: str, at) -> str:
    """Whether the screen shows the normal frame (the first third) of a
    button image at point at of the client's window of that size: every
    opaque pixel of the frame is on the screen within a small difference
    (one in twenty may differ). Returns what is wrong, or an empty text."""
    place = dialog_at(client, size)
    if place is None:
        return 'no visible window of %dx%d' % size
    if not client.shot(shot_path):
        return 'no screenshot'
    with open(shot_path, 'rb') as png:
        screen = pr.read_png(png.read())
    with open(os.path.join(client.folder, 'data', image), 'rb') as png:
        button = pr.read_png(png.read())
    width, height, rows, bpp = button
    opaque = wrong = 0
    for y in range(height):
        for x in range(width // 3):
            if bpp == 4 and rows[y][x * 4 + 3] != 255:
                continue
            opaque += 1
            want = pr.pixel(button, x, y)
            got = pr.pixel(screen, place[0] + at[0] + x, place[1] + at[1] + y)
            if max(abs(a - b) for a, b in zip(want, got)) > 24:
                wrong += 1
    if not opaque or wrong > opaque // 20:
        return '%s at (%d, %d) of the %dx%d window at %r: %d of %d opaque pixels differ on the screen' % (
            image, at[0], at[1], size[0], size[1], place, wrong, opaque)
    return ''


def check_button(client: pr.Client, shot_path: str, size, image: str, at, what: str, timeout: float = 10.0) -> None:
    """Waits for the button to show: a popup just shown may not have painted
    yet, and until it has, the screen still shows what lay under it."""
    deadline = time.monotonic() + timeout
    why = button_shown(client, shot_path, size, image, at)
    while why and time.monotonic() < deadline:
        time.sleep(0.5)
        why = button_shown(client, shot_path, size, image, at)
    check(why == '', '%s: %s' % (what, why))


def round_dialogs_on_screen(run: pr.TableRun) -> None:
    """The round's popups as a person sees and uses them in the program:
    the start dialog shows its button and the add-row dialog its button on
    the screen (before and during the round), a click on the start button
    sends the ready, one on the add-row button raises the board by a row,
    and the result dialog shows its continue and exit buttons, whose exit
    ends the client."""
    clients = seated(run, [2], bots=[0, 1])
    client = clients[0]
    auto = players(run, clients, [2])[0]
    shot = os.path.join(run.work_dir, 'dialogs.png')
    time.sleep(4.0)      # the pictures are loaded and drawn
    check_button(client, shot, ap.START_DIALOG, 'start.png', (78, 124), 'the start button')
    check_button(client, shot, ap.ADD_ROW_DIALOG, 'addrow.png', (0, 0), 'the add-row button at the table')
    check(auto.press_start(), 'a click on the start button sends the ready')
    auto.wait_round_start(timeout=60)
    time.sleep(1.0)
    check_button(client, shot, ap.ADD_ROW_DIALOG, 'addrow.png', (0, 0), 'the add-row button in the round')
    check(auto.add_row(), 'a click reached the add-row button')
    deadline = time.monotonic() + 5.0
    risen = False
    while not risen and time.monotonic() < deadline:
        event = auto._next(0.2)
        update = auto._own_update(event) if event else None
        risen = bool(update and update.offset < ap.START_OFFSET)
    check(risen, 'a click on the add-row button raises the board by a row')
    played = auto.play_round(1)
    check(played.winner is not None, 'the round ended with results')
    size = auto.wait_results()
    check(size is not None, 'the result dialog is up')
    check_button(client, shot, size, 'close.png', (59, 257), 'the result dialog\'s continue button')
    check_button(client, shot, size, 'exit.png', (245, 257), 'the result dialog\'s exit button')
    check(auto.leave_or_continue(True, client.ended), 'the exit button ends the client')
    wait_exit(client)


def lobby_sees_the_client(run: pr.TableRun) -> None:
    """What the player's hands and eyes use, on a client that is still
    connecting: the screenshot shows its wait dialog, the usage figures come
    from its process, and a window of a size it does not have is not found
    (so no click goes anywhere)."""
    run.open_table([0, 1])
    # The version reply is held back, so the client stays connecting (its
    # wait dialog up) for as long as the case looks at it.
    run.table.command('hold %d' % GM_CHECK_VERSION)
    client = pr.Client(run, 'seat2', pr.PLAYERS[2], False)
    run.clients.append(client)
    client.pid = client.lobby.start(client.field_line())
    shown = client.lobby.wait('status', lambda e: 'show' in e.words and e.number('pid') == client.pid)
    check(shown.text() == CONNECTING, 'the wait dialog says it connects, got %r' % shown.text())
    path = os.path.join(run.work_dir, 'connecting.png')
    check(client.shot(path), 'a screenshot')
    with open(path, 'rb') as png:
        check(png.read(8) == b'\x89PNG\r\n\x1a\n', 'the screenshot is a PNG')
    usage = usage_with_gdi(client)
    check(usage.get('ok') == 1 and usage.get('working', 0) > 0, 'the usage of the client: %r' % usage)
    # Counted where the system keeps them, also where its own counters answer 0.
    check(all(usage.get(key, 0) > 0 for key in SOAK_MEASURED_HERE), 'the client\'s objects counted: %r' % usage)
    check(not client.clicker().find((1279, 1023)), 'no window of a size the client does not have')
    check(not client.clicker().click((1279, 1023), (5, 5)), 'a click that finds no window posts nothing')
    check(not any(e.kind == 'status' and 'hide' in e.words for e in client.lobby.events),
          'the wait dialog stayed up while the version reply was held')
    run.table.command('release %d' % GM_CHECK_VERSION)


CASES = {
    'LobbySeesTheClient': lobby_sees_the_client,
    'ThreeClientsPlayARound': three_clients_play_a_round,
    'ResyncRelaunchesAndResumes': resync_resumes,
    'SpectatorSeesTheRunningBoards': spectator_sees_running_boards,
    'ProxyDantedSocks4': proxy_round('socks4'),
    'ProxyDantedSocks5Login': proxy_round('socks5-login'),
    'ProxyMicrosocks': proxy_round('microsocks'),
    'ProxyTinyproxyHttp': proxy_round('http'),
    'PlayerQuitsMidRound': player_quits_mid_round,
    'LostServerClosesEveryClient': lost_server(mid_round=True),
    'LostServerAtTheTableClosesEveryClient': lost_server(mid_round=False),
    'SoakTwentyRounds': soak,
    'ScreenshotsAtKnownPoints': screenshots_at_known_points,
    'RoundDialogsOnScreen': round_dialogs_on_screen,
}


def main() -> int:
    parser = argparse.ArgumentParser(description='The game end to end.')
    parser.add_argument('--list', action='store_true')
    parser.add_argument('--lobby')
    parser.add_argument('--program-dir')
    parser.add_argument('--work-dir')
    parser.add_argument('--case', choices=sorted(CASES))
    args = parser.parse_args()
    if args.list:
        print('\n'.join(CASES))
        return 0
    # A case ended with SIGTERM stops its clients, their screens and wine
    # servers as on Ctrl-C.
    pr.stop_on_sigterm()
    os.makedirs(args.work_dir, exist_ok=True)
    case_dir = tempfile.mkdtemp(prefix=args.case + '-', dir=args.work_dir)
    run = pr.TableRun(types.SimpleNamespace(program_dir=args.program_dir, lobby=args.lobby, work_dir=case_dir),
                      own_screens=True)
    try:
        CASES[args.case](run)
    except (NotPlayable, pr.NoBoard) as why:
        print('FAILED %s: the client\'s main window shows no board window (%s)' % (args.case, why))
        return 1
    except CaseFailed as failed:
        print('FAILED %s: %s' % (args.case, failed))
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        run.close()
    print('passed %s' % args.case)
    shutil.rmtree(case_dir, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
