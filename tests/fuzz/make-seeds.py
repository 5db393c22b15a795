#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target in tests/fuzz/corpus/<target>/ from the sample GT
directory and a few inputs at the edges. The seeds are committed; run this only to change
them. Inputs that once showed a fault live beside them, named regression-*."""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
CORPUS = os.path.join(HERE, "corpus")

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools"))
make_sample = __import__("make-sample")

SAMPLE_CFG = make_sample.config()
SAMPLE_USERS = b"".join(make_sample.user_record(*c) for c in make_sample.CALLERS)
# Kilobyte basis, nothing free, ratio 1:3, no automatic mode, bulletin on.
KILOBYTE_CFG = b"b" + struct.pack("<ih", 0, 3) + bytes([0, 1]) + b"X" + bytes([0]) + b"XMB"
# Files basis with extreme numbers: a negative allowance and factor, automatic upgrade only.
EXTREME_CFG = b"F" + struct.pack("<ih", -2, -32768) + bytes([0, 0]) + b"z" + bytes([2]) + b"zaA"
EXTREME_USERS = (
    make_sample.user_record("MAX\r\nCOUNTS\x1b[2J", "M", 32767, -32768, 65535, 32767)
    + make_sample.user_record("ZERO", "z", 0, 0, 0, 0)
    + make_sample.user_record("NEGATIVE", "\x00", -1, -1, 1, -32768)
)

# Flags of the whole-run target (whole_run_fuzz.cc).
QUICK, OTHER, BACKUP, STALE, NO_CFG, NO_USERS, READ_ONLY, NO_DROP = (1 << i for i in range(8))


# Flags of the install-run target (install_run_fuzz.cc).
NO_CFG_INSTALL, READ_ONLY_INSTALL, LOWER_CASE_INSTALL = 1, 2, 4


def whole_run(flags, cfg, drop, users):
    return bytes([flags]) + cfg + bytes([len(drop)]) + drop + users


SEEDS = {
    "records_and_rules": {
        "sample": SAMPLE_CFG + SAMPLE_USERS,
        "kilobytes": KILOBYTE_CFG + SAMPLE_USERS,
        "extremes": EXTREME_CFG + EXTREME_USERS,
    },
    "caller_line": {
        "offender": b"X" + b"M JOHN SMITH 12 22-DEC-26\r\nsecond line\r\n",
        "sysop": b"X" + b"A SYSOP  MAIN\n",
        "many-words": b"M" + b" ".join(b"W%d" % i for i in range(45)) + b"\r",
        "long-line": b"M" + b"Q" * 300 + b"\r\n",
        "empty": b"M",
    },
    "setup_input": {
        "decimal": b"  -2147483647",
        "hex": b"+$FFFFFFFF",
        "too-large": b"2147483648",
        "keys": b"\x1b[A\x1bOP\x1b[15~\x1b[3;5~\x1bx1\r\nE",
        "level": b"m",
    },
    "install_run": {
        "every-setting": bytes([0]) + SAMPLE_CFG + b"12-1234567\r3$7FFF\r458q\r6A\r7~\r9\rE",
        "save-as-loaded": bytes([0]) + EXTREME_CFG + b"xE",
        "invalid-numbers": bytes([0]) + SAMPLE_CFG + b"2$100000000\r340000\r3\rE",
        "from-scratch": bytes([NO_CFG_INSTALL]) + b"85\rE",
        "read-only": bytes([READ_ONLY_INSTALL]) + SAMPLE_CFG + b"1E",
        "short-file": bytes([0]) + SAMPLE_CFG[:5],
        "abort": bytes([LOWER_CASE_INSTALL]) + SAMPLE_CFG + b"14A",
    },
    "whole_run": {
        "automatic": whole_run(BACKUP | STALE, SAMPLE_CFG, b"", SAMPLE_USERS),
        "report-only": whole_run(0, KILOBYTE_CFG, b"", SAMPLE_USERS),
        "quick-offender": whole_run(QUICK, SAMPLE_CFG, b"M BOB BROWN 1\r\n", SAMPLE_USERS),
        "quick-reinstated": whole_run(QUICK, SAMPLE_CFG, b"X ALICE WHITE\r\n", SAMPLE_USERS),
        "extremes": whole_run(OTHER, EXTREME_CFG, b"", EXTREME_USERS),
        "torn-record": whole_run(0, SAMPLE_CFG, b"", SAMPLE_USERS[:-3]),
        "no-config": whole_run(NO_CFG, SAMPLE_CFG, b"", SAMPLE_USERS),
        "read-only": whole_run(READ_ONLY, SAMPLE_CFG, b"", SAMPLE_USERS),
    },
}


def main():
    for target, seeds in SEEDS.items():
        directory = os.path.join(CORPUS, target)
        os.makedirs(directory, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(directory, name), "wb") as out:
                out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
