#!/usr/bin/python3
"""Build the table entry data that the lobby sends when a client joins a table.

Layout (integers are little-endian int32, texts zero-terminated GBK):

    offset 0     room info, 444 bytes
    offset 444   table info, 176 bytes (seated count at 8, spectator count at 12)
    offset 620   the seated players' user records, 320 bytes each,
                 then the spectators' user records

Fields are given as plain dicts with the keys of ROOM_FIELDS and USER_FIELDS;
bytes not named there stay zero. A text may fill its whole field, leaving no
terminator.

Command line (run with /usr/bin/python3):

    tablefixture.py --out FILE
        Writes the named test cases to FILE, one line per case:
        NAME HEX (the payload as lowercase hex).
"""

import argparse
import struct

ROOM_SIZE = 444
TABLE_SIZE = 176
USER_SIZE = 320

INT = 'int'

# key: (offset, INT or the size of a text field)
ROOM_FIELDS = {
    'number': (12, INT),
    'flags': (16, INT),
    'name': (20, 64),
    'advert_host': (84, 64),
    'notice_host': (148, 64),
    'location': (212, 64),
    'notice_period': (280, INT),
    'echo_292': (292, INT),
    'echo_296': (296, INT),
    'echo_304': (304, INT),
    'echo_308': (308, INT),
    'echo_312': (312, INT),
    'echo_316': (316, INT),
}

USER_FIELDS = {
    'user_id': (0, INT),
    'flags': (4, INT),
    'name': (20, 32),
    'nickname': (52, 20),
    'portrait': (72, INT),
    'silver': (80, INT),
    'record': (84, INT),
    'level': (88, 16),
    'score': (104, INT),
    'experience': (108, INT),
    'disconnections': (112, INT),
    'speed': (116, INT),
    'won': (120, INT),
    'lost': (124, INT),
    'drawn': (128, INT),
    'seat': (144, INT),
    'spectator': (148, INT),
    'friend': (160, INT),
    'unwelcome': (164, INT),
    'known': (168, INT),
    'watching': (192, 128),
}


def pack_fields(size, fields, values):
    """One record of size bytes with the named values placed."""
    record = bytearray(size)
    for key, value in values.items():
        offset, kind = fields[key]
        if kind == INT:
            struct.pack_into('<i', record, offset, value)
            continue
        text = value.encode('gbk') if isinstance(value, str) else bytes(value)
        if len(text) > kind:
            raise ValueError('%s: %d bytes do not fit in %d' % (key, len(text), kind))
        record[offset:offset + len(text)] = text
    return bytes(record)


def build(room=None, seated=(), spectators=(), seated_count=None, spectator_count=None, truncate=0):
    """The payload; the counts default to the number of records given, and
    truncate drops that many bytes from the end."""
    if seated_count is None:
        seated_count = len(seated)
    if spectator_count is None:
        spectator_count = len(spectators)
    table = bytearray(TABLE_SIZE)
    struct.pack_into('<ii', table, 8, seated_count, spectator_count)
    payload = pack_fields(ROOM_SIZE, ROOM_FIELDS, room or {}) + bytes(table)
    for user in list(seated) + list(spectators):
        payload += pack_fields(USER_SIZE, USER_FIELDS, user)
    return payload[:len(payload) - truncate]


ROOM = dict(number=7, flags=0x14, name='Room Seven', advert_host='ad.example.net',
            notice_host='notice.example.net', location='Hall 3', notice_period=300,
            echo_292=11, echo_296=12, echo_304=13, echo_308=14, echo_312=15, echo_316=16)

SEATED = [
    dict(user_id=1001, name='alice', nickname='Al', portrait=3, silver=500, record=20, level='Novice',
         score=120, experience=45, disconnections=1, speed=2, won=10, lost=5, drawn=1, seat=0),
    dict(user_id=1002, flags=0x1000, name='bob', seat=1, friend=1),
    dict(user_id=1003, name='carol', nickname='Cz', seat=2, unwelcome=1, known=1),
]

# erin's spectator word is 7: any non-zero value marks a spectator.
SPECTATORS = [
    dict(user_id=2001, name='dave', nickname='D', seat=1, spectator=1, watching='watching bob'),
    dict(user_id=2002, name='erin', seat=2, spectator=7),
]


def with_field(users, index, **values):
    users = [dict(user) for user in users]
    users[index].update(values)
    return users


def cases():
    """The named payloads of the C++ tests."""
    unterminated_room = dict(ROOM, name='R' * 64, advert_host='A' * 64, notice_host='H' * 64, location='L' * 64)
    nine_seated = [dict(user_id=1001 + i, name='p%d' % i, seat=i) for i in range(9)]
    many_spectators = [dict(user_id=3000 + i, name='s%d' % i, seat=0, spectator=1) for i in range(65)]
    bob_watching = dict(SEATED[1], seat=0, spectator=1)
    return {
        'full': build(ROOM, SEATED, SPECTATORS),
        'seat_mismatch': build(ROOM, with_field(SEATED, 1, seat=2), SPECTATORS),
        'seated_count_9': build(ROOM, nine_seated),
        'spectator_count_65': build(ROOM, SEATED, many_spectators),
        'seated_count_negative': build(ROOM, SEATED, SPECTATORS, seated_count=-1),
        'spectator_count_negative': build(ROOM, SEATED, SPECTATORS, spectator_count=-1),
        'one_byte_short': build(ROOM, SEATED, SPECTATORS, truncate=1),
        'below_records': build(ROOM, truncate=1),
        'free_seat': build(ROOM, [SEATED[0], dict(user_id=0, seat=1), SEATED[2]], SPECTATORS),
        'unterminated': build(unterminated_room,
                              [dict(user_id=1001, seat=0, name='N' * 32, nickname='K' * 20, level='V' * 16)],
                              [dict(user_id=2001, seat=0, spectator=1, name='S' * 32, watching='W' * 128)]),
        'fewer': build(ROOM, SEATED[:2], SPECTATORS[:1]),
        'double_listed': build(ROOM, SEATED, [SPECTATORS[0], bob_watching]),
        'quit_forbidden': build(dict(ROOM, flags=0x4010), SEATED, SPECTATORS),
        'gbk_name': build(dict(ROOM, name='三人房', location='北京'),
                          [dict(user_id=1001, seat=0, name='张三丰', nickname='小明')]),
    }


def main():
    parser = argparse.ArgumentParser(description='Write the table entry data test cases.')
    parser.add_argument('--out', required=True, help='file to write, one "NAME HEX" line per case')
    args = parser.parse_args()
    with open(args.out, 'w') as out:
        for name, payload in cases().items():
            out.write('%s %s\n' % (name, payload.hex()))


if __name__ == '__main__':
    main()
