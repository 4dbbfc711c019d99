#!/usr/bin/python3
"""Start-ups of a program built on the application base, through the test lobby.

Each case starts the test lobby (tools/testlobby), has it start the test
client (framework/tests/appclient) with a field
line, and checks what the lobby sees: the client's message box, its wait
dialog's texts and when they change, the messages it sends the lobby (the
188-byte exit notice decoded here), the processes it starts; and what the
client wrote to its journal. The client's connection follows a script (see
appclient/ScriptedConnection.h); without one the client has no connection.

Command line (run with /usr/bin/python3; Wine, its prefix and the display
come from the environment):

    lobby_startups.py --list
        prints the case names, one a line
    lobby_startups.py --lobby EXE --client EXE --work-dir DIR --case NAME
        runs one case; exit status 0 when it passed
"""

from __future__ import annotations

import argparse
import configparser
import os
import queue
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from dataclasses import dataclass, field

WAIT = 30.0
WM_CLOSE = 0x0010
WM_CLIENT_STATUS = 0x8001
WM_CLIENT_RELAUNCH = 0x8002
WM_CLIENT_MESSAGE = 0x8003
WM_CLIENT_TELL_LOBBY = 0x8004
DEFAULT_PORT = 21325
EXIT_NOTICE_SIZE = 188

NOT_FROM_LOBBY = '该程序必须从游戏大厅中启动,是否启动游戏大厅？'
CONNECTING = '正在连接游戏服务器......'
SERVER_FAILED = '无法连接游戏服务器，请稍后再试。'
PROXY_FAILED = '无法连接代理服务器【{}】，请检查设置是否正确。'
TOO_OLD = '您的游戏程序太旧了,必须下载新的程序才能玩游戏。'
NEEDS_UPDATE = '您的游戏程序需要更新。'
TITLE = '三人桌'
STATUS_TEXT = '测试状态'
MESSAGE_TEXT = '测试消息'


class CaseFailed(Exception):
    pass


def check(condition, text):
    if not condition:
        raise CaseFailed(text)


def windows_path(path: str) -> str:
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def gbk(text: str) -> str:
    return text.encode('gbk').hex()


@dataclass
class Event:
    t: int
    kind: str
    words: list[str]
    values: dict[str, str]

    def text(self, key: str = 'text') -> str:
        value = self.values.get(key, '-')
        return '' if value == '-' else bytes.fromhex(value).decode('gbk')

    def number(self, key: str) -> int:
        return int(self.values[key])


def parse_event(line: str) -> Event:
    tokens = line.split()
    stamp = int(tokens[0].split('=', 1)[1])
    words, values = [], {}
    for token in tokens[2:]:
        if '=' in token:
            key, value = token.split('=', 1)
            values[key] = value
        else:
            words.append(token)
    return Event(stamp, tokens[1], words, values)


class LobbySession:
    """The test lobby, driven over its standard input. It starts the client on
    its own desktop and watches only the processes it started."""

    def __init__(self, args, env: dict[str, str]) -> None:
        self.log = os.path.join(args.case_dir, 'lobby.log')
        command = ['wine', windows_path(args.lobby), '--log', windows_path(self.log), '--client',
                   windows_path(args.client)]
        # Wine's messages about the lobby and the clients it starts.
        self._stderr = open(os.path.join(args.case_dir, 'wine.stderr'), 'w')
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self._stderr, env=env, text=True, encoding='ascii')
        self.events: list[Event] = []
        self._lines: queue.Queue[str | None] = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        ready = self.wait('ready')
        self.window = ready.number('window')

    def _read(self) -> None:
        for line in self.process.stdout:
            self._lines.put(line.rstrip('\n'))
        self._lines.put(None)

    def command(self, line: str) -> None:
        self.process.stdin.write(line + '\n')
        self.process.stdin.flush()

    def wait(self, kind: str, predicate=lambda event: True, timeout: float = WAIT) -> Event:
        """The first event of kind that predicate accepts, among those seen
        already or arriving within timeout."""
        for event in self.events:
            if event.kind == kind and predicate(event):
                return event
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise CaseFailed('no %s event within %.0f s; seen: %s' % (kind, timeout, self.summary()))
            try:
                line = self._lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise CaseFailed('the lobby ended before a %s event; seen: %s' % (kind, self.summary()))
            event = parse_event(line)
            self.events.append(event)
            if event.kind == kind and predicate(event):
                return event

    def change_after(self, shown: Event) -> Event:
        """The next change of the wait dialog whose status event shown is (a
        new text, a hide, or its end); waits for it. Its last= is when the
        last look that still saw the text of shown began."""
        after = self.index(shown)
        return self.wait('status', lambda event: self.index(event) > after
                         and event.values.get('pid') == shown.values.get('pid'))

    def index(self, event: Event) -> int:
        """Where event is in the lobby's log."""
        return next(i for i, seen in enumerate(self.events) if seen is event)

    def all(self, kind: str) -> list[Event]:
        return [event for event in self.events if event.kind == kind]

    def summary(self) -> str:
        return '; '.join('%s %s' % (event.kind, ' '.join(event.words)) for event in self.events[-12:])

    def start(self, line: bytes) -> int:
        self.command('start ' + line.hex())
        return self.wait('started').number('pid')

    def close(self) -> None:
        try:
            self.command('quit')
        except OSError:
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self._stderr.close()


