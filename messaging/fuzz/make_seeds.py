#!/usr/bin/python3
"""Write the seed inputs of the transport's fuzz targets.

The messages are built by the independent wire-format peer (tools/nepwire.py)
with the key of the transport's tests, in the shapes the tests send: small
and empty data, compressed or not, enciphered or not, with and without CRC,
one piece and several, bare header units between them.

    make_seeds.py --out FOLDER --kind frames|message|layers|plain|proxy
"""

import argparse
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import nepwire  # noqa: E402

KEY = bytes(range(16))

# (header words, data, cipher, compress)
MESSAGES = [
    ((0, 1001, 0, 0, 0, 0), b'', True, False),
    ((0, 410001, 0, 0, 0, 0), b'\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00', True, False),
    ((7, 2002, 1, 2, 3, 4), b'hello, table', False, False),
    ((0, 3003, 0, 0, 0, 0), b'A' * 300, True, True),
    ((0, 3004, 0, 0, 0, 0), bytes(range(256)) * 4, False, True),
    ((0, 3005, 0, 0, 0, 0), bytes(i * 7 % 251 for i in range(4100)), True, False),
    ((0, 3006, 0, 0, 0, 0), b'\xc4\xe3\xba\xc3' * 2500, True, True),
]


def layered(words, data, cipher, compress):
    return b''.join(nepwire.encode_message(words, data, KEY, cipher=cipher, compress=compress))


def frame_streams():
    streams = []
    for number, (words, data, cipher, compress) in enumerate(MESSAGES, start=1):
        for with_crc in (False, True):
            frames = nepwire.message_to_frames(words, data, KEY, seq_start=number, msg_id=number,
                                               cipher=cipher, compress=compress, with_crc=with_crc)
            streams.append(b''.join(frames))
    # Several messages in a row with bare header units, a reply among them
    # and a frame whose CRC does not match.
    mixed = [nepwire.build_short_frame(nepwire.FRAME_MESSAGE, 1)]
    for number, (words, data, cipher, compress) in enumerate(MESSAGES[:4], start=1):
        mixed += nepwire.message_to_frames(words, data, KEY, seq_start=number + 1, msg_id=number,
                                           cipher=cipher, compress=compress, with_crc=number % 2 == 0,
                                           reply=number == 3)
    mixed.append(nepwire.build_short_frame(nepwire.FRAME_REPLY, 9, with_crc=True))
    streams.append(b''.join(mixed))
    bad = nepwire.message_to_frames(*MESSAGES[1][:2], KEY, seq_start=1, msg_id=1, with_crc=True)
    streams.append(nepwire.spoil_crc(bad[0]) + b''.join(bad))
    return streams


def message_buffers():
    # The reassembly buffer: a 24-byte message info, then the piece stream.
    buffers = []
    for number, (words, data, cipher, compress) in enumerate(MESSAGES, start=1):
        info = struct.pack('<6i', 0, number, 0, 1, 0, 0)
        pieces = nepwire.encode_message(words, data, KEY, cipher=cipher, compress=compress)
        buffers.append(info + b''.join(struct.pack('<i', len(p)) + p for p in pieces))
    return buffers


def proxy_replies():
    # A selector byte (0 SOCKS5 reply, 1 HTTP response), then the reply.
    socks5 = [
        b'\x05\x00\x00\x01\x7f\x00\x00\x01\x1f\x90',
        b'\x05\x00\x00\x03\x09localhost\x1f\x90',
        b'\x05\x00\x00\x04' + bytes(16) + b'\x1f\x90',
        b'\x05\x01\x00\x01\x00\x00\x00\x00\x00\x00',
    ]
    http = [
        b'HTTP/1.1 200 Connection established\r\n\r\n',
        b'HTTP/1.0 200 OK\r\nProxy-agent: test\r\n\r\n',
        b'HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm="x"\r\n\r\n',
        b'HTTP/1.1 403 Forbidden\r\n\r\n',
        b'SSH-2.0-OpenSSH\r\n',
    ]
    return [b'\x00' + r for r in socks5] + [b'\x01' + r for r in http]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--out', required=True)
    parser.add_argument('--kind', required=True, choices=['frames', 'message', 'layers', 'plain', 'proxy'])
    args = parser.parse_args()
    if args.kind == 'frames':
        seeds = frame_streams()
    elif args.kind == 'message':
        seeds = message_buffers()
    elif args.kind == 'layers':
        seeds = [layered(*m) for m in MESSAGES]
    elif args.kind == 'plain':
        seeds = [nepwire.build_plain(words, data) for words, data, _, _ in MESSAGES]
        seeds.append(b''.join(seeds[:3]))
    else:
        seeds = proxy_replies()
    os.makedirs(args.out, exist_ok=True)
    for number, seed in enumerate(seeds, start=1):
        with open(os.path.join(args.out, f'seed{number:03d}'), 'wb') as out:
            out.write(seed)


if __name__ == '__main__':
    main()
