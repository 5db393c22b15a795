#pragma once
// Where the graphics layer's framebuffer is shown: the terminal's alternate screen, or a
// double in tests. The layer keeps the pixels; a device detects what it can show, shows
// frames and gives the text screen back.

#include "platform/graphics/framebuffer.h"

namespace talvo {

enum class GraphicsAdapter {
  kNone,      // nothing to draw on (no terminal)
  kEgaVga,    // a terminal with colours
  kHercules,  // a monochrome terminal
};

// What a frame's palette indexes mean: background pixels (0) show backgroundColour;
// in a 2-colour mode every other pixel is simply lit.
struct FramePalette {
  int colours = 16;
  int backgroundColour = 0;
};

class GraphicsDevice {
 public:
  virtual ~GraphicsDevice() = default;

  virtual GraphicsAdapter detect() = 0;
  // Switches to graphics: the text screen is put aside as it is.
  virtual void enter() = 0;
  // Shows the framebuffer as it is now.
  virtual void show(const Framebuffer& framebuffer, const FramePalette& palette) = 0;
  // Back to the text screen as it was before enter.
  virtual void leave() = 0;
};

}  // namespace talvo
