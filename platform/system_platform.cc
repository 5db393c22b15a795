#include "platform/system_platform.h"

#include <unistd.h>

#include "platform/console/system_console.h"
#include "platform/terminal/terminal_kind.h"

namespace talvo {

SystemPlatform::SystemPlatform(int argc, char** argv)
    : files_("."),
      terminal_(STDOUT_FILENO, STDIN_FILENO),
      device_(makeSystemConsoleDevice(terminal_)),
      console_(*device_),
      platform_{files_, console_, nullptr, std::vector<std::string>(argv + 1, argv + argc),
                environmentOfThisProcess()} {}

// The last screen is shown before the terminal is given back, so it stays visible.
SystemPlatform::~SystemPlatform() {
  console_.present();
  device_->restore();
}

}  // namespace talvo
