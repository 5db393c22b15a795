#include "users/users_info.h"

namespace talvo {

namespace {
constexpr const char* kVersion = "1.0.0";  // the system's version, as talvo --version gives it
}  // namespace

std::string usersUsage() {
  return R"(Usage: talvo-users [--file FILE] [--config FILE] [--only WHAT] [--format FORMAT]
       talvo-users --changes [OLD NEW] [--format FORMAT]
A read-only view of GT's user file: it never writes, creates or locks a file, so it is
safe to run while the board is up.

Lists every caller in USER.CTL (in the current directory, GT's main directory) with the
access level, the last logon, uploads and downloads, the ratio, and what the next run
of talvo does under TALVO.CFG: exempt, not checked, within, held at the offender
level, offender (-> the level an automatic run lowers it to), or reinstated (-> the
level automatic upgrade raises it to).

  --file FILE      the user file to list (default USER.CTL); TALVO.CFG is looked for
                   beside it
  --config FILE    the settings to judge by (default TALVO.CFG); without them the
                   verdicts are left out
  --only WHAT      offenders, reinstated, exempt, or changed (the callers whose level
                   the next run changes)
  --format FORMAT  table (default), csv (RFC 4180) or json (JSON Lines: one object a line)
  --changes [OLD NEW]
                   the records that differ between OLD and NEW (default USER.OLX and
                   USER.CTL: what the last automatic run changed), field by field
  --help, --version

Exit status: 0 done (--changes: the files are the same), 1 --changes: the files differ,
2 an error (a file missing or unreadable, a cut-off record, a bad command line).
The table is in colour in a terminal, unless NO_COLOR is set.
)";
}

std::string usersVersionLine() { return std::string("talvo-users (talvo) ") + kVersion + "\n"; }

}  // namespace talvo