def fields_line(lobby: int, spectator: int = 0, port: int | None = None, nine: bool = False,
                title: str = TITLE) -> bytes:
    """A lobby command line for user 1001 at table 2, seat 1, wrapped in quotes."""
    fields = ['7', 'game.example', '3', str(lobby), '5', '1001', '2', '1', str(spectator)]
    if not nine:
        fields += ['0', title, str(port if port is not None else 0)]
    return b'"' + '|'.join(fields).encode('gbk') + b'"'


def exit_notice(event: Event) -> list[int]:
    check(event.number('type') == 2, 'an exit notice is of type 2, got %s' % event.values['type'])
    data = bytes.fromhex(event.values['data'])
    check(len(data) == EXIT_NOTICE_SIZE and event.number('size') == EXIT_NOTICE_SIZE,
          'the exit notice has 188 bytes, got %d' % len(data))
    words = list(struct.unpack('<47i', data))
    check(all(word == 0 for word in words[9:]), 'words 9 to 46 are 0: %r' % words[9:])
    return words[:9]


def journal(args) -> list[str]:
    path = os.path.join(args.case_dir, 'journal.txt')
    if not os.path.exists(path):
        return []
    with open(path, encoding='ascii') as file:
        return [line.rstrip('\n').split(' ', 1)[1] for line in file if ' ' in line]


def journal_values(args, prefix: str) -> list[str]:
    return [line[len(prefix):].strip() for line in journal(args) if line.startswith(prefix)]


def wait_journal(args, prefix: str, count: int = 1) -> list[str]:
    """The journal's lines with prefix once there are count of them: the
    client writes its journal while the lobby's events arrive."""
    deadline = time.monotonic() + WAIT
    while True:
        values = journal_values(args, prefix)
        if len(values) >= count or time.monotonic() > deadline:
            return values
        time.sleep(0.05)


def wine_messages(args, count: int = 25) -> list[str]:
    """The last lines that Wine wrote about the lobby and the clients it
    started, other than its notes on what it does not implement: a client that
    Wine ended (an X error ends a process at once) says why only there."""
    path = os.path.join(args.case_dir, 'wine.stderr')
    if not os.path.exists(path):
        return []
    with open(path, encoding='utf-8', errors='replace') as file:
        lines = [line.rstrip('\n') for line in file if ':fixme:' not in line and line.strip()]
    return lines[-count:]


def print_failure_evidence(args) -> None:
    print('journal: %r' % journal(args))
    for line in wine_messages(args):
        print('wine: %s' % line)


def stays_until(lobby: LobbySession, shown: Event, notice: Event) -> bool:
    """Whether the text of status event shown was neither hidden nor replaced
    before the lobby had the client's notice: a look logged before the notice
    came before it, so a change it saw was one before the notice."""
    return lobby.index(lobby.change_after(shown)) > lobby.index(notice)


def hex_text(value: str) -> str:
    return '' if value == '-' else bytes.fromhex(value).decode('gbk')


# --- the cases --------------------------------------------------------------

@dataclass
class Case:
    run: object
    script: str = ''
    gate: bool = False
    env: dict[str, str] = field(default_factory=dict)


