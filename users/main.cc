// talvo-users: a read-only view of GT's user file USER.CTL.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file_size_limit.h"
#include "platform/files/posix_dos_files.h"
#include "platform/standard_descriptors.h"
#include "platform/terminal/terminal_kind.h"
#include "users/users_program.h"

namespace {

// Colour only on a terminal that shows colours, as every view of the system decides it.
talvo::UsersTerminal terminalOf(int descriptor) {
  talvo::UsersTerminal terminal;
  if (!::isatty(descriptor)) return terminal;
  terminal.colour = talvo::terminalKindOf(true, talvo::environmentOfThisProcess()) ==
                    talvo::TerminalKind::kColour;
  winsize size{};
  if (::ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) terminal.width = size.ws_col;
  return terminal;
}

// A listing to a pipe moves in large writes; a larger pipe lets each go at once rather than
// in pieces as the reader empties it. Only a hint: the pipe stays as it is when refused.
void widenPipe(int descriptor) {
  struct stat info {};
  if (::fstat(descriptor, &info) == 0 && S_ISFIFO(info.st_mode))
    ::fcntl(descriptor, F_SETPIPE_SZ, 1 << 20);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: no text of ours may ever land in a file opened on 0, 1 or 2.
  if (!talvo::openStandardDescriptors()) return 1;
  talvo::letWritesBeyondTheSizeLimitFail();
  std::vector<std::string> args(argv + 1, argv + argc);
  widenPipe(STDOUT_FILENO);
  talvo::PosixDosFiles files(".");
  talvo::DescriptorSink out(STDOUT_FILENO);
  talvo::DescriptorSink err(STDERR_FILENO);
  return talvo::runUsers(args, files, out, err, terminalOf(STDOUT_FILENO));
}
