#include "platform/system_platform.h"

#include <unistd.h>

#include "platform/console/system_console.h"

extern char** environ;

namespace talvo {

namespace {
std::map<std::string, std::string> processEnvironment() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text(*entry);
    auto equals = text.find('=');
    if (equals != std::string::npos)
      variables.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return variables;
}
}  // namespace

SystemPlatform::SystemPlatform(int argc, char** argv)
    : files_("."),
      terminal_(STDOUT_FILENO, STDIN_FILENO),
      device_(makeSystemConsoleDevice(terminal_)),
      console_(*device_),
      platform_{files_, console_, nullptr, std::vector<std::string>(argv + 1, argv + argc),
                processEnvironment()} {}

// The last screen is shown before the terminal is given back, so it stays visible.
SystemPlatform::~SystemPlatform() {
  console_.present();
  device_->restore();
}

}  // namespace talvo
