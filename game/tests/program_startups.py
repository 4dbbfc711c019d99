#!/usr/bin/python3
"""Start-ups of the program Ruvo.exe as the build installs it, through the
test lobby (framework/tests/lobby_startups.py drives it) and against the
table server of the test peers.

Each case copies the program folder into a folder of its own (so that the
settings the program writes at exit are the case's), starts the program
from the test lobby with a field line, and checks what the table server, the
audio library stand-in's journal and the settings file show.

    program_startups.py --list
    program_startups.py --lobby EXE --program-dir DIR --peer-dir DIR --work-dir DIR --case NAME
"""

from __future__ import annotations

import configparser
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'framework', 'tests'))
import lobby_startups as ls  # noqa: E402

VERSION_CHECK = 201001  # the version check's request code

SERVER_KEY = '4c1d0e9b7a6f58e3d2c1b0a99f8e7d6c'
LOBBY_KEY = '5a0c9e13f27b48d6a1e3c07b9d2f6e84'
WAIT = 30.0
# The user-information popup's refresh link.
USER_REFRESH_LINK = 1035


class TableControl:
    """One session of the table server's control connection."""

    def __init__(self, state_file: str) -> None:
        with open(state_file) as state:
            host, port = state.read().split()
        self.sock = socket.create_connection((host, int(port)), timeout=WAIT)
        self.pending = b''
        self.events: list[str] = []

    def line(self) -> str:
        while b'\n' not in self.pending:
            data = self.sock.recv(65536)
            if not data:
                raise ls.CaseFailed('the table server closed the control connection')
            self.pending += data
        line, self.pending = self.pending.split(b'\n', 1)
        return line.decode('utf-8', 'replace').rstrip('\r')

    def send(self, text: str) -> None:
        self.sock.sendall(text.encode('ascii') + b'\n')

    def wait_for(self, prefix: str, timeout: float = WAIT) -> str:
        for event in self.events:
            if event.startswith(prefix):
                self.events.remove(event)
                return event
        self.sock.settimeout(timeout)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                event = self.line()
            except socket.timeout:
                break
            if event.startswith(prefix):
                return event
            self.events.append(event)
        raise ls.CaseFailed('the table server showed no %r; seen %r' % (prefix, self.events[-8:]))

    def close(self) -> None:
        self.sock.close()


def program_folder(args) -> str:
    """A copy of the installed program folder with settings of the case."""
    folder = os.path.join(args.case_dir, 'Ruvo')
    shutil.copytree(args.program_dir, folder, ignore=shutil.ignore_patterns('Ruvo.ini', '*.log'))
    with open(os.path.join(folder, 'Ruvo.ini'), 'w', newline='\r\n') as ini:
        ini.write('[KEYS]\nServer=%s\nLobby=%s\n' % (SERVER_KEY, LOBBY_KEY))
    return folder


def field_line(lobby_window: int, port: int) -> bytes:
    fields = ['7', '127.0.0.1', '3', str(lobby_window), '5', '1001', '2', '0', '0', '0', '三人桌', str(port)]
    return b'"' + '|'.join(fields).encode('gbk') + b'"'


def gameset(folder: str) -> dict[str, str]:
    settings = configparser.ConfigParser()
    settings.optionxform = str
    settings.read(os.path.join(folder, 'Ruvo.ini'), encoding='gbk')
    return dict(settings['GAMESET']) if settings.has_section('GAMESET') else {}


def journal(path: str) -> list[str]:
    if not os.path.exists(path):
        return []
    with open(path, encoding='ascii', errors='replace') as lines:
        return [line.rstrip('\n') for line in lines]


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(('127.0.0.1', 0))
        return probe.getsockname()[1]


def no_server(args, lobby, audio: str) -> None:
    """A failed connection ends the start-up; exit still writes the three
    settings and the audio library was never started."""
    pid = lobby.start(field_line(lobby.window, free_port()))
    lobby.wait('exit', lambda event: event.number('pid') == pid, timeout=60)
    settings = gameset(args.folder)
    ls.check(settings == {'TableColor': '24576', 'Sound': '1', 'BgSound': '1'},
             'exit leaves the three settings and no others: %r' % settings)
    ls.check(not any(line.startswith('BASS_Init') for line in journal(audio)),
             'the sound manager starts only after the main window: %r' % journal(audio)[:4])


