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

import argparse
import configparser
import os
import shutil
import socket
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'framework', 'tests'))
import lobby_startups as ls  # noqa: E402

VERSION_CHECK = 201001  # the version check's request code

SERVER_KEY = '4c1d0e9b7a6f58e3d2c1b0a99f8e7d6c'
LOBBY_KEY = '5a0c9e13f27b48d6a1e3c07b9d2f6e84'
WAIT = 30.0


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


CASES = {'NoServerEndsAndSavesTheSettings': no_server, 'ConnectsOpensTheWindowThenTheSound': connects}


def run_case(args) -> int:
    args.case_dir = tempfile.mkdtemp(prefix=args.case + '-', dir=args.work_dir)
    args.folder = program_folder(args)
    args.client = os.path.join(args.folder, 'Ruvo.exe')
    audio = os.path.join(args.case_dir, 'audio.log')
    env = dict(os.environ)
    env['RUVO_BASS_JOURNAL'] = ls.windows_path(audio)
    lobby = ls.LobbySession(args, env)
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
    print('passed %s' % args.case)
    shutil.rmtree(args.case_dir, ignore_errors=True)
    return 0


def main() -> int:
    parser = argparse.ArgumentParser(description='Start-ups of the installed program.')
    parser.add_argument('--list', action='store_true')
    parser.add_argument('--lobby')
    parser.add_argument('--program-dir')
    parser.add_argument('--peer-dir')
    parser.add_argument('--work-dir')
    parser.add_argument('--case', choices=sorted(CASES))
    args = parser.parse_args()
    if args.list:
        print('\n'.join(CASES))
        return 0
    if not (args.lobby and args.program_dir and args.peer_dir and args.work_dir and args.case):
        parser.error('--lobby, --program-dir, --peer-dir, --work-dir and --case are needed')
    os.makedirs(args.work_dir, exist_ok=True)
    return run_case(args)


if __name__ == '__main__':
    sys.exit(main())
