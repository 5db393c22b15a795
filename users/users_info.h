/*
 * Defines the help text as a compile-time constant that every source file including this header
 * shares as one object. It only describes the options and decides nothing, so a change in
 * behaviour elsewhere has to be carried over here by hand. The pager is one such case: "less -FRX"
 * is also spelled out in users/pager.cc as the default command, and the two must agree.
 */
#pragma once
// What `talvo-users --help` prints.

#include "common/program_info.h"

namespace talvo {

// Adjacent literals are joined with nothing between them, so each line carries its own \n; leave
// one out and two lines of help run together. Option descriptions start after 21 characters, and
// the lines fit in 80 columns, so reflow a paragraph when adding words. The levels after "->" are
// examples: X and M stand for whatever level previewRecord puts in newLevel. A reinstated caller's
// raised level is worked out even while automatic upgrade is off, which is why the text ties the
// raise itself to that setting.
inline constexpr ProgramInfo kUsersInfo{
    "talvo-users",
    "Usage: talvo-users [--file FILE] [--config FILE] [--only WHAT]\n"
    "                   [--format FORMAT]\n"
    "       talvo-users --changes [OLD NEW] [--format FORMAT]\n"
    "       talvo-users --history [NAME] [--name PATTERN] [--format FORMAT]\n"
    "       talvo-users --last-run [--format FORMAT]\n"
    "       talvo-users --help | -h | /? | --version\n"
    "\n"
    "A read-only view of GT's user file: it never writes, creates or locks a file,\n"
    "so it is safe to run while the board is up.\n"
    "\n"
    "Lists every caller in USER.CTL in the current directory (GT's main directory):\n"
    "level, last logon, uploads and downloads, the ratio, and what the next run of\n"
    "talvo does under TALVO.CFG: exempt, not checked, within, held at the offender\n"
    "level, offender->X (an automatic run lowers it to X), or reinstated->M\n"
    "(automatic upgrade raises it to M).\n"
    "\n"
    "  --file FILE        list FILE instead; TALVO.CFG is looked for beside it\n"
    "  --config FILE      judge by the settings in FILE; without settings the\n"
    "                     verdicts are left out\n"
    "  --only WHAT        offenders, reinstated, exempt, or changed (the callers\n"
    "                     whose level the next run changes)\n"
    "  --format FORMAT    table (the default), csv (RFC 4180) or json (JSON Lines)\n"
    "  --changes [OLD NEW]\n"
    "                     the records that differ between OLD and NEW, field by\n"
    "                     field; by default USER.OLX and USER.CTL, what the last\n"
    "                     automatic run changed (\"no automatic run yet\" before\n"
    "                     the first)\n"
    "  --name PATTERN     only the callers whose name holds PATTERN, without regard\n"
    "                     to case as GT compares names; * stands for any characters,\n"
    "                     ? for one (\"j* smith\")\n"
    "  --history [NAME]   every level change in TALVO.JNL, the newest run first: run\n"
    "                     time, kind, record, name, old -> new level, why and the\n"
    "                     figures; with NAME, that caller's (the whole name,\n"
    "                     without regard to case)\n"
    "  --last-run         what the last journaled run changed, and whether it was\n"
    "                     held back by its limit or changed nothing\n"
    "  --no-pager         no pager: in a terminal, a text taller than it goes to\n"
    "                     $PAGER (or less -FRX), as git does\n"
    "  --help, -h, /?     show this text\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: 0 done (--changes: the files are the same, or no automatic run\n"
    "yet; --history, --last-run: also when there is no TALVO.JNL yet), 1 the\n"
    "files differ, 2 an error (a file missing or unreadable, a cut-off record, a\n"
    "bad command line).\n"
    "The table is in colour in a terminal, unless NO_COLOR is set.\n"
    "Manual: man talvo-users\n"};

}  // namespace talvo
