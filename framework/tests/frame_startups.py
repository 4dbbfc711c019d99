#!/usr/bin/python3
"""The framework's main frame in a program started by the test lobby
(framework/tests/frameclient), with the framework's own connection to the
loopback table server and the room's notice from the loopback notice web
server: entering the table on the lobby's type-1 message and its refusals,
the lobby's other messages, the server's messages, and each way out.

What a case checks is seen by the lobby (wait dialog texts, timed dialogs,
messages to the lobby, the exit notice, the process's end), by the table
server (the requests) and in the client's journal (what its panes hold, on
the report the lobby asks for).

Command line (run with /usr/bin/python3; Wine, its prefix and the display
come from the environment):

    frame_startups.py --list
    frame_startups.py --lobby EXE --client EXE --work-dir DIR --peer-dir DIR --case NAME
"""

from __future__ import annotations

import configparser
import os
import shutil
import struct
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tools'))
import conn_startups as cs  # noqa: E402
import lobby_startups as ls  # noqa: E402
import nepwire  # noqa: E402
import tablefixture as tf  # noqa: E402
import tablerecords as tr  # noqa: E402

WAIT = 30.0
WM_CLOSE = 0x0010
WM_CLIENT_REPORT = 0x8001
WM_CLIENT_AGE_CONNECTION = 0x8002
WM_SKIN_CHANGE = 0x816C
SIZE_MINIMIZED = 1
SKIN_CMD_FIRST = 20001

GAME_ID = 15                # the notice web server's notice for these cases
NOTICE_TEXT = 'Frame room notice'
TABLE = 2
QUIT_QUESTION = '游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？'
QUIT_FORBIDDEN = '生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)'
LOST_CONNECTION = '与服务器连接断开。'
PLAYER_QUIT = '已经退出,游戏结束。'
QUIT_FORBIDDEN_FLAGS = 0x4010


