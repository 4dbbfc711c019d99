#!/usr/bin/python3
"""A round of the game as its users have it: the table server with scripted
seats, the test lobby and the client(s), and a person or the auto-player at
the board. The run command (scripts/run.sh), the end-to-end tests and the
benchmarks start the system through this.

    playround.py --program-dir DIR --lobby EXE --work-dir DIR [options]
        --person            a person plays on the display (else the auto-player)
        --clients 1|3       one client against two scripted seats, or three
                            real clients at one table [1]
        --spectator         a spectating client watches as well
        --proxy KIND        socks4, socks5, socks5-login, microsocks, http
                            (the real proxies of tools/proxies, started here)
        --rounds N          rounds the auto-player plays [1]
        --shots DIR         screenshots of the round's main moments and an
                            animation of the board (a PNG series) go there

Exit status: 0 when the rounds were played, 1 otherwise (also when the
client's main window shows no board window). Every process
started here is stopped at the end, also on SIGINT and SIGTERM.
"""

from __future__ import annotations

import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time
import types
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, 'framework', 'tests'))
import autoplay as ap  # noqa: E402
import lobby_startups as ls  # noqa: E402
import nepwire  # noqa: E402
import tablefixture as tf  # noqa: E402

# Test keys of the run, written into the program folder's copy and given to
# the table server; they are not the service's.
SERVER_KEY = '4c1d0e9b7a6f58e3d2c1b0a99f8e7d6c'
LOBBY_KEY = '5a0c9e13f27b48d6a1e3c07b9d2f6e84'
TITLE = '三人桌'
GAME_ID = '7'
TABLE = '1'
ROOM = dict(tf.ROOM, flags=0x04)      # four tile kinds
PLAYERS = [dict(user_id=1001, name='alice', seat=0), dict(user_id=1002, name='bob', seat=1),
           dict(user_id=1003, name='carol', seat=2)]
WATCHER = dict(user_id=2001, name='dave', seat=2, spectator=1)
PROXY_KINDS = {  # name: (Plaza.ini Sock value, port setting, login)
    'socks4': (1, 'DANTE_PORT', False),
    'socks5': (3, 'DANTE_PORT', False),
    'socks5-login': (3, 'DANTE_AUTH_PORT', True),
    'microsocks': (3, 'MICROSOCKS_PORT', True),
    'http': (4, 'TINYPROXY_PORT', False),
}


class NoBoard(Exception):
    """The client runs, but its main window shows no board window."""


def windows_path(path: str) -> str:
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def png_from_bmp(bmp: bytes) -> bytes:
    """A 24-bit bottom-up BMP as PNG, with zlib (no image library needed)."""
    offset, = struct.unpack_from('<I', bmp, 10)
    width, height, _planes, bits = struct.unpack_from('<iiHH', bmp, 18)
    if bits != 24 or width <= 0 or height <= 0:
        raise ValueError('not a 24-bit bottom-up bitmap')
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bmp[offset + y * stride: offset + y * stride + width * 3]
        rgb = bytearray(row)
        rgb[0::3], rgb[2::3] = row[2::3], row[0::3]
        rows.append(b'\0' + bytes(rgb))

    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    header = struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(b''.join(rows), 6))
            + chunk(b'IEND', b''))


