#!/usr/bin/python3
"""Write the seed inputs of the mark-up fuzz targets from the string literals
of their tests (the mark-up lines and plain texts the tests give).

    make_seeds.py --out FOLDER --kind parse|format TEST.cpp...

parse: each literal as it is. format: a flags byte, the link attributes, a
zero byte and the text, for the literals with every flag combination.
"""

import argparse
import os
import re

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
ESCAPES = {'n': b'\n', 't': b'\t', 'r': b'\r', '0': b'\0', '\\': b'\\', '"': b'"', "'": b"'"}


def unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c != '\\':
            out += c.encode('utf-8')
            i += 1
            continue
        e = text[i + 1]
        if e == 'x':
            digits = re.match(r'[0-9a-fA-F]+', text[i + 2:]).group(0)
            out.append(int(digits, 16) & 0xFF)
            i += 2 + len(digits)
        else:
            out += ESCAPES.get(e, e.encode('utf-8'))
            i += 2
    return bytes(out)


def literals(paths):
    found = []
    for path in paths:
        with open(path, encoding='utf-8') as source:
            for line in source:
                if line.lstrip().startswith('#include'):
                    continue
                for match in LITERAL.finditer(line):
                    value = unescape(match.group(1))
                    if value and value not in found:
                        found.append(value)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--out', required=True)
    parser.add_argument('--kind', required=True, choices=['parse', 'format'])
    parser.add_argument('tests', nargs='+')
    args = parser.parse_args()
    texts = literals(args.tests)
    if args.kind == 'parse':
        seeds = texts
    else:
        seeds = [bytes([flags]) + b'\0' + text for text in texts for flags in (0, 1, 2, 4, 7)]
        seeds += [b'\x04c=ff,linkl=2\0' + text for text in texts if b'www.' in text or b'http' in text]
    os.makedirs(args.out, exist_ok=True)
    for number, seed in enumerate(seeds, start=1):
        with open(os.path.join(args.out, 'seed%04d' % number), 'wb') as out:
            out.write(seed)


if __name__ == '__main__':
    main()
