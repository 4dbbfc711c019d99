#!/usr/bin/python3
"""Start-ups of the test client with the framework's own connection, through
the test lobby, to the loopback table server: directly and through each of
Debian's real proxies (the lobby's Plaza.ini names the proxy). Each case
checks that the client connected, greeted the server and checked its
version, as the lobby and the table server see it.

Command line (run with /usr/bin/python3; Wine, its prefix and the display
come from the environment):

    conn_startups.py --list
    conn_startups.py --lobby EXE --client EXE --work-dir DIR --peer-dir DIR --case NAME
"""

from __future__ import annotations

import configparser
import os
import shutil
import socket
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lobby_startups as ls  # noqa: E402

WAIT = 30.0
GREETING = b'Mzkkd! Eqla.\x00'
VERSION_CHECK = 201001


class TableSession:
    """One control session of the table server (its own table)."""

    def __init__(self, peer_dir: str) -> None:
        with open(os.path.join(peer_dir, 'tableserver.state')) as state:
            host, port = state.read().split()
        self.sock = socket.create_connection((host, int(port)), timeout=WAIT)
        self.pending = b''
        self.events: list[str] = []

    def _line(self, deadline: float) -> str:
        while b'\n' not in self.pending:
            self.sock.settimeout(max(0.1, deadline - time.monotonic()))
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ls.CaseFailed('the table server closed its control connection')
            self.pending += chunk
        line, self.pending = self.pending.split(b'\n', 1)
        return line.decode('utf-8').rstrip('\r')

    def command(self, line: str) -> None:
        self.sock.sendall(line.encode('ascii') + b'\n')
        deadline = time.monotonic() + WAIT
        while True:
            answer = self._line(deadline)
            if answer == 'ok' or answer.startswith('port '):
                self.answer = answer
                return
            if answer.startswith('fail '):
                raise ls.CaseFailed('table server: %s for %r' % (answer, line))
            self.events.append(answer)

    def wait(self, prefix: str, timeout: float = WAIT) -> str:
        for event in self.events:
            if event.startswith(prefix):
                self.events.remove(event)
                return event
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                line = self._line(deadline)
            except socket.timeout:
                break
            if line.startswith(prefix):
                return line
            self.events.append(line)
        raise ls.CaseFailed('no %r from the table server; seen %r' % (prefix, self.events[-8:]))

    def close(self) -> None:
        self.sock.close()


def proxy_settings(peer_dir: str) -> dict[str, str]:
    settings = {}
    with open(os.path.join(peer_dir, 'proxies', 'proxies.env')) as env:
        for line in env:
            name, eq, value = line.strip().partition('=')
            if eq and not name.startswith('#'):
                settings[name] = value
    return settings


def server_key(args) -> str:
    settings = configparser.ConfigParser()
    settings.read(os.path.join(os.path.dirname(args.client), 'AppBaseClient.ini'), encoding='latin-1')
    return settings['KEYS']['Server']


def write_plaza(args, kind: int | None, port_name: str | None, login: bool) -> None:
    """The lobby's proxy settings, beside the lobby program."""
    lines = ['[PROXY]']
    if kind is None:
        lines.append('Need=0')
    else:
        proxies = proxy_settings(args.peer_dir)
        lines += ['Need=1', 'Port=' + proxies[port_name], 'Sock=%d' % kind, 'Host=127.0.0.1']
        if login:
            lines += ['User=' + proxies['PROXY_USER'], 'pwd=' + proxies['PROXY_PASSWORD']]
    with open(args.plaza, 'w', newline='\r\n') as plaza:
        plaza.write('\n'.join(lines) + '\n')


def client_line(lobby: int, port: int) -> bytes:
    fields = ['7', '127.0.0.1', '3', str(lobby), '5', '1001', '2', '1', '0', '0', ls.TITLE, str(port)]
    return b'"' + '|'.join(fields).encode('gbk') + b'"'