class Session:
    """One case: the lobby, the table server's session and the client's copy."""

    def __init__(self, args, lobby: ls.LobbySession, table: cs.TableSession) -> None:
        self.args = args
        self.lobby = lobby
        self.table = table
        self.pid = 0
        self.frame = 0
        self.port = 0

    # --- the start ----------------------------------------------------------

    def start(self, spectator: int = 0, user: int = 1001, seat: int = 0, room: dict | None = None) -> None:
        room = dict(self.room_fields(), **(room or {}))
        self.table.command('listen %s' % self.server_key())
        self.port = int(self.table.answer.split()[1])
        if room['flags'] != tf.ROOM['flags']:
            self.table.command('room flags=%d' % room['flags'])
        fields = [str(GAME_ID), '127.0.0.1', '3', str(self.lobby.window), '5', str(user), str(TABLE), str(seat),
                  str(spectator), '0', ls.TITLE, str(self.port)]
        self.pid = self.lobby.start(b'"' + '|'.join(fields).encode('gbk') + b'"')
        game = self.lobby.wait('game_window', lambda event: event.number('pid') == self.pid)
        self.frame = game.number('wparam')
        self.table.wait('request ')     # the version check
        self.room = room

    def room_fields(self) -> dict:
        with open(os.path.join(self.args.peer_dir, 'noticepeer.state')) as state:
            host, port = state.read().split()
        return dict(tf.ROOM, notice_host='%s:%s' % (host, port))

    def server_key(self) -> str:
        return self.settings()['KEYS']['Server']

    def lobby_key(self) -> bytes:
        return bytes.fromhex(self.settings()['KEYS']['Lobby'])

    def settings(self) -> configparser.ConfigParser:
        settings = configparser.ConfigParser(strict=False, interpolation=None)
        settings.read(os.path.join(os.path.dirname(self.args.client), 'FrameClient.ini'), encoding='latin-1')
        return settings

    def table_data(self, seated=None, spectators=None, room: dict | None = None) -> bytes:
        return tf.build(dict(self.room, **(room or {})), tf.SEATED if seated is None else seated,
                        tf.SPECTATORS if spectators is None else spectators)

    # --- the lobby's messages -----------------------------------------------

    def send(self, kind: int, plain: bytes, size: int | None = None, sender: int | None = None) -> None:
        """The payload enciphered in whole blocks; the lobby sends size bytes
        of it (the payload's own length unless given)."""
        cipher = nepwire.aes_ecb_encrypt(self.lobby_key(), plain + bytes(-len(plain) % 16))
        cipher = cipher[:len(plain) if size is None else size]
        line = 'send %d %s' % (kind, cipher.hex())
        if sender is not None:
            line += ' %d' % sender
        count = len(self.lobby.all('sent'))
        self.lobby.command(line)
        self.lobby.wait('sent', lambda event: event in self.lobby.all('sent')[count:])

    def enter(self, **table_args) -> None:
        self.send(1, self.table_data(**table_args))
        entered = self.table.wait('entered ')
        ls.check(entered.split()[5] == str(tr.GM_ENTER_TABLE_OK), 'entered: %r' % entered)

    def quit_notice(self, user: int, table: int, seat: int, window: int | None = None) -> bytes:
        return struct.pack('<4i', self.lobby.window if window is None else window, user, table, seat)

    # --- what the client holds ---------------------------------------------

    def report(self) -> dict[str, str]:
        count = len(ls.journal_values(self.args, 'report'))
        self.lobby.command('post %d 0 0' % WM_CLIENT_REPORT)
        reports = ls.wait_journal(self.args, 'report', count + 1)
        ls.check(len(reports) > count, 'the client reports: %r' % ls.journal(self.args)[-6:])
        return dict(word.split('=', 1) for word in reports[-1].split())

    def report_until(self, predicate, what: str) -> dict[str, str]:
        deadline = time.monotonic() + WAIT
        while True:
            state = self.report()
            if predicate(state):
                return state
            if time.monotonic() > deadline:
                raise ls.CaseFailed('%s; the last report: %r' % (what, state))
            time.sleep(0.1)

    def served(self, code: int) -> list[str]:
        """The requests of code that the table server reported so far."""
        self.table.command('state')
        return [event for event in self.table.events
                if event.startswith('request ') and event.split()[2] == str(code)]

    def wait_served(self, code: int, count: int) -> list[str]:
        deadline = time.monotonic() + WAIT
        while len(self.served(code)) < count and time.monotonic() < deadline:
            time.sleep(0.05)
        return self.served(code)

    def wait_gone(self) -> None:
        """Everything the client sent was read: its connection closed."""
        self.table.wait('closed ')

    def left(self) -> list[str]:
        return ls.journal_values(self.args, 'LeaveTable')

    # --- the ways out -------------------------------------------------------

    def exits(self, notice: bool = True) -> None:
        self.lobby.wait('exit', lambda event: event.number('pid') == self.pid)
        notices = self.lobby.all('copydata')
        if notice:
            ls.check(len(notices) == 1 and ls.exit_notice(notices[0])[0] == self.frame,
                     'one exit notice from the frame: %r' % [event.values for event in notices])
        else:
            ls.check(not notices, 'no exit notice: %r' % [event.values for event in notices])

    def close(self) -> None:
        self.lobby.command('post %d 0 0' % WM_CLOSE)
        self.exits()

    def stays(self) -> None:
        """The client is still there, with no exit notice sent."""
        self.report()
        ls.check(not self.lobby.all('copydata'), 'no exit notice while it stays')
        ls.check(not self.lobby.all('exit'), 'the client still runs')

    def poll(self) -> None:
        """The lobby's watcher brought up to date."""
        count = len(self.lobby.all('polled'))
        self.lobby.command('poll')
        self.lobby.wait('polled', lambda event: event in self.lobby.all('polled')[count:])

    def no_faults(self) -> None:
        bad = [event for event in self.table.events if event.startswith(('bad ', 'error '))]
        ls.check(not bad, 'the table server found faults: %r' % bad)


def texts(value: str) -> list[str]:
    return [] if value == '-' else [bytes.fromhex(text).decode('gbk') for text in value.split(',')]


