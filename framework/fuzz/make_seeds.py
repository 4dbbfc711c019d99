#!/usr/bin/python3
"""Write the seeds of the framework's fuzz targets.

    make_seeds.py --out FOLDER [--kind table|text|chat]

table (the default): the table entry data test cases of
tools/tablefixture.py, one payload a file. text: a size byte, then command
lines, colours and addresses in the shapes the framework's tests use. chat:
the named and some random lines of the chat tag tests (tools/chattags.py),
each behind a byte that gives the largest size and whether links are allowed.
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--out', required=True)
    parser.add_argument('--kind', default='table', choices=['table', 'text', 'chat'])
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    seeds = {'table': tablefixture.cases, 'text': text_seeds, 'chat': chat_seeds}[args.kind]()
    for name, payload in seeds.items():
        with open(os.path.join(args.out, name), 'wb') as out:
            out.write(payload)


if __name__ == '__main__':
    main()