def connects(kind: int | None, port_name: str | None = None, login: bool = False, version: str = '3.1'):
    def run(args, lobby: ls.LobbySession, table: TableSession) -> None:
        table.command('listen %s version=%s' % (server_key(args), version))
        port = int(table.answer.split()[1])
        write_plaza(args, kind, port_name, login)
        pid = lobby.start(client_line(lobby.window, port))
        table.wait('connected ')
        greeting = table.wait('greeting ')
        ls.check(greeting.split()[2] == GREETING.hex(), 'the greeting, got %r' % greeting)
        request = table.wait('request 1 %d ' % VERSION_CHECK)
        ls.check(request.split()[4:] == ['1', '-'], 'a version check that waits, without payload: %r' % request)
        if version == '3.1':
            game = lobby.wait('game_window')
            # The status text of a loopback connect may come and go between
            # two polls of the lobby's watcher; what must hold is that it is
            # not left showing.
            lobby.command('poll')
            lobby.wait('polled')
            statuses = [event for event in lobby.events if event.kind == 'status']
            if statuses and 'hide' not in statuses[-1].words:
                lobby.wait('status', lambda event: 'hide' in event.words and event not in statuses)
            ls.check(game.number('pid') == pid, 'the window of the client it started')
            ls.check(ls.journal_values(args, 'connected') == ['spectator=0 port=%d' % port],
                     'connected: %r' % ls.journal(args))
            lobby.command('post %d 0 0' % ls.WM_CLOSE)
            lobby.wait('exit', lambda event: event.number('pid') == pid and event.number('code') == 0)
        else:
            shown = lobby.wait('status', lambda event: event.text() == ls.TOO_OLD)
            ls.check(shown is not None, 'the too-old text')
            notice = lobby.wait('copydata')
            ls.check(ls.exit_notice(notice)[4] == int(version.split('.')[0]),
                     'the server major in the exit notice: %r' % ls.exit_notice(notice))
            lobby.wait('exit', lambda event: event.number('pid') == pid)
        bad = [event for event in table.events if event.startswith(('bad ', 'error '))]
        ls.check(not bad, 'the table server found faults: %r' % bad)
    return run


CASES = {
    'Direct': connects(None),
    'DirectNewerServer': connects(None, version='4.0'),
    'DantedSocks4': connects(1, 'DANTE_PORT'),
    'DantedSocks5': connects(3, 'DANTE_PORT'),
    'DantedSocks5Login': connects(3, 'DANTE_AUTH_PORT', True),
    'MicrosocksSocks5Login': connects(3, 'MICROSOCKS_PORT', True),
    'TinyproxyHttp': connects(4, 'TINYPROXY_PORT'),
    'TinyproxyHttpLogin': connects(4, 'TINYPROXY_AUTH_PORT', True),
}


def run_case(args) -> int:
    args.case_dir = tempfile.mkdtemp(prefix='conn-' + args.case + '-', dir=args.work_dir)
    args.plaza = os.path.join(os.path.dirname(args.lobby), 'Plaza.ini')
    env = dict(os.environ)
    env.update({
        'RUVO_APPCLIENT_JOURNAL': ls.windows_path(os.path.join(args.case_dir, 'journal.txt')),
        'RUVO_APPCLIENT_SCRIPT': 'real',
        'RUVO_LOBBY_STARTED': ls.windows_path(os.path.join(args.case_dir, 'lobby_started.txt')),
    })
    table = TableSession(args.peer_dir)
    lobby = ls.LobbySession(args, env)
    try:
        CASES[args.case](args, lobby, table)
    except ls.CaseFailed as failed:
        print('FAILED %s: %s' % (args.case, failed))
        print('journal: %r' % ls.journal(args))
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        lobby.close()
        table.close()
        if os.path.exists(args.plaza):
            os.remove(args.plaza)
    print('passed %s' % args.case)
    shutil.rmtree(args.case_dir, ignore_errors=True)
    return 0


def main() -> int:
    return ls.case_main('Connections of the test client through the test lobby.', CASES, ['--lobby', '--client', '--work-dir', '--peer-dir'], run_case)

if __name__ == '__main__':
    sys.exit(main())
