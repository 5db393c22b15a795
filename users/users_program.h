#pragma once
// talvo-users: a read-only view of GT's user file. Lists the callers with what the next run
// of talvo does with each, or the changes between two user files (USER.OLX and USER.CTL:
// what the last automatic run did). It never writes, creates or locks a file.

#include <string>
#include <vector>

#include "platform/files/dos_files.h"
#include "users/output.h"

namespace talvo {

struct UsersTerminal {
  bool colour = false;  // standard output is a terminal that may have colour
  int width = 80;       // its width; 80 through a pipe
};

// Exit code: 0 done; --changes: 0 the files are equal, 1 they differ; 2 on any error (a
// file missing or unreadable, a cut-off record, a bad command line).
int runUsers(const std::vector<std::string>& args, DosFiles& files, OutputSink& out,
             OutputSink& err, const UsersTerminal& terminal);

}  // namespace talvo