def connects(args, lobby, audio: str) -> None:
    """Connected and version checked, the program opens its main window and
    then starts its sound manager."""
    table = TableControl(os.path.join(args.peer_dir, 'tableserver.state'))
    try:
        table.send('listen %s clock=manual' % SERVER_KEY)
        port = int(table.wait_for('port ').split()[1])
        # The version reply is held back, so the connecting text stays up
        # until the lobby's watcher has seen it.
        table.send('hold %d' % VERSION_CHECK)
        table.wait_for('ok')
        lobby.start(field_line(lobby.window, port))
        table.wait_for('greeting ')
        shown = lobby.wait('status', lambda event: 'show' in event.words)
        ls.check(shown.text() == ls.CONNECTING, 'connecting first, got %r' % shown.text())
        ls.check(not any(line.startswith('BASS_Init') for line in journal(audio)),
                 'no sound before the version is checked: %r' % journal(audio)[:4])
        table.send('release %d' % VERSION_CHECK)
        table.wait_for('replied ')
        deadline = time.monotonic() + WAIT
        while not any(line.startswith('BASS_Init') for line in journal(audio)):
            ls.check(time.monotonic() < deadline, 'the sound manager was started: %r' % journal(audio)[:4])
            time.sleep(0.2)
        lobby.wait('status', lambda event: 'hide' in event.words)
    finally:
        table.close()