def read_png(data: bytes) -> tuple[int, int, list[bytes], int]:
    """Width, height, unfiltered rows and bytes per pixel of an 8-bit,
    non-interlaced RGB or RGBA PNG (what the build's images and our
    screenshots are)."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG')
    pos, idat, width = 8, b'', None
    while pos < len(data):
        size, = struct.unpack_from('>I', data, pos)
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + size]
        if kind == b'IHDR':
            width, height, depth, colour, _c, _f, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError('a PNG of a kind this reader does not take')
            bpp = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += body
        pos += 12 + size
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, previous = [], bytes(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                row[i] = (row[i] + predictor) & 0xFF
        rows.append(bytes(row))
        previous = row
    return width, height, rows, bpp


def pixel(image: tuple[int, int, list[bytes], int], x: int, y: int) -> tuple[int, int, int]:
    _w, _h, rows, bpp = image
    return tuple(rows[y][x * bpp:x * bpp + 3])


class Screen:
    """A screen of one client's own, as on a player's own machine: an Xvfb
    display with a copy of the Wine prefix and a wine server of its own. The
    screenshots and pixel reads of the client then show the client's windows
    only, never a window of another client or of a program that runs beside
    the run on a shared display."""

    def __init__(self, folder: str, width: int = 1280, height: int = 1024) -> None:
        self.prefix = os.path.join(folder, 'prefix')
        self.xvfb: subprocess.Popen | None = None
        try:
            self._start(width, height)
        except BaseException:
            self.close()
            raise

    def _start(self, width: int, height: int) -> None:
        template = os.path.join(os.environ.get('RUVO_CACHE', '/var/cache/ruvo'), 'wineprefix')
        shutil.rmtree(self.prefix, ignore_errors=True)
        subprocess.run(['cp', '-a', template, self.prefix], check=True)
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0', '%dx%dx24' % (width, height),
                                      '-nolisten', 'tcp'], pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            number = display.readline().strip()
        if not number:
            raise RuntimeError('Xvfb did not start')
        self.env = dict(os.environ, DISPLAY=':' + number, WINEPREFIX=self.prefix)
        self._wineserver('-p')

    def _wineserver(self, option: str) -> None:
        subprocess.run(['wineserver', option], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def close(self) -> None:
        if hasattr(self, 'env'):
            # Ends every Wine process of the screen's prefix, also a client
            # whose lobby is gone.
            self._wineserver('-k')
            self._wineserver('-w')
        if self.xvfb is None:
            shutil.rmtree(self.prefix, ignore_errors=True)
            return
        self.xvfb.terminate()
        try:
            self.xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()
            self.xvfb.wait()
        self.xvfb = None
        shutil.rmtree(self.prefix, ignore_errors=True)


class Client:
    """One client at the table, through a test lobby of its own (on a screen
    of its own when the run gives each client one)."""

    def __init__(self, run: 'TableRun', name: str, user: dict, spectator: bool) -> None:
        self.run = run
        self.name = name
        self.user = user
        self.spectator = spectator
        self.dir = os.path.join(run.work_dir, name)
        os.makedirs(self.dir, exist_ok=True)
        self.screen = Screen(self.dir) if run.own_screens else None
        try:
            self._open()
        except BaseException:
            if self.screen:
                self.screen.close()
            raise

    def _open(self) -> None:
        run = self.run
        self.folder = os.path.join(self.dir, 'Ruvo')
        shutil.copytree(run.program_dir, self.folder, ignore=shutil.ignore_patterns('Ruvo.ini', '*.log'),
                        dirs_exist_ok=True)
        with open(os.path.join(self.folder, 'Ruvo.ini'), 'w', newline='\r\n') as ini:
            ini.write('[KEYS]\nServer=%s\nLobby=%s\n' % (SERVER_KEY, LOBBY_KEY))
        self.lobby_exe = run.lobby_exe
        if self.screen:
            # A lobby program of its own, so that its proxy settings
            # (Plaza.ini beside it) are the run's, whatever other runs and
            # tests write beside the built one.
            self.lobby_exe = os.path.join(self.dir, 'lobby', os.path.basename(run.lobby_exe))
            os.makedirs(os.path.dirname(self.lobby_exe), exist_ok=True)
            shutil.copy2(run.lobby_exe, self.lobby_exe)
        args = types.SimpleNamespace(case_dir=self.dir, lobby=self.lobby_exe,
                                     client=os.path.join(self.folder, 'Ruvo.exe'))
        self.lobby = ls.LobbySession(args, self.screen.env if self.screen else run.env)
        self.lobby.guard = threading.RLock()
        self.pid: int | None = None
        self.last_usage: dict[str, str] = {}     # the whole last usage line, its thread times too

    def field_line(self) -> bytes:
        fields = [GAME_ID, '127.0.0.1', str(ROOM['number']), str(self.lobby.window), '5', str(self.user['user_id']),
                  TABLE, str(self.user['seat']), '1' if self.spectator else '0', '0', TITLE, str(self.run.port)]
        return b'"' + '|'.join(fields).encode('gbk') + b'"'

    def start(self) -> None:
        self.pid = self.lobby.start(self.field_line())
        try:
            self.lobby.wait('game_window', lambda e: e.number('pid') == self.pid, timeout=30)
        except ls.CaseFailed as failed:
            # A client that never names its main window to the lobby has no
            # table to play at.
            raise NoBoard(str(failed)) from failed
        self.send_table_data()

    def send_table_data(self) -> None:
        """The lobby's table data (WM_COPYDATA of type 1, enciphered) to the
        game window that registered last: the client enters the table."""
        seated = [dict(p) for p in PLAYERS]
        spectators = [dict(self.user)] if self.spectator else []
        plain = tf.build(ROOM, seated, spectators)
        padded = plain + bytes(-len(plain) % 16)
        with self.lobby.guard:
            self.lobby.command('send 1 %s' % nepwire.aes_ecb_encrypt(bytes.fromhex(LOBBY_KEY), padded).hex())
            sent = self.lobby.wait('sent', lambda e: e.number('type') == 1 and not getattr(e, 'taken', False))
            sent.taken = True

    def clicker(self) -> ap.Clicker:
        return ap.Clicker(self.lobby, self.pid)

    def has_board(self, timeout: float) -> bool:
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.clicker().find(ap.BOARD_WINDOW):
                return True
            time.sleep(0.5)
        return False

    def usage(self) -> dict[str, int]:
        with self.lobby.guard:
            self.lobby.command('usage %d' % self.pid)
            event = self.lobby.wait('usage', lambda e: not getattr(e, 'taken', False)
                                    and e.values.get('pid') == str(self.pid))
            event.taken = True
        self.last_usage = event.values
        return {k: int(v) for k, v in event.values.items() if v.isdigit()}

    def timed_paints(self, count: int) -> tuple[float, float, float] | None:
        """Microseconds of one full paint of the board window and of one
        BitBlt of it (medians of alternating rounds over count of each), and
        the CPU time of the window's thread per paint."""
        with self.lobby.guard:
            self.lobby.command('paint %d %d %d %d' % (self.pid, ap.BOARD_WINDOW[0], ap.BOARD_WINDOW[1], count))
            event = self.lobby.wait('painted', lambda e: not getattr(e, 'taken', False), timeout=60)
            event.taken = True
        if event.values.get('ok') != '1':
            return None
        return (float(event.values['paint_us']), float(event.values['blit_us']),
                float(event.values.get('paint_cpu_us', 0)))

    def shot(self, path: str) -> bool:
        bmp = path + '.bmp'
        with self.lobby.guard:
            self.lobby.command('shot %s' % windows_path(bmp))
            event = self.lobby.wait('shot', lambda e: not getattr(e, 'taken', False), timeout=20)
            event.taken = True
        if event.values.get('ok') != '1' or not os.path.exists(bmp):
            return False
        with open(bmp, 'rb') as raw:
            png = png_from_bmp(raw.read())
        os.remove(bmp)
        with open(path, 'wb') as out:
            out.write(png)
        return True

    def ended(self) -> bool:
        return any(e.kind == 'exit' and e.values.get('pid') == str(self.pid) for e in self.lobby.events) or \
            self._poll_exit()

    def _poll_exit(self) -> bool:
        try:
            with self.lobby.guard:
                self.lobby.wait('exit', lambda e: e.values.get('pid') == str(self.pid), timeout=0.05)
                return True
        except ls.CaseFailed:
            return False

    def board_rect(self) -> tuple[int, int] | None:
        """The board window's left and top on the screen."""
        if not self.clicker().find(ap.BOARD_WINDOW):
            return None
        found = [e for e in self.lobby.events if e.kind == 'found' and e.values.get('window') != '0'][-1]
        return int(found.values['left']), int(found.values['top'])

    def grab_board(self, path: str):
        """The board window's pixels as the screen shows them, cut from a
        screenshot (saved at path); None when there is no board window."""
        at = self.board_rect()
        if at is None or not self.shot(path):
            return None
        with open(path, 'rb') as png:
            width, height, rows, bpp = read_png(png.read())
        left, top = at
        board_w, board_h = ap.BOARD_WINDOW
        cut = [row[left * bpp:(left + board_w) * bpp] for row in rows[top:top + board_h]]
        return board_w, len(cut), cut, bpp

    def close(self) -> None:
        try:
            self.lobby.close()
        finally:
            if self.screen:
                self.screen.close()


