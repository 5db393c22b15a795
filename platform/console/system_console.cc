#include "platform/console/system_console.h"

#include <unistd.h>

#include <csignal>

#include "platform/console/terminal_console_device.h"
#include "platform/console/transcript_console_device.h"
#include "platform/terminal/terminal_kind.h"

namespace talvo {

namespace {
TerminalStyle styleOf(TerminalKind kind) {
  return kind == TerminalKind::kColour ? TerminalStyle::kColour : TerminalStyle::kMonochrome;
}
}  // namespace

std::unique_ptr<ConsoleDevice> makeSystemConsoleDevice(TerminalOwner& terminal) {
  TerminalKind kind =
      terminalKindOf(::isatty(terminal.outputFd()) == 1, environmentOfThisProcess());
  if (kind != TerminalKind::kNone)
    return std::make_unique<TerminalConsoleDevice>(terminal, styleOf(kind));
  // The transcript is only a display: when its reader has gone (a log reader that ended,
  // `talvo | head`), writes fail quietly and the run goes on instead of dying halfway.
  std::signal(SIGPIPE, SIG_IGN);
  return std::make_unique<TranscriptConsoleDevice>(terminal.outputFd(), terminal.inputFd());
}

}  // namespace talvo
