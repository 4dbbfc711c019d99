#!/usr/bin/python3
"""A second reader of the chat tag language, for checking the client's one.

A text is cut before every '<'. A piece that begins with '<' and holds a '>'
has a tag up to and with its first '>', and its text is what follows; any
other piece is all text. In a tag each key counts at its first place:

    s=   size in twips, read as atoi; above the maximum it becomes the
         maximum, 0 or less (also after that) the default 180
    c=   colour, read as atoi, as a 32-bit COLORREF; default 0
    f=   face name: from behind "f=" to the first ',' after it, empty
         without one; cut to 31 bytes without splitting a GBK character;
         default the GBK bytes of SimSun's Chinese name
    e=   effects: u, b, i and l (l only while links are allowed) anywhere
         from "e=" to the tag's end
    z=   picture face: atoi of at most three bytes behind "z="

atoi skips C blanks, takes one sign and digits, and holds to the int32 range.

Command line (run with /usr/bin/python3):

    chattags.py --out FILE [--random N] [--seed S]
        Writes the named cases and N random texts to FILE, one record per
        line, all texts as lowercase hex ('-' for none):

        case NAME MAXSIZE LINKS TEXT
        piece TAG TEXT
        format SIZE COLOUR FACE EFFECTS PICTURE
        end

        A 'format' line follows every piece that has a tag; EFFECTS is the
        sum of bold 1, italic 2, underline 4, link 32.
"""

import argparse
import random

DEFAULT_SIZE = 180
DEFAULT_COLOUR = 0
DEFAULT_FACE = '宋体'.encode('gbk')
FACE_FIELD = 32
PICTURE_DIGITS = 3
INT_MAX = 2**31 - 1
INT_MIN = -2**31

BOLD, ITALIC, UNDERLINE, LINK = 1, 2, 4, 32


def atoi(data):
    at = 0
    while at < len(data) and data[at] in b' \t\n\v\f\r':
        at += 1
    sign = 1
    if at < len(data) and data[at] in b'+-':
        sign = -1 if data[at] == ord('-') else 1
        at += 1
    start = at
    while at < len(data) and data[at] in b'0123456789':
        at += 1
    value = sign * int(data[start:at]) if at > start else 0
    return max(INT_MIN, min(INT_MAX, value))


def cut_text(data, size):
    """At most size - 1 bytes, never the lead byte of a pair alone."""
    out = b''
    at = 0
    while at < len(data):
        width = 2 if 0x81 <= data[at] <= 0xFE and at + 1 < len(data) else 1
        if len(out) + width > size - 1:
            break
        out += data[at:at + width]
        at += width
    return out


def pieces(text):
    """(tag or None, text) for every piece that is not empty."""
    starts = [0] + [i for i in range(1, len(text)) if text[i] == ord('<')]
    ends = starts[1:] + [len(text)]
    for start, end in zip(starts, ends):
        piece = text[start:end]
        if not piece:
            continue
        close = piece.find(b'>')
        if piece[:1] == b'<' and close >= 0:
            yield piece[:close + 1], piece[close + 1:]
        else:
            yield None, piece


def read_tag(tag, max_size, links):
    def after(key):
        at = tag.find(key)
        return None if at < 0 else at + len(key)

    at = after(b's=')
    size = DEFAULT_SIZE if at is None else atoi(tag[at:])
    size = min(size, max_size)
    if size <= 0:
        size = DEFAULT_SIZE

    at = after(b'c=')
    colour = DEFAULT_COLOUR if at is None else atoi(tag[at:]) & 0xFFFFFFFF

    at = after(b'f=')
    if at is None:
        face = DEFAULT_FACE
    else:
        comma = tag.find(b',', at)
        face = cut_text(tag[at:comma] if comma >= 0 else b'', FACE_FIELD)

    effects = 0
    at = tag.find(b'e=')
    if at >= 0:
        rest = tag[at:]
        for letter, bit in ((b'u', UNDERLINE), (b'b', BOLD), (b'i', ITALIC)):
            if letter in rest:
                effects |= bit
        if links and b'l' in rest:
            effects |= LINK

    at = after(b'z=')
    picture = None if at is None else atoi(tag[at:at + PICTURE_DIGITS])
    return size, colour, face, effects, picture


def hexed(data):
    return data.hex() if data else '-'


