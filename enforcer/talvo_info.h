/*
 * Holds the program's name and its help text as one constant fixed at compile time. The text only
 * describes behaviour that is carried out elsewhere, and nothing ties the two together: a changed
 * option, file name, waiting time or exit code has to be changed here by hand as well. Being
 * inline, the constant can be included by several source files and still be a single object.
 */
#pragma once
// What `talvo --help` prints.

#include "common/program_info.h"

namespace talvo {

// The compiler joins the neighbouring literals into one string, so each line needs its own \n, and
// a comma between two of them would start another field. Lines stay under 80 columns to fit a
// plain terminal, with the explanations of the options indented by 18 spaces. The text contains
// percent signs, as in N%, so it must be printed as data and not used as a printf format. The exit
// codes 1, 64, 77 and 79 are typed out as digits, unlike the named constants used in the code.
inline constexpr ProgramInfo kTalvoInfo{
    "talvo",
    "Usage: talvo [--max-changes LIMIT] [Q | /Q]\n"
    "       talvo --dry-run | -n\n"
    "       talvo --undo [TIME | DAY] [--dry-run]\n"
    "       talvo --help | -h | /? | --version\n"
    "\n"
    "Enforces the upload/download ratio on the callers in GT's user file. Run it in\n"
    "GT's main directory (the current directory), as the user who runs the board.\n"
    "\n"
    "  (no parameter)  batch run: check every caller, write the reports and the\n"
    "                  bulletin; in automatic mode lower offenders and raise\n"
    "                  reinstated callers\n"
    "  Q, /Q           quick mode, at logon: check only the caller on line, named in\n"
    "                  GT's drop file GTUSER.BBS in the directory GTPATH names\n"
    "                  (q and /q too)\n"
    "  --dry-run, -n   show what a batch run would change, one line per caller,\n"
    "                  and change nothing (exit code 1 when it would change some);\n"
    "                  Q -n: what quick mode would do for the caller on line\n"
    "  --max-changes LIMIT  an automatic run that would change more callers than\n"
    "                  LIMIT (N, N% or both, N,N%: over both) changes none (exit\n"
    "                  code 77); also TALVO_MAX_CHANGES\n"
    "  --undo [TIME | DAY]  set back the levels the last run that changed some (or\n"
    "                  the run of TIME as TALVO.JNL names it, 2027-01-02T03:00:00Z,\n"
    "                  or DAY's automatic run, 2027-01-02) changed, where nobody\n"
    "                  changed them since; a run undone already: exit code 79\n"
    "  --help, -h, /?  show this text\n"
    "  --version       show the version\n"
    "Options may stand anywhere, --opt=value or --opt value, shortened while unique;\n"
    "-- ends them. Any other parameter starting with -- is refused (exit code 64);\n"
    "the first other parameter is shown as not recognised, and a batch run follows\n"
    "in 5 s.\n"
    "\n"
    "Reads:  TALVO.CFG (written by talvo-install), USER.CTL, GTUSER.BBS (quick mode)\n"
    "Writes: TALVO.RPT, EXTALVO.RPT; TALVO.BBS, TALVO.CBS (bulletin on);\n"
    "        automatic mode: the changed callers' levels in USER.CTL, the user file\n"
    "        as it was kept as USER.OLX; quick mode: the caller's level in USER.CTL;\n"
    "        every level changed also in the journal TALVO.JNL\n"
    "\n"
    "Set up with talvo-install; see every caller and what the next run does with\n"
    "them with talvo-users, which only reads (talvo-users --history: the journal).\n"
    "Manual: man talvo (and talvo-install, talvo-users)\n"};

}  // namespace talvo
