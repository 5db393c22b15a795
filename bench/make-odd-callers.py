#!/usr/bin/env python3
"""Writes into DIRECTORY a GT main directory of callers whose records test every corner of
talvo-users' listings: control bytes and high code page 437 bytes in names, quotes,
backslashes and commas, names of 31 bytes and empty ones, level 0 and high levels, counts at
their widest, odd dates and times, and 2,000 callers of random bytes. Beside USER.CTL: a
USER.OLX that differs in some records and has fewer, TALVO.CFG (the sample's settings),
REPORT.CFG (kilobytes basis, no automatic mode) and NOUP.CFG (no automatic upgrade)."""

import os
import random
import runpy
import struct
import sys
import types

HERE = os.path.dirname(os.path.abspath(__file__))
# The sample's own record and settings writers, from tools/make-sample.py.
make_sample = types.SimpleNamespace(
    **runpy.run_path(os.path.join(HERE, "..", "tools", "make-sample.py")))


def record(name, level, kb_up, files_up, kb_down, files_down, status=0,
           date=b"21-DEC-26", time=b"18:42 "):
    r = bytearray(make_sample.user_record("X", "M", 0, 0, 0, 0))
    r[0] = status
    r[1:32] = (name + b"\0" * 31)[:31]
    r[47:56] = (date + b" " * 9)[:9]
    r[56:62] = (time + b" " * 6)[:6]
    r[134] = level
    r[142:150] = struct.pack("<hhHh", kb_up, files_up, kb_down, files_down)
    return bytes(r)


def callers():
    m, x = ord("M"), ord("X")
    chosen = [
        record(b"PLAIN NAME", m, 10, 1, 100, 5),
        record(bytes(range(1, 32)), m, 0, 0, 4100, 12),
        record(bytes(range(0x80, 0x9F)), x, 300, 3, 2900, 12),
        record(bytes(range(0xE0, 0xFF)), x, 40, 1, 3800, 14),
        record(b'QUOTE "ME" NOW', m, 0, 0, 900, 5),
        record(b"BACK\\SLASH\\", ord("B"), 0, 0, 8000, 60),
        record(b"COMMA, NAME", ord("N"), 1100, 20, 7000, 90),
        record(b"CR\rLF\nTAB\t", m, 700, 10, 9900, 60),
        record(b"A" * 31, m, 32767, 32767, 65535, 32767),
        record(b"B" * 31, ord("A"), -32768, -32768, 0, -32768),
        record(b"", 0, 0, 0, 0, 0),
        record(b"LEVEL ZERO", 0, 5, 5, 500, 50),
        record(b"HIGH LEVEL", 0xE1, 5, 5, 500, 50),
        record(b"DEL\x7fCHAR", 0x7F, 0, 0, 100, 100),
        record(b"STATUS", m, 0, 0, 4000, 40, status=255),
        record(b"NUL\0INSIDE", m, 0, 0, 4000, 40),
        record(b"ODD DATE", m, 1, 1, 1, 1, date=b"\0\0\0\0", time=b"\x01\xb3\xff"),
        record(b"  SPACES  ", x, 0, 0, 0, 0, date=b" " * 9, time=b" " * 6),
        record(b"\"", m, 0, 1, 65535, 1),
        record(b"\\\"\\\"", x, 2, 2, 2, 2),
        record(b"\xb0\xb1\xb2\xdb\xc9\xcd\xbb", ord("\\"), 0, 0, 0, 0),
        record(b"LEVEL QUOTE", ord('"'), 0, 0, 10, 100),
        record(b"LEVEL COMMA", ord(","), 0, 0, 10, 100),
        record(b"JOHN SMITH", m, 0, 0, 4100, 12),
        record(b"john smith jr", m, 0, 0, 100, 1),
    ]
    rng = random.Random(7)

    def noise(most):
        return bytes(rng.randrange(0, 256) for _ in range(most))

    for _ in range(2000):
        name = bytes(rng.randrange(1, 256) for _ in range(rng.randrange(0, 32)))
        chosen.append(record(name, rng.randrange(0, 256), rng.randrange(-32768, 32768),
                             rng.randrange(-32768, 32768), rng.randrange(0, 65536),
                             rng.randrange(-32768, 32768), status=rng.choice([0, 0, 0, 1, 200]),
                             date=noise(9), time=noise(6)))
    return chosen


def settings(basis, free, factor, downgrade, upgrade, offender, levels):
    # no bulletin: talvo-users shows nothing of it
    return (basis + struct.pack("<ih", free, factor) + bytes([downgrade, 0]) + offender +
            bytes([upgrade]) + levels)


def main(directory):
    os.makedirs(directory, exist_ok=True)
    records = callers()
    backup = [bytearray(r) for r in records[:-3]]
    for changed in backup[::7]:
        changed[134] = ord("Z")
        changed[142] = (changed[142] + 1) % 256
    files = {
        "USER.CTL": b"".join(records),
        "USER.OLX": b"".join(backup),
        "TALVO.CFG": make_sample.config(),
        "REPORT.CFG": settings(b"B", 100, 3, 0, 0, b"X", b"XMB"),
        "NOUP.CFG": settings(b"F", 0, 2, 1, 0, b"\xe1", b"XMA"),
    }
    for name, data in files.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