NAMED = [
    ('plain', 2000, 1, 'abc'.encode()),
    ('red_then_plain', 2000, 1, '<c=255>red<>plain'.encode()),
    ('size_capped', 300, 1, '<s=5000>big'.encode()),
    ('face_without_comma', 2000, 1, '<e=b,f=Arial>x'.encode()),
    ('face_without_comma_no_links', 2000, 0, '<e=b,f=Arial>x'.encode()),
    ('face_and_size', 2000, 1, '<f=Arial,s=200>x'.encode()),
    ('bold_underline', 2000, 1, '<e=bu>x'.encode()),
    ('lone_open', 2000, 1, 'x<y'.encode()),
    ('picture', 2000, 1, '<><z=12>'.encode()),
    ('picture_digits', 2000, 1, '<z=1234>'.encode()),
    ('closing_tag', 2000, 1, '[<c=255>name</c>]'.encode()),
    ('picture_after_text', 2000, 1, 'ab<z=3>'.encode()),
    ('long_face', 2000, 1, ('<f=' + 'A' * 40 + ',>x').encode()),
    ('long_double_byte_face', 2000, 1, ('<f=' + '宋' * 20 + ',>x').encode('gbk')),
    ('odd_lead_byte_face', 2000, 1, b'<f=' + b'a' + '宋'.encode('gbk') * 16 + b',>x'),
    ('negative_size', 300, 1, '<s=-5>x'.encode()),
    ('zero_size', 300, 1, '<s=0,c=255>x'.encode()),
    ('zero_maximum', 0, 1, '<s=100>x'.encode()),
    ('huge_numbers', 2000, 1, '<s=99999999999,c=-99999999999>x'.encode()),
    ('negative_colour', 2000, 1, '<c=-1>x'.encode()),
    ('blank_number', 2000, 1, '<s= \t+250>x'.encode()),
    ('tag_only_open', 2000, 1, '<'.encode()),
    ('tag_only_close', 2000, 1, '>'.encode()),
    ('unclosed_key_at_end', 2000, 1, '<s='.encode()),
    ('key_at_tag_end', 2000, 1, '<z=>tail'.encode()),
    ('key_in_text_not_tag', 2000, 1, '<c=255>s=5000'.encode()),
    ('double_open', 2000, 1, '<<c=255>>x'.encode()),
    ('double_byte_text', 2000, 1, '<c=255>你好<>世界'.encode('gbk')),
    ('effects_after_key', 2000, 1, '<e=,s=120,f=bil,>x'.encode()),
    ('notify', 2000, 1, '<notify>x'.encode()),
    ('welcome', 180, 0,
     ' 欢迎来到<s=180,c=10715996,e=b>房间\n<> 您的位置： 地点 第3桌\r\n'.encode('gbk')),
]

TOKENS = [b'<', b'>', b'<>', b's=', b'c=', b'f=', b'e=', b'z=', b',', b' ', b'\t', b'-', b'+',
          b'0', b'1', b'5', b'99', b'255', b'300', b'5000', b'99999999999', b'u', b'b', b'i', b'l',
          b'Arial', '宋'.encode('gbk'), b'\xb0', b'\xff', b'\r\n', b'x', b'A' * 33]


def random_cases(count, seed):
    rng = random.Random(seed)
    for number in range(count):
        text = b''.join(rng.choice(TOKENS) for _ in range(rng.randint(0, 24)))
        yield ('random_%d' % number, rng.choice([0, 180, 300, 2000, 3000]), rng.randint(0, 1), text)


def write_cases(out, count, seed):
    with open(out, 'w') as stream:
        for name, max_size, links, text in NAMED + list(random_cases(count, seed)):
            stream.write('case %s %d %d %s\n' % (name, max_size, links, hexed(text)))
            for tag, shown in pieces(text):
                stream.write('piece %s %s\n' % (hexed(tag), hexed(shown)))
                if tag is not None:
                    size, colour, face, effects, picture = read_tag(tag, max_size, links)
                    stream.write('format %d %d %s %d %s\n' % (
                        size, colour, hexed(face), effects, '-' if picture is None else picture))
            stream.write('end\n')


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--out', required=True)
    parser.add_argument('--random', type=int, default=2000)
    parser.add_argument('--seed', type=int, default=15)
    args = parser.parse_args()
    write_cases(args.out, args.random, args.seed)


if __name__ == '__main__':
    main()
