#include "platform/console/system_console.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/console/terminal_console_device.h"
#include "platform/console/transcript_console_device.h"

namespace talvo {

namespace {
bool outputIsCapableTerminal() {
  const char* term = std::getenv("TERM");
  return ::isatty(STDOUT_FILENO) == 1 && !(term && std::strcmp(term, "dumb") == 0);
}
}  // namespace

std::unique_ptr<ConsoleDevice> makeSystemConsoleDevice() {
  if (outputIsCapableTerminal()) {
    return std::make_unique<TerminalConsoleDevice>(STDOUT_FILENO, STDIN_FILENO, true);
  }
  // The transcript is only a display: when its reader has gone (a log reader that ended,
  // `talvo | head`), writes fail quietly and the run goes on instead of dying halfway.
  std::signal(SIGPIPE, SIG_IGN);
  return std::make_unique<TranscriptConsoleDevice>(STDOUT_FILENO, STDIN_FILENO);
}

}  // namespace talvo