def question_answered(answer: str, line_of):
    def run(args, lobby: LobbySession) -> None:
        pid = lobby.start(line_of(args, lobby))
        box = lobby.wait('msgbox')
        check(box.text() == NOT_FROM_LOBBY, 'the question, got %r' % box.text())
        check(box.text('caption') == 'AppBaseClient', 'the caption is the program\'s name, got %r'
              % box.text('caption'))
        lobby.command('answer ' + answer)
        lobby.wait('exit', lambda event: event.number('pid') == pid)
        check(not lobby.all('copydata'), 'no exit notice before the command line is known')
        check(not lobby.all('status'), 'no wait dialog before the command line is known')
        check(journal_values(args, 'start-up ended') == [''], 'start-up ended: %r' % journal(args))
        marks = read_marks(args)
        if answer == 'no':
            check(marks == [], 'No starts nothing, got %r' % marks)
        else:
            check(len(marks) == 1, 'Yes starts the program vemo.ini names once, got %r' % marks)
            # Started with an empty command line; Windows may put the program's name in.
            command = hex_text(marks[0].split('command=')[1])
            check(command in ('', windows_path(args.lobby), '"%s"' % windows_path(args.lobby)),
                  'with an empty command line: %r' % command)
    return run


def read_marks(args) -> list[str]:
    path = os.path.join(args.case_dir, 'lobby_started.txt')
    deadline = time.monotonic() + 10
    marks = []
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path, encoding='ascii') as file:
                marks = [line.strip() for line in file if line.strip()]
        if marks or not args.expect_mark:
            break
        time.sleep(0.1)
    return marks


def eight_fields(args, lobby: LobbySession) -> bytes:
    return fields_line(lobby.window, nine=True).rsplit(b'|', 1)[0] + b'"'


def own_path_only(args, lobby: LobbySession) -> bytes:
    return ('"%s"' % windows_path(args.client)).encode('ascii')


def failure(text_of, pause: int, words_of, connecting: bool, port: int | None = None, nine: bool = False):
    """A start-up that fails: the text stays pause ms, then the exit notice."""
    def run(args, lobby: LobbySession) -> None:
        pid = lobby.start(fields_line(lobby.window, port=port, nine=nine))
        if connecting:
            first = lobby.wait('status', lambda event: 'show' in event.words)
            check(first.text() == CONNECTING, 'connecting first, got %r' % first.text())
            lobby.command('signal ' + args.gate)
        text = text_of(args)
        shown = lobby.wait('status', lambda event: 'show' in event.words and event.text() == text)
        notice = lobby.wait('copydata')
        check(notice.number('from') == 0, 'sent before there is a window')
        check(exit_notice(notice) == words_of(args), 'exit notice %r, expected %r'
              % (exit_notice(notice), words_of(args)))
        lobby.wait('exit', lambda event: event.number('pid') == pid)
        lobby.wait('status', lambda event: 'gone' in event.words)
        # How long the text stays is the client's pause; the looks show that
        # nothing took the text away before the notice.
        check(journal_values(args, 'pause') == [str(pause)], 'pauses %r' % journal_values(args, 'pause'))
        check(stays_until(lobby, shown, notice), 'the text stays until the notice: %s' % lobby.summary())
        if args.script:
            calls = [line.split()[0] for line in journal(args)
                     if line.split()[0] in ('ReadProxySettings', 'SetCipherKey', 'SetNotifyThread', 'Connect')]
            check(calls == ['ReadProxySettings', 'SetCipherKey', 'SetNotifyThread', 'Connect'],
                  'the connection is prepared, then connected: %r' % calls)
            connect = journal_values(args, 'Connect')[0].split()
            expected_port = port if port else DEFAULT_PORT
            check(connect == ['name=-', 'host=' + gbk('game.example'), 'port=%d' % expected_port],
                  'Connect with an empty name, the host and the port: %r' % connect)
            proxy_ini = hex_text(journal_values(args, 'ReadProxySettings')[0])
            check(proxy_ini == windows_path(os.path.join(os.path.dirname(args.lobby), 'Plaza.ini')),
                  'the proxy settings of the lobby\'s folder: %r' % proxy_ini)
    return run


def plain_words(major: int = 0, minor: int = 0, spectator: int = 0, window: int = 0) -> list[int]:
    return [window, 1001, 2, 1, major, spectator, 0, 7, minor]


