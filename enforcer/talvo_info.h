#pragma once
// What `talvo --help` prints.

#include "common/program_info.h"

namespace talvo {

inline constexpr ProgramInfo kTalvoInfo{
    "talvo",
    "Usage: talvo [--max-changes N|N%] [Q | /Q]\n"
    "       talvo --dry-run | -n\n"
    "       talvo --undo [TIME] [--dry-run]\n"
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
    "                  and change nothing (exit code 1 when it would change some)\n"
    "  --max-changes N or N%  an automatic run that would change more callers\n"
    "                  changes none (exit code 77); also TALVO_MAX_CHANGES\n"
    "  --undo [TIME]   set back the levels the last run (or the run of TIME in\n"
    "                  TALVO.JNL) changed, where nobody changed them since\n"
    "  --help, -h, /?  show this text\n"
    "  --version       show the version\n"
    "Any other parameter starting with -- is refused (exit code 64); any other\n"
    "parameter is shown as not recognised, and a batch run follows in 5 s.\n"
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