class TableRun:
    """The table server, its control session and the clients of one run."""

    def __init__(self, args, own_screens: bool = False) -> None:
        self.own_screens = own_screens
        self.program_dir = args.program_dir
        self.lobby_exe = args.lobby
        self.work_dir = args.work_dir
        os.makedirs(self.work_dir, exist_ok=True)
        self.state = os.path.join(self.work_dir, 'tableserver.state')
        self.env = dict(os.environ)
        self.clients: list[Client] = []
        self.proxies_dir: str | None = None
        # The lobby's proxy settings, beside the lobby program; a run without
        # a proxy says so, whatever an earlier run left there.
        self.plaza = '[PROXY]\r\nNeed=0\r\n'
        self.table: ap.TableEvents | None = None
        try:
            self._start_table()
        except BaseException:
            self.close()
            raise

    def _start_table(self) -> None:
        subprocess.run([sys.executable, os.path.join(HERE, 'tableserver.py'), 'start', '--state-file', self.state,
                        '--log', os.path.join(self.work_dir, 'tableserver.log')], check=True)
        with open(self.state) as state:
            host, port = state.read().split()
        self.table = ap.TableEvents(host, int(port))

    def open_table(self, bots: list[int], every_ms: int = 1500, out_steps: int = 20, bots_ready: bool = True) -> None:
        """bots_ready False: the scripted seats get ready only when told
        ("ready SEAT"), so that no round starts before the test wants it."""
        self.port = int(self.table.command('listen %s' % SERVER_KEY)[-1].split()[1])
        for player in PLAYERS:
            self.table.command('user %d name=%s' % (player['user_id'], player['name']))
        for seat in bots:
            self.table.command('bot %d %d every=%d out=%d ready=%d'
                               % (seat, PLAYERS[seat]['user_id'], every_ms, out_steps, 1 if bots_ready else 0))

    def use_proxy(self, kind: str) -> None:
        sock, port_name, login = PROXY_KINDS[kind]
        self.proxies_dir = os.path.join(self.work_dir, 'proxies')
        subprocess.run([sys.executable, os.path.join(HERE, 'proxies', 'proxies.py'), 'start', '--state-dir',
                        self.proxies_dir], check=True)
        settings = {}
        with open(os.path.join(self.proxies_dir, 'proxies.env')) as env:
            for line in env:
                name, eq, value = line.strip().partition('=')
                if eq:
                    settings[name] = value
        lines = ['[PROXY]', 'Need=1', 'Port=' + settings[port_name], 'Sock=%d' % sock, 'Host=127.0.0.1']
        if login:
            lines += ['User=' + settings['PROXY_USER'], 'pwd=' + settings['PROXY_PASSWORD']]
        self.plaza = '\r\n'.join(lines) + '\r\n'

    def add_client(self, name: str, user: dict, spectator: bool = False) -> Client:
        client = Client(self, name, user, spectator)
        self.clients.append(client)
        lobby_dir = os.path.dirname(os.path.abspath(client.lobby_exe))
        with open(os.path.join(lobby_dir, 'Plaza.ini'), 'w', newline='') as plaza:
            plaza.write(self.plaza)
        client.start()
        return client

    def close(self) -> None:
        """Stops everything the run started; a second Ctrl-C or SIGTERM
        meanwhile does not cut it short."""
        handlers = {number: signal.signal(number, signal.SIG_IGN) for number in (signal.SIGINT, signal.SIGTERM)}
        try:
            for client in self.clients:
                try:
                    client.close()
                except Exception:
                    pass
            if self.table:
                self.table.close()
            subprocess.run([sys.executable, os.path.join(HERE, 'tableserver.py'), 'stop', '--state-file', self.state])
            if self.proxies_dir:
                subprocess.run([sys.executable, os.path.join(HERE, 'proxies', 'proxies.py'), 'stop', '--state-dir',
                                self.proxies_dir])
        finally:
            for number, handler in handlers.items():
                signal.signal(number, handler)


