#pragma once
// Chooses the console device for a real run: the terminal renderer when standard output is
// a terminal and TERM is not "dumb", else the transcript writer.

#include <memory>

#include "platform/console/console_device.h"

namespace talvo {

std::unique_ptr<ConsoleDevice> makeSystemConsoleDevice();

}  // namespace talvo
