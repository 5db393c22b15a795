/*
 * Chooses the terminal device when standard output is a capable terminal and the transcript device
 * otherwise; standard input has no say.
 */
#include "platform/system_console.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/terminal_console_device.h"
#include "platform/transcript_console_device.h"

namespace talvo {

namespace {
// An unset TERM still counts as capable; only "dumb" rules a terminal out.
bool outputIsCapableTerminal() {
  const char* term = std::getenv("TERM");
  return ::isatty(STDOUT_FILENO) == 1 && !(term && std::strcmp(term, "dumb") == 0);
}
}  // namespace

std::unique_ptr<ConsoleDevice> makeSystemConsoleDevice() {
  if (outputIsCapableTerminal()) {
    return std::make_unique<TerminalConsoleDevice>(STDOUT_FILENO, STDIN_FILENO, true);
  }
  return std::make_unique<TranscriptConsoleDevice>(STDOUT_FILENO, STDIN_FILENO);
}

}  // namespace talvo
