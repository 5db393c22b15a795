#!/usr/bin/env python3
"""Writes a sample GT main directory into DIRECTORY: a USER.CTL of a dozen callers, the
TALVO.CFG that goes with it, and GT's drop file GTUSER.BBS naming the caller on line, for
quick mode (`GTPATH=. talvo Q` in a copy of it). The project's sample/ is committed; write
it anew (`tools/make-sample.py sample`) only to change it. Nothing is written without a
DIRECTORY."""

import argparse
import os
import struct
import sys



def text(value, width, pad=b"\0"):
    data = value.encode("cp437")[:width]
    return data + pad * (width - len(data))


def user_record(name, level, kb_up, files_up, kb_down, files_down, status=0,
                date="21-DEC-26", time="18:42 ", phone="555-0100"):
    record = bytearray()
    record += bytes([status])
    record += text(name, 31)
    record += text("SPRINGFLD", 9, b" ")   # GT's own fields from here on
    record += text("IL", 6, b" ")
    record += text(date, 9, b" ")            # last logon date
    record += text(time, 6, b" ")            # last logon time
    record += text("2400", 4, b" ")
    record += struct.pack("<I", 37)
    record += bytes([3])
    record += text("", 31)
    record += text(phone, 10, b" ")
    record += bytes([0])
    record += text("", 16)
    record += text("", 5)
    record += level.encode("ascii")          # access level
    record += text("", 7)
    record += struct.pack("<hhHh", kb_up, files_up, kb_down, files_down)
    record += text("", 26)
    assert len(record) == 176, len(record)
    return bytes(record)


CALLERS = [
    # name, level, kB up, files up, kB down, files down, status
    ("THE SYSOP", "A", 9000, 80, 12000, 200, 0),       # exempt by level
    ("JOHN SMITH", "M", 0, 0, 4100, 12, 0),            # offender: downloads, no uploads
    ("MARY JONES", "M", 150, 2, 3300, 11, 0),          # ratio 1:5, within the ratio
    ("BOB BROWN", "M", 120, 2, 4800, 14, 0),           # offender: ratio 1:7
    ("ALICE WHITE", "X", 300, 3, 2900, 12, 0),         # at the offender level, uploaded enough
    ("TOM GREEN", "X", 40, 1, 3800, 14, 0),            # at the offender level, still 1:14
    ("SUE BLACK", "M", 0, 0, 900, 5, 0),               # within the free allowance
    ("CO SYSOP", "B", 0, 0, 8000, 60, 0),              # exempt by level
    ("OLD CALLER", "X", 0, 0, 1500, 30, 1),            # status byte 1: never evaluated
    ("KEN GRAY", "M", 700, 10, 9900, 60, 0),           # offender: ratio 1:6
    ("LIZ KING", "N", 1100, 20, 7000, 90, 0),          # ratio 1:4
    ("PAT LONG", "X", 0, 0, 0, 0, 0),                  # at the offender level, nothing done
]


def config():
    # basis F, 10 files free, ratio 1:5, auto downgrade and upgrade, bulletin on,
    # offender level X, downgrade level X, reinstate level M, levels B and above exempt.
    return b"F" + struct.pack("<ih", 10, 5) + bytes([1, 1]) + b"X" + bytes([1]) + b"XMB"


# The caller on line: level, first name, last name, separated by single spaces, CR LF.
# JOHN SMITH is an offender, so `talvo Q` lowers him to the offender level X.
DROP_FILE_LINE = "M JOHN SMITH"


def main(argv):
    parser = argparse.ArgumentParser(
        prog="make-sample.py", description=__doc__,
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("directory", help="where to write USER.CTL, TALVO.CFG and GTUSER.BBS "
                        "(made if missing)")
    directory = parser.parse_args(argv).directory
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "USER.CTL"), "wb") as out:
        for c in CALLERS:
            out.write(user_record(*c))
    with open(os.path.join(directory, "TALVO.CFG"), "wb") as out:
        out.write(config())
    with open(os.path.join(directory, "GTUSER.BBS"), "wb") as out:
        out.write(DROP_FILE_LINE.encode("cp437") + b"\r\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
