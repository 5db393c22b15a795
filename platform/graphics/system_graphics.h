#pragma once
// The graphics layer on the real machine's terminal, for the program that shows the title:
// made after the SystemPlatform it draws for and gone before it, so the terminal has left
// graphics before the text screen is given back. Keys typed while the terminal is asked
// what it shows go to the console's key input.

#include "platform/graphics/framebuffer_graphics.h"
#include "platform/graphics/terminal_graphics_device.h"
#include "platform/system_platform.h"

namespace talvo {

class SystemGraphics {
 public:
  // Makes itself system's platform().graphics.
  explicit SystemGraphics(SystemPlatform& system);
  ~SystemGraphics();
  SystemGraphics(const SystemGraphics&) = delete;
  SystemGraphics& operator=(const SystemGraphics&) = delete;

 private:
  Platform& platform_;
  TerminalGraphicsDevice device_;
  FramebufferGraphics graphics_;
};

}  // namespace talvo
