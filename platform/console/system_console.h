#pragma once
// Chooses the console device for a real run: the terminal renderer when the terminal's
// output is a terminal and TERM is not "dumb" (in monochrome where the terminal shows no
// colours, NO_COLOR set or a monochrome TERM), else the transcript writer.

#include <memory>

#include "platform/console/console_device.h"
#include "platform/terminal/terminal_owner.h"

namespace talvo {

std::unique_ptr<ConsoleDevice> makeSystemConsoleDevice(TerminalOwner& terminal);

}  // namespace talvo
