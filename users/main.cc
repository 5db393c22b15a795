// talvo-users: a read-only view of GT's user file USER.CTL.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/posix_dos_files.h"
#include "platform/process/file_size_limit.h"
#include "platform/process/standard_descriptors.h"
#include "platform/terminal/terminal_kind.h"
#include "users/messages.h"
#include "users/pager.h"
#include "users/users_program.h"

namespace {

// Colour only on a terminal that shows colours, as every view of the system decides it.
talvo::UsersTerminal terminalOf(int descriptor) {
  talvo::UsersTerminal terminal;
  if (!::isatty(descriptor)) return terminal;
  terminal.colour = talvo::terminalKindOf(true, talvo::environmentOfThisProcess()) ==
                    talvo::TerminalKind::kColour;
  return terminal;
}

talvo::TerminalSize sizeOf(int descriptor) {
  talvo::TerminalSize size;
  winsize window{};
  if (::ioctl(descriptor, TIOCGWINSZ, &window) == 0 && window.ws_row > 0 && window.ws_col > 0)
    size = {window.ws_row, window.ws_col};
  return size;
}

// A listing to a pipe moves in large writes; a larger pipe lets each go at once rather than
// in pieces as the reader empties it. Only a hint: the pipe stays as it is when refused.
void widenPipe(int descriptor) {
  struct stat info {};
  if (::fstat(descriptor, &info) == 0 && S_ISFIFO(info.st_mode))
    ::fcntl(descriptor, F_SETPIPE_SZ, 1 << 20);
}

std::string currentDirectory() {
  char path[PATH_MAX];
  return ::getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: no text of ours may ever land in a file opened on 0, 1 or 2.
  if (!talvo::openStandardDescriptors()) return 1;
  talvo::letWritesBeyondTheSizeLimitFail();
  std::vector<std::string> args(argv + 1, argv + argc);
  widenPipe(STDOUT_FILENO);
  talvo::PosixDosFiles files(".");
  talvo::DescriptorSink err(STDERR_FILENO);
  talvo::UsersTerminal terminal = terminalOf(STDOUT_FILENO);
  if (!::isatty(STDOUT_FILENO)) {
    talvo::DescriptorSink out(STDOUT_FILENO);
    return talvo::runUsers(args, files, out, err, terminal, currentDirectory());
  }
  talvo::PagedOutput paged(STDOUT_FILENO, sizeOf(STDOUT_FILENO),
                           talvo::pagerCommand(std::getenv("PAGER"), std::getenv("PATH")));
  terminal.noPager = [&paged] { paged.turnOff(); };
  terminal.beforeError = [&paged] { paged.showHeld(); };
  int code = talvo::runUsers(args, files, paged, err, terminal, currentDirectory());
  if (int error = paged.finish(); error != 0) {
    std::string line = std::string(talvo::kUsersProgramName) +
                       ": cannot write the output: " + talvo::reasonOf(error) + "\n";
    err.write(line);
    return 2;
  }
  return code;
}
