#pragma once
// Chooses the console device for a real run by the kind of terminal the output is
// (platform/terminal/terminal_kind.h): the terminal renderer, in colour or in monochrome,
// on a terminal it can draw on, else the transcript writer.

#include <memory>

#include "platform/console/console_device.h"
#include "platform/terminal/terminal_owner.h"

namespace talvo {

std::unique_ptr<ConsoleDevice> makeSystemConsoleDevice(TerminalOwner& terminal);

}  // namespace talvo
