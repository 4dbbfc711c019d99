#!/usr/bin/python3
"""Write the seeds of the framework's fuzz targets.

    make_seeds.py --out FOLDER [--kind table|text|chat|lobby]

table (the default): the table entry data test cases of
tools/tablefixture.py, one payload a file. text: a size byte, then command
lines, colours and addresses in the shapes the framework's tests use. chat:
the named and some random lines of the chat tag tests (tools/chattags.py),
each behind a byte that gives the largest size and whether links are allowed.
lobby: the lobby's payloads enciphered under the fuzz target's key, each
behind the byte that picks its type: the table entry cases, a user record,
a player's quit, and short ones.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import tablefixture  # noqa: E402


TEXTS = [
    '7|127.0.0.1|101|0000ABCD|1001|3|1|0|Ruvo|21325|0|x',
    ' 7 | host | 1 ||1001|3|0|1|\xc8\xfd\xc8\xcb|21325|1|extra|more',
    '|',
    '255 128 0',
    ' 12  34 ',
    '300 -1 7',
    '\xb0\xa1\xb0\xa1\xb0',
    'http://www.example.cn/rules.htm',
    'HTTPS://a.b/c?d=e',
    'http://x"y',
    'file:///c:/boot.ini',
    '"7|127.0.0.1|101|4660|0|1001|3|1|0|0|\xc8\xfd\xc8\xcb|21325"',
    '""',
]


def text_seeds():
    seeds = {}
    for number, text in enumerate(TEXTS, start=1):
        raw = text.encode('latin-1').decode('unicode_escape').encode('latin-1')
        seeds['text%02d' % number] = bytes([number * 3]) + raw
    return seeds


MAX_SIZES = [0, 180, 300, 2000, 3000]


def chat_seeds():
    import chattags
    seeds = {}
    for name, max_size, links, text in chattags.NAMED + list(chattags.random_cases(200, 15)):
        choice = MAX_SIZES.index(max_size) if max_size in MAX_SIZES else 3
        seeds['chat_' + name] = bytes([choice << 1 | links]) + text
    return seeds


LOBBY_KEY = bytes.fromhex('5a0c9e13f27b48d6a1e3c07b9d2f6e84')
LOBBY_TYPES = {1: 0, 4: 1, 6: 2, 7: 3}


def lobby_seeds():
    import nepwire

    def enciphered(plain):
        padded = plain + bytes(-len(plain) % 16)
        return nepwire.aes_ecb_encrypt(LOBBY_KEY, padded)[:len(plain)] if plain else b''

    seeds = {}
    for name, payload in tablefixture.cases().items():
        seeds['enter_' + name] = bytes([LOBBY_TYPES[1]]) + enciphered(payload)
    user = bytearray(320)
    user[0:4] = (1004).to_bytes(4, 'little')
    user[20:25] = b'dave\0'
    seeds['spectator'] = bytes([LOBBY_TYPES[4]]) + enciphered(bytes(user))
    seeds['show_user'] = bytes([LOBBY_TYPES[7]]) + enciphered(bytes(user))
    seeds['short_user'] = bytes([LOBBY_TYPES[7]]) + enciphered(bytes(user[:319]))
    quit_notice = b''.join(v.to_bytes(4, 'little') for v in (4660, 1002, 3, 1))
    seeds['quit'] = bytes([LOBBY_TYPES[6]]) + enciphered(quit_notice)
    seeds['short_quit'] = bytes([LOBBY_TYPES[6]]) + enciphered(quit_notice[:15])
    return seeds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--out', required=True)
    parser.add_argument('--kind', default='table', choices=['table', 'text', 'chat', 'lobby'])
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    seeds = {'table': tablefixture.cases, 'text': text_seeds, 'chat': chat_seeds, 'lobby': lobby_seeds}[args.kind]()
    for name, payload in seeds.items():
        with open(os.path.join(args.out, name), 'wb') as out:
            out.write(payload)


if __name__ == '__main__':
    main()