# --- entering the table -----------------------------------------------------

def enters_and_shows_the_notice(s: Session) -> None:
    s.start()
    s.enter()
    state = s.report_until(lambda state: any(NOTICE_TEXT in text for text in texts(state['appended'])),
                           'the room\'s notice in the chat pane')
    ls.check(state['refreshes'] == '1', 'the panes are filled once: %r' % state)
    ls.check(state['notice_timer'] == '1' and state['period'] == str(tf.ROOM['notice_period'] * 1000),
             'the notice timer runs with the room\'s period: %r' % state)
    rows = texts(state['rows'])
    ls.check(len(rows) == 5, 'three players and two spectators listed: %r' % rows)
    for name in ('alice', 'bob', 'carol', 'dave', 'erin'):
        ls.check(any(name in row for row in rows), '%s is listed: %r' % (name, rows))
    ls.check(state['jobs'] == '0', 'the shown notice\'s job is freed: %r' % state)
    s.poll()
    ls.check(not s.lobby.all('status') or 'hide' in s.lobby.all('status')[-1].words or
             s.lobby.all('status')[-1].text() == '', 'no text left showing')
    s.close()
    ls.check(len(s.wait_served(tr.GM_LEAVE_TABLE, 1)) == 1, 'the leave request')
    s.no_faults()


def refused(size_of=None, sender_of=None):
    """A type-1 payload that the frame drops: nothing is entered, nothing shown."""
    def run(s: Session) -> None:
        s.start()
        plain = s.table_data()
        s.send(1, plain, size=size_of(plain) if size_of else None, sender=sender_of(s) if sender_of else None)
        state = s.report()
        ls.check(state['refreshes'] == '0' and state['notice_timer'] == '0', 'not entered: %r' % state)
        ls.check(not s.served(tr.GM_ENTER_TABLE), 'no enter request')
        s.stays()
        s.close()
    return run


def bad_table_data(s: Session) -> None:
    """Data the records refuse: an empty text for 2 s, then the frame closes."""
    s.start()
    s.send(1, tf.build(s.room, tf.with_field(tf.SEATED, 0, seat=2), tf.SPECTATORS))
    shown = s.lobby.wait('status', lambda event: 'show' in event.words and event.text() == '')
    s.exits()
    # How long the text stays is the frame's pause; the looks show that
    # nothing took the text away before the close.
    ls.check(ls.journal_values(s.args, 'pause') == ['2000'], 'a pause of 2 s: %r' % ls.journal(s.args))
    ls.check(ls.stays_until(s.lobby, shown, s.lobby.all('copydata')[0]),
             'the empty text stays until the close: %s' % s.lobby.summary())
    ls.check(len(s.wait_served(tr.GM_LEAVE_TABLE, 1)) == 1, 'the leave request of the close')
    ls.check(not s.served(tr.GM_ENTER_TABLE), 'no enter request')
    ls.check(ls.journal_values(s.args, 'refresh') == [], 'no pane filled')


def entry_refused_by_the_server(s: Session) -> None:
    s.start()
    s.table.command('answer %d %d -' % (tr.GM_ENTER_TABLE, tr.RC_ENTER_FAILED))
    s.send(1, s.table_data())
    shown = s.lobby.wait('status', lambda event: 'show' in event.words and event.text() not in ('', ls.CONNECTING))
    s.exits()
    ls.check(ls.journal_values(s.args, 'pause') == ['2000'], 'a pause of 2 s: %r' % ls.journal(s.args))
    ls.check(ls.stays_until(s.lobby, shown, s.lobby.all('copydata')[0]),
             'the server\'s text stays until the close: %s' % s.lobby.summary())
    ls.check(len(s.served(tr.GM_ENTER_TABLE)) == 1, 'one enter request')
    ls.check(ls.journal_values(s.args, 'refresh') == [], 'no pane filled')


# --- the lobby's other messages ---------------------------------------------