class Recorder:
    """Screenshots at the round's moments and, between them, frames of an
    animation taken from a thread of its own."""

    def __init__(self, client: Client, folder: str | None) -> None:
        self.client = client
        self.folder = folder
        self.frames = 0
        self.moments: list[str] = []
        self._stop = threading.Event()
        self._lock = threading.Lock()
        self._thread: threading.Thread | None = None
        if folder:
            os.makedirs(os.path.join(folder, 'animation'), exist_ok=True)

    def moment(self, name: str) -> None:
        if not self.folder:
            return
        with self._lock:
            path = os.path.join(self.folder, '%02d-%s.png' % (len(self.moments) + 1, name))
            if self.client.shot(path):
                self.moments.append(path)

    def start_animation(self, period: float = 0.5, most: int = 120) -> None:
        if not self.folder:
            return

        def run() -> None:
            while not self._stop.wait(period) and self.frames < most:
                with self._lock:
                    try:
                        shot = self.client.shot(os.path.join(self.folder, 'animation', 'frame%03d.png' % self.frames))
                    except (OSError, ls.CaseFailed):
                        return      # the lobby is gone: the run is ending
                    if shot:
                        self.frames += 1
        self._thread = threading.Thread(target=run, daemon=True)
        self._thread.start()

    def stop(self) -> None:
        self._stop.set()
        if self._thread:
            self._thread.join(timeout=30)


