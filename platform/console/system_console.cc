#include "platform/console/system_console.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/console/terminal_console_device.h"
#include "platform/console/transcript_console_device.h"
#include "platform/terminal/terminal_colours.h"

namespace talvo {

namespace {
bool isCapableTerminal(int fd) {
  const char* term = std::getenv("TERM");
  return ::isatty(fd) == 1 && !(term && std::strcmp(term, "dumb") == 0);
}

TerminalStyle styleOfThisTerminal() {
  std::map<std::string, std::string> environment;
  for (const char* name : {"TERM", "NO_COLOR", "COLORTERM"}) {
    if (const char* value = std::getenv(name)) environment[name] = value;
  }
  return terminalShowsColours(environment) ? TerminalStyle::colour : TerminalStyle::monochrome;
}
}  // namespace

std::unique_ptr<ConsoleDevice> makeSystemConsoleDevice(TerminalOwner& terminal) {
  if (isCapableTerminal(terminal.outputFd())) {
    return std::make_unique<TerminalConsoleDevice>(terminal, styleOfThisTerminal());
  }
  // The transcript is only a display: when its reader has gone (a log reader that ended,
  // `talvo | head`), writes fail quietly and the run goes on instead of dying halfway.
  std::signal(SIGPIPE, SIG_IGN);
  return std::make_unique<TranscriptConsoleDevice>(terminal.outputFd(), terminal.inputFd());
}

}  // namespace talvo