def spectator_joins_and_a_user_is_shown(s: Session) -> None:
    s.start()
    s.enter()
    frank = tf.pack_fields(tf.USER_SIZE, tf.USER_FIELDS, dict(user_id=2003, name='frank', seat=1, spectator=1))
    s.send(4, frank)
    state = s.report_until(lambda state: len(texts(state['rows'])) == 6, 'frank listed')
    ls.check(state['spectators'] == '3', 'a third spectator record: %r' % state)
    ls.check(any('frank' in row for row in texts(state['rows'])), 'frank\'s row')
    carol = tf.pack_fields(tf.USER_SIZE, tf.USER_FIELDS, dict(user_id=1003, name='carol', seat=2))
    s.send(4, carol[:319])
    s.send(7, carol)
    ls.check(ls.wait_journal(s.args, 'show_user') == ['user=1003'], 'the user shown: %r' % ls.journal(s.args))
    state = s.report()
    ls.check(len(texts(state['rows'])) == 6 and state['spectators'] == '3', 'a short type 4 is dropped: %r' % state)
    s.close()
    s.no_faults()


def player_quits(spectator: int):
    """The lobby reports that bob quit: the notice for 3 s, then the close;
    a player reports bob's leave to the server first."""
    def run(s: Session) -> None:
        if spectator:
            s.start(spectator=1, user=2001, seat=1)
        else:
            s.start()
        s.enter()
        s.send(6, s.quit_notice(1002, TABLE, 1))
        shown = s.lobby.wait('status', lambda event: 'show' in event.words and event.text().endswith(PLAYER_QUIT))
        ls.check('bob' in shown.text(), 'the seat\'s name: %r' % shown.text())
        s.exits()
        # The close ends the text's stay if its own 3 s have not: a look
        # that still saw it 2.5 s after the lobby sent the quit shows that
        # neither came sooner.
        sent = s.lobby.wait('sent', lambda event: event.number('type') == 6)
        held = s.lobby.change_after(shown).number('last') - sent.number('at')
        ls.check(held >= 2500, 'the close comes 3 s after the notice: still seen %d ms after it' % held)
        own = 'user=2001 seat=1 sent=1' if spectator else 'user=1001 seat=0 sent=1'
        expected = [own] if spectator else ['user=1002 seat=1 sent=1', own]
        ls.check(s.left() == expected, 'leave requests: %r' % s.left())
        s.wait_gone()
        ls.check(len(s.served(tr.GM_LEAVE_TABLE)) == len(expected), 'the server has them')
        s.no_faults()
    return run


def quit_notice_after_the_server_said_a_player_left(s: Session) -> None:
    """Once the server said that a player left, the stay at the table is
    over: a quit notice of the lobby does nothing; the close that follows
    asks nothing."""
    s.start()
    s.enter()
    s.table.command('notify user:1001 %d %s' % (tr.GM_PLAYER_LEFT, bytes(28).hex()))
    ls.wait_journal(s.args, 'dispatch code=%d' % tr.GM_PLAYER_LEFT)
    state = s.report()
    ls.check(state['active'] == '0', 'the stay at the table ended: %r' % state)
    s.send(6, s.quit_notice(1002, TABLE, 1))
    state = s.report()
    ls.check(state['quit_timer'] == '0' and not s.left(), 'the quit notice does nothing: %r' % state)
    # The server's answer closed the connection as well.
    s.wait_gone()
    s.stays()
    s.close()
    ls.check(s.left() == ['user=1001 seat=0 sent=0'], 'the own leave finds no connection: %r' % s.left())
    ls.check(not s.lobby.all('dialog'), 'no quit question')
    s.no_faults()


def quit_notice_ignored(notice_of):
    def run(s: Session) -> None:
        s.start()
        s.table.command('bot 1 1002 ready=0')
        s.enter()
        s.send(6, notice_of(s))
        state = s.report()
        ls.check(state['quit_timer'] == '0', 'no quit timer: %r' % state)
        s.poll()
        ls.check(not [event for event in s.lobby.all('status') if event.text().endswith(PLAYER_QUIT)],
                 'no quit text')
        ls.check(not s.left(), 'no leave request')
        s.stays()
        s.close()
    return run