def play_together(autos: list[ap.AutoPlayer]) -> list[ap.RoundPlayed]:
    """One round, every auto-player on a thread of its own."""
    played: list = [None] * len(autos)
    errors: list[BaseException] = []

    def one(index: int) -> None:
        try:
            auto = autos[index]
            played[index] = auto.play_round(auto.wait_round_start(timeout=60))
        except BaseException as error:  # reported below, on the caller's thread
            errors.append(error)
    threads = [threading.Thread(target=one, args=(i,), daemon=True) for i in range(len(autos))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if errors:
        raise errors[0]
    return played


def stop_on_sigterm() -> None:
    """SIGTERM from now on ends the run as Ctrl-C does: everything it
    started is stopped on the way out."""
    def stop_on_signal(number, _frame):
        raise KeyboardInterrupt('signal %d' % number)
    signal.signal(signal.SIGTERM, stop_on_signal)


def play(args) -> int:
    stop_on_sigterm()
    # Without a person at the display every client has a screen of its own,
    # so that the screenshots show the client they are of.
    try:
        run = TableRun(args, own_screens=not args.person)
    except KeyboardInterrupt:
        print('Interrupted; stopping everything that was started.')
        return 130
    began = time.monotonic()
    try:
        if args.proxy:
            run.use_proxy(args.proxy)
        bots = [] if args.clients == 3 else [0, 1]
        run.open_table(bots)
        seats = [0, 1, 2] if args.clients == 3 else [2]
        players = [run.add_client('seat%d' % s, PLAYERS[s]) for s in seats]
        if args.spectator:
            run.add_client('spectator', WATCHER, spectator=True)
        run.table.command('set clock=auto')
        if not players[-1].has_board(timeout=30):
            print('The client runs, but its main window shows no board window: nothing to play.')
            return 1
        if args.person:
            print('The table is open on display %s: play at seat %d; close the game window to end.'
                  % (os.environ.get('DISPLAY', '?'), seats[-1]))
            for client in players:
                client.lobby.wait('exit', lambda e, c=client: e.number('pid') == c.pid, timeout=3600)
            return 0
        recorder = Recorder(players[-1], args.shots)
        autos = [ap.AutoPlayer(run.table.feed(), c.clicker(), s, recorder.moment if c is players[-1] else lambda n: None)
                 for c, s in zip(players, seats)]
        results = []
        time.sleep(4.0)      # the board window draws its pictures once they are loaded
        recorder.moment('table')
        for auto in autos:
            if not auto.press_start():
                print('The start button of seat %d took no click: no ready was sent.' % auto.seat)
                return 1
        recorder.start_animation()
        for number in range(args.rounds):
            played = play_together(autos)
            results.append(played[-1])
            leave = number == args.rounds - 1
            for auto in autos:
                auto.wait_results()
            recorder.moment('results')
            for auto, client in zip(autos, players):
                if not auto.leave_or_continue(leave, client.ended):
                    print('The %s button of seat %d\'s result dialog took no click.'
                          % ('exit' if leave else 'continue', auto.seat))
                    return 1
        recorder.stop()
        for client in players:
            client.lobby.wait('exit', lambda e, c=client: e.number('pid') == c.pid, timeout=60)
        last = results[-1]
        where = (' Screenshots in %s (%d moments, %d animation frames).' %
                 (args.shots, len(recorder.moments), recorder.frames)) if args.shots else ''
        print('Round played: %d round(s), winner seat %s, %d pairs cleared, %d rows added, %.0f s.%s'
              % (len(results), last.winner, sum(r.pairs for r in results), sum(r.add_rows for r in results),
                 time.monotonic() - began, where))
        return 0
    except NoBoard as why:
        print('The client runs, but its main window is not the game\'s (%s): nothing to play.' % why)
        return 1
    except KeyboardInterrupt:
        print('Interrupted; stopping everything that was started.')
        return 130
    finally:
        run.close()


def main() -> int:
    parser = argparse.ArgumentParser(description='A round of the game, end to end.')
    parser.add_argument('--program-dir', required=True)
    parser.add_argument('--lobby', required=True)
    parser.add_argument('--work-dir', required=True)
    parser.add_argument('--person', action='store_true')
    parser.add_argument('--clients', type=int, choices=(1, 3), default=1)
    parser.add_argument('--spectator', action='store_true')
    parser.add_argument('--proxy', choices=sorted(PROXY_KINDS))
    parser.add_argument('--rounds', type=int, default=1)
    parser.add_argument('--shots')
    args = parser.parse_args()
    return play(args)


if __name__ == '__main__':
    sys.exit(main())
