/*
 * Builds two complete strings for the talvo-users command: a multi-line help text and a one-line
 * version. Both end with a newline, so a caller can print them as they are.
 */
#include "users/users_info.h"

namespace talvo {

namespace {
constexpr const char* kVersion = "1.0.0";  // the system's version, as talvo --version gives it
}  // namespace

// The raw string starts directly after its opening parenthesis, so the text has no blank first
// line, and line breaks and indentation are printed exactly as typed. Parentheses inside the text
// are harmless, but a closing one directly followed by a double quote would end the literal.
std::string usersUsage() {
  return R"(Usage: talvo-users [--file FILE] [--config FILE] [--only WHAT] [--format FORMAT]
       talvo-users --changes [OLD NEW] [--format FORMAT]
       talvo-users --help | -h | --version

A read-only view of GT's user file: it never writes, creates or locks a file,
so it is safe to run while the board is up.

Lists every caller in USER.CTL in the current directory (GT's main directory):
level, last logon, uploads and downloads, the ratio, and what the next run of
talvo does under TALVO.CFG: exempt, not checked, within, held at the offender
level, offender->X (an automatic run lowers it to X), or reinstated->M
(automatic upgrade raises it to M).

  --file FILE        list FILE instead; TALVO.CFG is looked for beside it
  --config FILE      judge by the settings in FILE; without settings the
                     verdicts are left out
  --only WHAT        offenders, reinstated, exempt, or changed (the callers
                     whose level the next run changes)
  --format FORMAT    table (the default), csv (RFC 4180) or json (JSON Lines)
  --changes [OLD NEW]
                     the records that differ between OLD and NEW, field by
                     field; by default USER.OLX and USER.CTL, what the last
                     automatic run changed
  --help, -h         show this text
  --version          show the version

Exit status: 0 done (--changes: the files are the same), 1 the files differ,
2 an error (a file missing or unreadable, a cut-off record, a bad command line).
The table is in colour in a terminal, unless NO_COLOR is set.
Manual: man talvo-users
)";
}

// The std::string at the front makes + join text; two plain literals or pointers cannot be added.
std::string usersVersionLine() { return std::string("talvo-users (talvo) ") + kVersion + "\n"; }

}  // namespace talvo