# --- the server's messages --------------------------------------------------

def server_messages_routed(s: Session) -> None:
    s.start()
    s.enter()
    s.table.command('relay user:1001 41')
    relay = s.lobby.wait('relay')
    ls.check(relay.number('wparam') == s.frame and relay.number('lparam') == 41, 'the relay to the lobby')
    s.table.command('scores user:1001')
    codes = ls.wait_journal(s.args, 'dispatch', 2)
    ls.check([line.split()[0] for line in codes] == ['code=%d' % tr.GM_LOBBY_RELAY, 'code=%d' % tr.GM_PLAYER_SCORES],
             'both dispatched in order: %r' % codes)
    s.close()
    s.no_faults()


def stale_connection(s: Session) -> None:
    """Once the frame counts its connection as replaced, what the old one
    delivers is dropped: no dispatch, no disconnect."""
    s.start()
    s.enter()
    s.lobby.command('post %d 1 0' % WM_CLIENT_AGE_CONNECTION)
    ls.wait_journal(s.args, 'aged')
    handled = len(ls.journal_values(s.args, 'server_message'))
    s.table.command('relay user:1001 41')
    s.table.command('close user:1001')
    s.table.wait('closed ')
    ls.check(len(ls.wait_journal(s.args, 'server_message', handled + 2)) >= handled + 2,
             'the relay and the close reached the frame: %r' % ls.journal(s.args)[-6:])
    s.poll()
    ls.check(not ls.journal_values(s.args, 'dispatch'), 'nothing dispatched')
    ls.check(not s.lobby.all('relay'), 'no relay to the lobby')
    ls.check(not s.lobby.all('dialog'), 'no disconnect notice')
    s.stays()
    s.close()


def connection_lost(s: Session) -> None:
    s.start()
    s.enter()
    s.table.command('close user:1001')
    dialog = s.lobby.wait('dialog', lambda event: 'gone' not in event.words)
    ls.check(dialog.text() == LOST_CONNECTION, 'the lost connection text: %r' % dialog.text())
    ls.check(dialog.text('count') == '15', 'for 15 s: %r' % dialog.text('count'))
    s.lobby.command('press ok')
    s.exits()


def out_of_silver(s: Session) -> None:
    """The server says a player ran out of silver: the notice, then the close."""
    s.start()
    s.enter()
    s.table.command('silver user:1001 1003')
    dialog = s.lobby.wait('dialog', lambda event: 'gone' not in event.words)
    ls.check('carol' in dialog.text(), 'who ran out: %r' % dialog.text())
    s.lobby.command('press ok')
    s.exits()
    ls.check(s.left() == ['user=1001 seat=0 sent=1'], 'the leave request: %r' % s.left())
    s.no_faults()


# --- closing ----------------------------------------------------------------

def quit_question(answer: str | None, forbidden: bool = False):
    """Closing while a round runs: the 5-second question, answered or not."""
    def run(s: Session) -> None:
        s.start(room=dict(flags=QUIT_FORBIDDEN_FLAGS) if forbidden else None)
        s.enter()
        s.table.command('answer %d %d -' % (tr.GM_QUERY_PLAYING, tr.GM_PLAYING))
        s.lobby.command('post %d 0 0' % WM_CLOSE)
        dialog = s.lobby.wait('dialog', lambda event: 'gone' not in event.words)
        ls.check(dialog.text() == (QUIT_FORBIDDEN if forbidden else QUIT_QUESTION), 'the text: %r' % dialog.text())
        ls.check(dialog.text('count') == '5', 'for 5 s: %r' % dialog.text('count'))
        if answer:
            s.lobby.command('press ' + answer)
        s.lobby.wait('dialog', lambda event: 'gone' in event.words, timeout=WAIT)
        ls.check(len(s.served(tr.GM_QUERY_PLAYING)) == 1, 'the server was asked')
        if answer == 'ok' and not forbidden:
            s.exits()
            ls.check(s.left() == ['user=1001 seat=0 sent=1'], 'the leave request: %r' % s.left())
            return
        s.stays()
        ls.check(not s.left(), 'no leave request while it stays')
        s.table.command('answer %d default' % tr.GM_QUERY_PLAYING)
        s.close()
    return run


