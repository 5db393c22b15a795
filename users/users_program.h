#pragma once
// talvo-users: a read-only view of GT's user file. Lists the callers with what the next run
// of talvo does with each, or the changes between two user files (USER.OLX and USER.CTL:
// what the last automatic run did). It never writes, creates or locks a file.

#include <functional>
#include <string>
#include <vector>

#include "platform/files/dos_files.h"
#include "users/output.h"

namespace talvo {

struct UsersTerminal {
  bool colour = false;  // standard output is a terminal that may have colour
  // Called when the output is to go without a pager (--no-pager, --help, --version); empty
  // when standard output has no pager (a pipe, a file).
  std::function<void()> noPager = {};
  // Called before a line on standard error: the text before it must be on the terminal.
  std::function<void()> beforeError = {};
};

// Exit code: 0 done; --changes: 0 the files are equal (or no USER.OLX yet: no automatic
// run), 1 they differ; --history and --last-run: 0 also without a journal; 2 on any error
// (a file missing or unreadable, a cut-off record, a bad command line). directory: where
// the files are, as the lines on standard error name it (none: left out).
int runUsers(const std::vector<std::string>& args, DosFiles& files, OutputSink& out,
             OutputSink& err, const UsersTerminal& terminal, const std::string& directory = {});

}  // namespace talvo