def connects_and_closes(args, lobby: LobbySession) -> None:
    pid = lobby.start(fields_line(lobby.window, port=25000))
    first = lobby.wait('status', lambda event: 'show' in event.words)
    check(first.text() == CONNECTING, 'connecting first, got %r' % first.text())
    lobby.command('signal ' + args.gate)
    lobby.wait('status', lambda event: 'hide' in event.words)
    game = lobby.wait('game_window')
    check(game.number('lparam') == 2, 'the lobby learns the table, got %d' % game.number('lparam'))
    check(game.number('pid') == pid, 'the window of the client it started')
    check(not lobby.all('copydata'), 'no exit notice while the client runs')
    window = game.number('wparam')
    check(wait_journal(args, 'registered') == ['window=%d result=1' % window],
          'the lobby answered: %r' % journal_values(args, 'registered'))
    check(journal_values(args, 'connected') == ['spectator=0 port=25000'], '%r' % journal(args))

    lobby.command('post %d 0 0' % WM_CLOSE)
    notice = lobby.wait('copydata')
    check(notice.number('from') == window, 'sent from the main window')
    check(exit_notice(notice) == plain_words(window=window), 'exit notice %r' % exit_notice(notice))
    lobby.wait('exit', lambda event: event.number('pid') == pid and event.number('code') == 0)
    lobby.wait('status', lambda event: 'gone' in event.words)


def relaunch(spectator: int):
    def run(args, lobby: LobbySession) -> None:
        pid = lobby.start(fields_line(lobby.window, spectator=spectator))
        first = lobby.wait('game_window')
        lobby.command('post %d 0 0' % WM_CLIENT_RELAUNCH)
        lobby.wait('exit', lambda event: event.number('pid') == pid)
        child = lobby.wait('child', lambda event: event.number('parent') == pid)
        second = lobby.wait('game_window', lambda event: event.number('pid') == child.number('pid'))
        check(second.number('wparam') != first.number('wparam'), 'a new window')
        check(not lobby.all('copydata'), 'no exit notice when relaunching')

        starts = wait_journal(args, 'start ', 2)
        check(len(starts) == 2, 'two start-ups: %r' % starts)
        line = hex_text(starts[1].split('command=')[1])
        expected = '"7|game.example|3|%d|5|1001|2|1|%d|1|%s|%d"' % (lobby.window, spectator, TITLE, DEFAULT_PORT)
        check(line == expected, 'the relaunch line %r, expected %r' % (line, expected))
        check(wait_journal(args, 'connected', 2)[1:] == ['spectator=%d port=%d' % (spectator, DEFAULT_PORT)],
              'the new instance keeps the spectator flag: %r' % journal_values(args, 'connected'))

        lobby.command('post %d 0 0' % WM_CLOSE)
        notice = lobby.wait('copydata')
        check(notice.number('from') == second.number('wparam'), 'from the new window')
        check(exit_notice(notice) == plain_words(spectator=spectator, window=second.number('wparam')),
              'exit notice %r' % exit_notice(notice))
        lobby.wait('exit', lambda event: event.number('pid') == child.number('pid'))
    return run


def status_for_seconds(args, lobby: LobbySession) -> None:
    pid = lobby.start(fields_line(lobby.window))
    lobby.wait('game_window')
    lobby.command('post %d 2 0' % WM_CLIENT_STATUS)
    shown = lobby.wait('status', lambda event: 'show' in event.words and event.text() == STATUS_TEXT)
    hidden = lobby.change_after(shown)
    check('hide' in hidden.words, 'the text hides by itself, got %s' % ' '.join(hidden.words))
    posted = lobby.wait('posted', lambda event: event.number('message') == WM_CLIENT_STATUS)
    held = hidden.number('last') - posted.number('at')
    check(held >= 1500, 'shown for 2 s: still seen %d ms after it was asked for' % held)
    lobby.command('post %d 0 0' % WM_CLOSE)
    lobby.wait('exit', lambda event: event.number('pid') == pid)


def timed_dialog(args, lobby: LobbySession) -> None:
    pid = lobby.start(fields_line(lobby.window))
    lobby.wait('game_window')
    lobby.command('post %d 1 %d' % (WM_CLIENT_MESSAGE, 0x21))
    dialog = lobby.wait('dialog', lambda event: 'gone' not in event.words)
    check(dialog.text('caption') == TITLE, 'the window title as caption, got %r' % dialog.text('caption'))
    check(dialog.text() == MESSAGE_TEXT, 'the message, got %r' % dialog.text())
    check(dialog.text('count') == '1', 'the countdown, got %r' % dialog.text('count'))
    lobby.wait('dialog', lambda event: 'gone' in event.words)
    check(wait_journal(args, 'message') == ['result=2 left=0'],
          'a question ends by itself with Cancel: %r' % journal_values(args, 'message'))
    lobby.command('post %d 0 0' % WM_CLOSE)
    lobby.wait('exit', lambda event: event.number('pid') == pid)