def spectator_closes_at_once(s: Session) -> None:
    s.start(spectator=1, user=2001, seat=1)
    s.table.command('answer %d %d -' % (tr.GM_QUERY_PLAYING, tr.GM_PLAYING))
    s.enter()
    s.close()
    s.wait_gone()
    ls.check(not s.served(tr.GM_QUERY_PLAYING), 'a spectator is not asked about')
    ls.check(len(s.served(tr.GM_LEAVE_TABLE)) == 1, 'the leave request')


def lobby_window_dies(s: Session) -> None:
    s.start()
    s.enter()
    s.lobby.command('vanish')
    s.lobby.wait('vanished')
    s.exits(notice=False)
    ls.check(ls.journal_values(s.args, 'exit') == ['code=0'], 'ended: %r' % ls.journal(s.args)[-4:])
    ls.check(not s.left(), 'no leave request')
    s.wait_gone()
    ls.check(not s.served(tr.GM_LEAVE_TABLE), 'none reached the server')


# --- skins ------------------------------------------------------------------

def skin_command(command: int, switches: bool):
    """The frame's skin commands with the skins skin1 (current) and skin2."""
    def run(s: Session) -> None:
        s.start()
        s.enter()
        before = s.report()
        skins = os.path.join(os.path.dirname(s.args.client), 'skins')
        ls.check(bytes.fromhex(before['skin']).decode('gbk').lower().endswith('skins\\skin1\\skin.ini'),
                 'skin1 is current: %r' % before)
        s.lobby.command('post %d %d 0' % (WM_SKIN_CHANGE, command))
        if switches:
            state = s.report_until(lambda state: state['skin'] != before['skin'] and state['iconic'] == '0',
                                   'the switch to skin2')
            path = bytes.fromhex(state['skin']).decode('gbk')
            ls.check(path.lower().endswith('skins\\skin2\\skin.ini'), 'skin2 is current: %r' % path)
            ls.check('type=%d' % SIZE_MINIMIZED in ls.journal_values(s.args, 'size'), 'minimized meanwhile')
            ls.check(ls.journal_values(s.args, 'size')[-1] == 'type=0', 'laid out again at the end')
            stored = configparser.ConfigParser(strict=False, interpolation=None)
            stored.read(os.path.join(os.path.dirname(s.args.client), 'FrameClient.ini'), encoding='gbk')
            ls.check(stored['SKIN']['Path'] == path, 'stored in the settings: %r' % dict(stored['SKIN']))
        else:
            state = s.report()
            ls.check(state['skin'] == before['skin'] and state['iconic'] == '0', 'nothing changes: %r' % state)
            ls.check('type=%d' % SIZE_MINIMIZED not in ls.journal_values(s.args, 'size'), 'never minimized')
        ls.check(os.path.isdir(skins), 'the skins stay')
        s.close()
    return run


def make_skins(client_dir: str) -> None:
    for name in ('skin1', 'skin2'):
        folder = os.path.join(client_dir, 'skins', name)
        os.makedirs(folder)
        with open(os.path.join(folder, 'skin.ini'), 'w', newline='\r\n') as ini:
            ini.write('[SKIN]\nName=%s\n' % name)


