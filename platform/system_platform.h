#pragma once
// The real machine as a Platform: POSIX files rooted at the current directory (GT's main
// directory), the terminal or transcript console, the command line and the environment.
// Graphics are not part of it: the program that draws them adds a SystemGraphics
// (platform/graphics/system_graphics.h) on the same terminal.

#include <memory>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/files/posix_dos_files.h"
#include "platform/platform.h"
#include "platform/terminal/terminal_owner.h"

namespace talvo {

class SystemPlatform {
 public:
  SystemPlatform(int argc, char** argv);
  // Gives the terminal back as it was found, with the last screen still visible; then the
  // run's notices and its end notice go to standard error. Not where standard error is the very
  // file or pipe the console's transcript goes to (2>&1 into a log): the console line is there
  // already, and the transcript's bytes stay as they are. In a terminal it always goes.
  // The other notices, which no console line shows, always go.
  ~SystemPlatform();
  SystemPlatform(const SystemPlatform&) = delete;
  SystemPlatform& operator=(const SystemPlatform&) = delete;
  Platform& platform() { return platform_; }

  // The one owner of the terminal, for a graphics layer drawing on it too.
  TerminalOwner& terminal() { return terminal_; }
  // Keys that reached the terminal's input while something else read it, for the console's
  // key input, in order.
  void keysTypedAhead(std::string_view keys) { device_->keysTypedAhead(keys); }

 private:
  PosixDosFiles files_;
  TerminalOwner terminal_;
  std::unique_ptr<ConsoleDevice> device_;
  Console console_;
  Platform platform_;
  std::string notices_;  // the lines of Platform::notice, each with its end
  std::string endNotice_;
};

}  // namespace talvo