def screen_width(small: int):
    """The client's screen, as the tests give it, decides the small-screen flag."""
    def run(args, lobby: LobbySession) -> None:
        pid = lobby.start(fields_line(lobby.window))
        lobby.wait('game_window')
        starts = wait_journal(args, 'start ')
        check(len(starts) == 1 and starts[0].startswith('small=%d ' % small),
              'the small-screen flag is %d: %r' % (small, starts))
        lobby.command('post %d 0 0' % WM_CLOSE)
        lobby.wait('exit', lambda event: event.number('pid') == pid)
    return run


def lobby_key(args) -> bytes:
    """The lobby key of the client's game settings."""
    settings = configparser.ConfigParser(strict=False, interpolation=None)
    settings.read(os.path.join(os.path.dirname(args.client), 'AppBaseClient.ini'), encoding='latin-1')
    return bytes.fromhex(settings['KEYS']['Lobby'])


def lobby_payloads(args) -> list[tuple[int, bytes]]:
    """The lobby's four payloads for the client's table, as the lobby has them
    before it enciphers them."""
    sys.path.insert(0, args.tools)
    import tablefixture
    table = tablefixture.build(tablefixture.ROOM, tablefixture.SEATED, tablefixture.SPECTATORS)
    joined = tablefixture.pack_fields(tablefixture.USER_SIZE, tablefixture.USER_FIELDS,
                                      dict(user_id=2003, name='frank', seat=1, spectator=1))
    quitting = struct.pack('<4i', args.lobby_window, 1002, 2, 1)
    shown = tablefixture.pack_fields(tablefixture.USER_SIZE, tablefixture.USER_FIELDS,
                                     dict(user_id=1003, name='carol', seat=2))
    return [(1, table), (4, joined), (6, quitting), (7, shown)]


def payloads_arrive(args, lobby: LobbySession) -> None:
    sys.path.insert(0, args.tools)
    import nepwire
    pid = lobby.start(fields_line(lobby.window))
    game = lobby.wait('game_window')
    args.lobby_window = lobby.window
    key = lobby_key(args)
    payloads = lobby_payloads(args)
    for kind, plain in payloads:
        padded = plain + bytes(-len(plain) % 16)
        lobby.command('send %d %s' % (kind, nepwire.aes_ecb_encrypt(key, padded).hex()))
        sent = lobby.wait('sent', lambda event: event.number('type') == kind)
        check(sent.number('delivered') == 1 and sent.number('result') == 1, 'the client took type %d' % kind)
    received = wait_journal(args, 'copydata', len(payloads))
    check(len(received) == len(payloads), 'every payload reached the window: %r' % received)
    for (kind, plain), line in zip(payloads, received):
        values = dict(word.split('=', 1) for word in line.split())
        check(values['type'] == str(kind), 'type %s, expected %d' % (values['type'], kind))
        check(int(values['size']) == len(plain) + (-len(plain) % 16), 'whole blocks of type %d' % kind)
        check(values['from'] == str(lobby.window), 'from the lobby\'s window')
        check(values['deciphered'] == '1', 'deciphered')
        deciphered = bytes.fromhex(values['plain'])
        check(deciphered[:len(plain)] == plain, 'type %d deciphers to what the lobby had' % kind)

    lobby.command('post %d 41 0' % WM_CLIENT_TELL_LOBBY)
    relay = lobby.wait('relay')
    check(relay.number('wparam') == game.number('wparam') and relay.number('lparam') == 41, 'the relay')
    shown = lobby.wait('show_user')
    check(shown.number('wparam') == game.number('wparam') and shown.number('lparam') == 42, 'the user')
    lobby.command('post %d 0 0' % WM_CLOSE)
    lobby.wait('exit', lambda event: event.number('pid') == pid)


