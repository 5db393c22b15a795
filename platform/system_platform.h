#pragma once
// The real machine as a Platform: POSIX files rooted at the current directory (GT's main
// directory), the terminal or transcript console, graphics on the terminal, the command
// line and the environment.

#include <memory>

#include "platform/console/console.h"
#include "platform/console/terminal_owner.h"
#include "platform/files/posix_dos_files.h"
#include "platform/graphics/framebuffer_graphics.h"
#include "platform/graphics/terminal_graphics_device.h"
#include "platform/platform.h"

namespace talvo {

class SystemPlatform {
 public:
  SystemPlatform(int argc, char** argv);
  // Gives the terminal back as it was found, with the last screen still visible.
  ~SystemPlatform();
  SystemPlatform(const SystemPlatform&) = delete;
  SystemPlatform& operator=(const SystemPlatform&) = delete;
  Platform& platform() { return platform_; }

 private:
  PosixDosFiles files_;
  TerminalOwner terminal_;
  std::unique_ptr<ConsoleDevice> device_;
  Console console_;
  TerminalGraphicsDevice graphicsDevice_;
  FramebufferGraphics graphics_;
  Platform platform_;
};

}  // namespace talvo
