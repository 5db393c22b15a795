#pragma once
// The real machine as a Platform: POSIX files rooted at the current directory (GT's main
// directory), the terminal or transcript console, graphics on the terminal, the command
// line and the environment.

#include <memory>

#include "platform/console/console.h"
#include "platform/files/posix_dos_files.h"
#include "platform/graphics/framebuffer_graphics.h"
#include "platform/graphics/terminal_graphics_device.h"
#include "platform/platform.h"

namespace talvo {

class SystemPlatform {
 public:
  SystemPlatform(int argc, char** argv);
  Platform& platform() { return platform_; }
  // Gives the terminal back as it was found.
  void restore();

 private:
  PosixDosFiles files_;
  std::unique_ptr<ConsoleDevice> device_;
  Console console_;
  TerminalGraphicsDevice graphicsDevice_;
  FramebufferGraphics graphics_;
  Platform platform_;
};

}  // namespace talvo