CASES: dict[str, Case] = {
    'FewerThanNineFieldsAnsweredNo': Case(question_answered('no', eight_fields)),
    'FewerThanNineFieldsAnsweredYesStartsTheLobby': Case(question_answered('yes', eight_fields)),
    'StartedFromTheDesktopAsksTheQuestion': Case(question_answered('no', own_path_only)),
    'WithoutAConnectionTheServerTextStaysTwoSeconds': Case(
        failure(lambda args: SERVER_FAILED, 2000, lambda args: plain_words(), False)),
    'AServerThatRefusesWithNineFieldsAndTheDefaultPort': Case(
        failure(lambda args: SERVER_FAILED, 2000, lambda args: plain_words(), True, nine=True),
        script='connect=refuse', gate=True),
    'AProxyThatRefusesNamesTheProxy': Case(
        failure(lambda args: PROXY_FAILED.format('proxy.example'), 2000, lambda args: plain_words(), True,
                port=25000),
        script='connect=proxy;proxy=proxy.example', gate=True),
    'AServerMajorVersionAboveTheClientsStaysThreeSeconds': Case(
        failure(lambda args: TOO_OLD, 3000, lambda args: plain_words(major=4), True),
        script='connect=ok;version=major:4', gate=True),
    'AServerMinorVersionAboveTheClientsGoesToTheNotice': Case(
        failure(lambda args: NEEDS_UPDATE, 3000, lambda args: plain_words(minor=2), True),
        script='connect=ok;version=minor:2', gate=True),
    'AClientThatConnectsRegistersAndSendsItsNoticeAtClose': Case(
        connects_and_closes, script='connect=ok;version=ok', gate=True),
    'ARelaunchedPlayerStartsAgainWithoutANotice': Case(relaunch(0), script='connect=ok;version=ok'),
    'ARelaunchedSpectatorStaysASpectator': Case(relaunch(1), script='connect=ok;version=ok'),
    'AStatusTextForSecondsGoesAway': Case(status_for_seconds, script='connect=ok;version=ok'),
    'ATimedQuestionAnswersCancelByItself': Case(timed_dialog, script='connect=ok;version=ok'),
    'AScreenOf800PixelsIsSmall': Case(
        screen_width(1), script='connect=ok;version=ok', env={'RUVO_APPCLIENT_SCREEN_WIDTH': '800'}),
    'AScreenOf801PixelsIsNotSmall': Case(
        screen_width(0), script='connect=ok;version=ok', env={'RUVO_APPCLIENT_SCREEN_WIDTH': '801'}),
    'TheLobbysPayloadsArriveEncipheredAndItsMessagesAreRecorded': Case(
        payloads_arrive, script='connect=ok;version=ok'),
}


def run_case(args) -> int:
    case = CASES[args.case]
    args.case_dir = tempfile.mkdtemp(prefix=args.case + '-', dir=args.work_dir)
    args.script = case.script
    args.gate = 'ruvo-gate-%d' % os.getpid()
    args.expect_mark = 'Yes' in args.case
    script = case.script + (';gate=' + args.gate if case.gate else '')
    env = dict(os.environ)
    env.update({
        'RUVO_APPCLIENT_JOURNAL': windows_path(os.path.join(args.case_dir, 'journal.txt')),
        'RUVO_APPCLIENT_SCRIPT': script,
        'RUVO_LOBBY_STARTED': windows_path(os.path.join(args.case_dir, 'lobby_started.txt')),
    })
    env.update(case.env)
    lobby = LobbySession(args, env)
    try:
        case.run(args, lobby)
    except CaseFailed as failed:
        print('FAILED %s: %s' % (args.case, failed))
        print_failure_evidence(args)
        return 1
    except Exception:
        traceback.print_exc()
        print_failure_evidence(args)
        return 1
    finally:
        lobby.close()
    print('passed %s' % args.case)
    shutil.rmtree(args.case_dir, ignore_errors=True)
    return 0


def case_main(description: str, cases: dict, options: list[str], run_case, defaults: dict | None = None) -> int:
    """The command line of a table of start-up cases: --list names them;
    otherwise every option and --case must be given, and the case runs."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument('--list', action='store_true')
    for option in options:
        parser.add_argument(option)
    parser.add_argument('--case', choices=sorted(cases))
    for option, value in (defaults or {}).items():
        parser.add_argument(option, default=value)
    args = parser.parse_args()
    if args.list:
        print('\n'.join(cases))
        return 0
    needed = options + ['--case']
    if not all(getattr(args, option[2:].replace('-', '_')) for option in needed):
        parser.error('%s are needed' % ', '.join(needed))
    os.makedirs(args.work_dir, exist_ok=True)
    return run_case(args)


def main() -> int:
    return case_main('Start-ups through the test lobby.', CASES, ['--lobby', '--client', '--work-dir'], run_case,
                     {'--tools': os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools')})

if __name__ == '__main__':
    sys.exit(main())