class Screen:
    """An Xvfb display of a given size with a Wine prefix and wine server of
    its own, so that the program's screen is that size and no other test
    sees it; the display's framebuffer (XWD) is read back as the screenshot."""

    def __init__(self, case_dir: str, width: int, height: int) -> None:
        self.dir = os.path.join(case_dir, 'screen')
        os.makedirs(self.dir)
        self.prefix = os.path.join(self.dir, 'prefix')
        template = os.path.join(os.environ.get('RUVO_CACHE', '/var/cache/ruvo'), 'wineprefix')
        subprocess.run(['cp', '-a', template, self.prefix], check=True)
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0', '%dx%dx24' % (width, height),
                                      '-fbdir', self.dir, '-nolisten', 'tcp'], pass_fds=(write_end,),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            self.display = ':' + display.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display, WINEPREFIX=self.prefix)
        subprocess.run(['wineserver', '-p'], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def pixels(self, path: str | None = None):
        """(width, height, pixel(x, y) -> (r, g, b)) of the screen as it is now."""
        with open(path or os.path.join(self.dir, 'Xvfb_screen0'), 'rb') as framebuffer:
            data = framebuffer.read()
        words = struct.unpack('>25I', data[:100])
        header, width, height, byte_order, bytes_per_line, colours = (words[0], words[4], words[5], words[7], words[12],
                                                                      words[19])
        start = header + colours * 12

        def pixel(x: int, y: int):
            at = start + y * bytes_per_line + x * 4
            if byte_order == 0:
                return data[at + 2], data[at + 1], data[at]
            return data[at + 1], data[at + 2], data[at + 3]
        return width, height, pixel

    def close(self) -> None:
        subprocess.run(['wineserver', '-k'], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(['wineserver', '-w'], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        self.xvfb.terminate()
        self.xvfb.wait()


def read_bmp(path: str):
    """(width, height, pixel(x, y) -> (r, g, b)) of a 24- or 32-bit BMP file."""
    with open(path, 'rb') as picture:
        data = picture.read()
    offset = struct.unpack_from('<I', data, 10)[0]
    width, height = struct.unpack_from('<ii', data, 18)
    bits = struct.unpack_from('<H', data, 28)[0]
    step = bits // 8
    stride = (width * step + 3) & ~3
    bottom_up = height > 0
    height = abs(height)

    def pixel(x: int, y: int):
        row = height - 1 - y if bottom_up else y
        at = offset + row * stride + x * step
        return data[at + 2], data[at + 1], data[at]
    return width, height, pixel


def read_png(path: str):
    """(width, height, pixel(x, y) -> (r, g, b, a)) of an 8-bit RGBA PNG without interlacing."""
    with open(path, 'rb') as picture:
        data = picture.read()
    at, chunks, width, height = 8, b'', 0, 0
    while at < len(data):
        length, kind = struct.unpack_from('>I4s', data, at)
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack_from('>IIBB', body)
            assert depth == 8 and colour == 6, 'an RGBA picture'
        elif kind == b'IDAT':
            chunks += body
        at += 12 + length
    raw = zlib.decompress(chunks)
    stride = width * 4
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line

    def pixel(x: int, y: int):
        at = x * 4
        return tuple(rows[y][at:at + 4])
    return width, height, pixel


def tile_found(screen, picture, left: int, top: int, right: int, bottom: int, points: int = 24) -> float:
    """The best share of sample points of the area that show picture tiled,
    over every offset of the tiling."""
    width, height, colour = picture
    samples = [(left + (right - left) * i // points, top + (bottom - top) * ((i * 7) % points) // points)
               for i in range(points)]
    shown = [screen(x, y) for x, y in samples]
    best = 0.0
    for dy in range(height):
        for dx in range(width):
            hits = sum(1 for (x, y), seen in zip(samples, shown) if colour((x + dx) % width, (y + dy) % height) == seen)
            best = max(best, hits / points)
            if best == 1.0:
                return best
    return best


def whole_window(args, lobby, audio: str) -> None:
    """The program, started by the lobby and at its table, shows its whole
    main window skinned: the dark green bar, the table cloth with the board
    over it, the operate strip's background, the splitter's bar header, and
    the right column's panes."""
    screen = args.screen
    table = TableControl(os.path.join(args.peer_dir, 'tableserver.state'))
    try:
        table.send('listen %s clock=manual' % SERVER_KEY)
        port = int(table.wait_for('port ').split()[1])
        lobby.start(field_line(lobby.window, port))
        game = lobby.wait('game_window')
        table.wait_for('replied ')
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
        import nepwire
        import tablefixture
        plain = tablefixture.build(tablefixture.ROOM, tablefixture.SEATED, tablefixture.SPECTATORS)
        padded = plain + bytes(-len(plain) % 16)
        lobby.command('send 1 %s' % nepwire.aes_ecb_encrypt(bytes.fromhex(LOBBY_KEY), padded).hex())
        lobby.wait('sent', lambda event: event.number('type') == 1)
        table.wait_for('entered ')

        skin = os.path.join(args.folder, 'skins', 'skin1')
        cloth = read_bmp(os.path.join(skin, 'TableCloth.bmp'))
        operate = read_bmp(os.path.join(skin, 'OperateBK.bmp'))
        header = read_bmp(os.path.join(skin, 'SplitterVerBKHeader.bmp'))
        board = read_png(os.path.join(args.folder, 'data', 'bg.png'))
        green = (0, 64, 0)
        deadline = time.monotonic() + WAIT
        while True:
            width, height, pixel = screen.pixels()
            bar_rows = [y for y in range(height // 3) if pixel(10, y) == green and pixel(width - 30, y) == green]
            findings = {}
            if bar_rows:
                below = bar_rows[-1] + 4
                table_right = width * 3 // 4 + 20
                findings['cloth'] = tile_found(pixel, cloth, 2, below + 2, 8, height - 8)
                findings['operate strip'] = tile_found(pixel, operate, table_right + 12, below + 1, width - 60,
                                                       below + 10)
                # The bar's columns right of the table pane's edge, below the splitter's border.
                findings['splitter header'] = tile_found(pixel, header, table_right + 2, below + 2, table_right + 5,
                                                         below + 40, points=12)
                # The board picture stands centred in the table pane: its middle rows, where no tile covers it.
                bw, bh, bpix = board
                board_left = (table_right + 2 - bw) // 2
                board_top = below + (height - below - bh) // 2
                matches = 0
                tries = 0
                for x in range(30, bw - 30, 37):
                    for y in (4, 8, bh - 6):
                        r, g, b, a = bpix(x, y)
                        if a != 255:
                            continue
                        tries += 1
                        if any(0 <= board_top + y + dy < height and 0 <= board_left + x + dx < width and
                               pixel(board_left + x + dx, board_top + y + dy) == (r, g, b)
                               for dy in range(-30, 31) for dx in range(-3, 4)):
                            matches += 1
                findings['board'] = matches / tries if tries else 0.0
            if bar_rows and all(share >= 0.9 for share in findings.values()):
                break
            if time.monotonic() > deadline:
                # Left in the case's folder for a look (xwud -in screenshot.xwd).
                shutil.copy(os.path.join(screen.dir, 'Xvfb_screen0'), os.path.join(args.case_dir, 'screenshot.xwd'))
                raise ls.CaseFailed('the main window shows its skin: bar rows %r, shares %r' %
                                    (bar_rows[:3] + bar_rows[-2:], findings))
            time.sleep(0.5)

        # The lobby shows a user: the popup's refresh link asks the lobby again for that user.
        shown = tablefixture.pack_fields(tablefixture.USER_SIZE, tablefixture.USER_FIELDS,
                                         dict(user_id=1003, name='carol', seat=2, won=3, lost=1, disconnections=1))
        padded = shown + bytes(-len(shown) % 16)
        lobby.command('send 7 %s' % nepwire.aes_ecb_encrypt(bytes.fromhex(LOBBY_KEY), padded).hex())
        lobby.wait('sent', lambda event: event.number('type') == 7)
        deadline = time.monotonic() + WAIT
        while True:
            lobby.command('click %d' % USER_REFRESH_LINK)
            clicked = lobby.wait('clicked')
            lobby.events.remove(clicked)
            if clicked.number('ok') == 1:
                break
            ls.check(time.monotonic() < deadline, 'the user-information popup with its refresh link is shown')
            time.sleep(0.2)
        asked = lobby.wait('show_user')
        ls.check(asked.number('wparam') == game.number('wparam') and asked.number('lparam') == 1003,
                 'the refresh link asks the lobby for user 1003 of the main window: %r' % asked.words)
    finally:
        table.close()


CASES = {'NoServerEndsAndSavesTheSettings': no_server, 'ConnectsOpensTheWindowThenTheSound': connects,
         'AtTheTableTheWholeMainWindowShowsSkinned': whole_window}
# Cases on an Xvfb display of their own of this size.
SCREENS = {'AtTheTableTheWholeMainWindowShowsSkinned': (1024, 768)}


def run_case(args) -> int:
    args.case_dir = tempfile.mkdtemp(prefix=args.case + '-', dir=args.work_dir)
    args.folder = program_folder(args)
    args.client = os.path.join(args.folder, 'Ruvo.exe')
    audio = os.path.join(args.case_dir, 'audio.log')
    env = dict(os.environ)
    env['RUVO_BASS_JOURNAL'] = ls.windows_path(audio)
    args.screen = None
    if args.case in SCREENS:
        args.screen = Screen(args.case_dir, *SCREENS[args.case])
        env.update(args.screen.env)
    try:
        lobby = ls.LobbySession(args, env)
    except Exception:
        if args.screen:
            args.screen.close()
        raise
    try:
        CASES[args.case](args, lobby, audio)
    except ls.CaseFailed as failed:
        print('FAILED %s: %s' % (args.case, failed))
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        lobby.close()
        if args.screen:
            args.screen.close()
    print('passed %s' % args.case)
    shutil.rmtree(args.case_dir, ignore_errors=True)
    return 0


def main() -> int:
    return ls.case_main('Start-ups of the installed program.', CASES, ['--lobby', '--program-dir', '--peer-dir', '--work-dir'], run_case)

if __name__ == '__main__':
    sys.exit(main())