CASES = {
    'EntersTheTableAndShowsTheRoomsNotice': enters_and_shows_the_notice,
    'ShortTableDataIsDropped': refused(size_of=lambda plain: tf.ROOM_SIZE + tf.TABLE_SIZE - 1),
    'TableDataFromAnotherWindowIsDropped': refused(sender_of=lambda s: s.frame),
    'TableDataWithoutASenderIsDropped': refused(sender_of=lambda s: 0),
    'BadTableDataShowsAnEmptyTextAndCloses': bad_table_data,
    'AnEntryTheServerRefusesShowsItsTextAndCloses': entry_refused_by_the_server,
    'ASpectatorJoinsAndAUserIsShown': spectator_joins_and_a_user_is_shown,
    'APlayerQuitsAndTheFrameClosesThreeSecondsLater': player_quits(0),
    'AQuitNoticeAfterTheServerSaidAPlayerLeftDoesNothing': quit_notice_after_the_server_said_a_player_left,
    'APlayerQuitsWhileTheUserWatches': player_quits(1),
    'AQuitNoticeOfAnotherTableIsIgnored': quit_notice_ignored(lambda s: s.quit_notice(1002, TABLE + 1, 1)),
    'AQuitNoticeOfAnotherWindowIsIgnored': quit_notice_ignored(
        lambda s: s.quit_notice(1002, TABLE, 1, window=s.lobby.window + 4)),
    'TheServersMessagesAreRouted': server_messages_routed,
    'MessagesOfAnOlderConnectionAreDropped': stale_connection,
    'ALostConnectionIsToldAndCloses': connection_lost,
    'APlayerOutOfSilverIsToldAndCloses': out_of_silver,
    'TheQuitQuestionAnsweredOkCloses': quit_question('ok'),
    'TheQuitQuestionAnsweredCancelStays': quit_question('cancel'),
    'TheQuitQuestionUnansweredStays': quit_question(None),
    'AForbiddenQuitStays': quit_question('ok', forbidden=True),
    'ASpectatorClosesWithoutTheQuestion': spectator_closes_at_once,
    'TheWatchdogEndsTheClientWhenTheLobbyWindowDies': lobby_window_dies,
    'ChoosingAnotherSkinSwitchesToIt': skin_command(SKIN_CMD_FIRST + 1, True),
    'ChoosingTheCurrentSkinDoesNothing': skin_command(SKIN_CMD_FIRST, False),
    'ChoosingAnUnlistedSkinDoesNothing': skin_command(SKIN_CMD_FIRST + 2, False),
    'ASkinCommandBelowTheRangeDoesNothing': skin_command(SKIN_CMD_FIRST - 2, False),
    'ASkinCommandAboveTheRangeDoesNothing': skin_command(SKIN_CMD_FIRST + 64, False),
}


def run_case(args) -> int:
    args.case_dir = tempfile.mkdtemp(prefix='frame-' + args.case + '-', dir=args.work_dir)
    # The client's own copy: the skins and the settings a case changes stay its own.
    client_dir = os.path.join(args.case_dir, 'client')
    shutil.copytree(os.path.dirname(args.client), client_dir, ignore=shutil.ignore_patterns('skins', '*.log'))
    args.client = os.path.join(client_dir, os.path.basename(args.client))
    make_skins(client_dir)
    env = dict(os.environ)
    env.update({
        'RUVO_APPCLIENT_JOURNAL': ls.windows_path(os.path.join(args.case_dir, 'journal.txt')),
        'RUVO_LOBBY_STARTED': ls.windows_path(os.path.join(args.case_dir, 'lobby_started.txt')),
    })
    table = cs.TableSession(args.peer_dir)
    lobby = ls.LobbySession(args, env)
    try:
        CASES[args.case](Session(args, lobby, table))
    except ls.CaseFailed as failed:
        print('FAILED %s: %s' % (args.case, failed))
        print('lobby: %s' % lobby.summary())
        ls.print_failure_evidence(args)
        return 1
    except Exception:
        traceback.print_exc()
        ls.print_failure_evidence(args)
        return 1
    finally:
        lobby.close()
        table.close()
    print('passed %s' % args.case)
    shutil.rmtree(args.case_dir, ignore_errors=True)
    return 0


def main() -> int:
    return ls.case_main('The main frame through the test lobby.', CASES, ['--lobby', '--client', '--work-dir', '--peer-dir'], run_case)

if __name__ == '__main__':
    sys.exit(main())
