#pragma once
// A graphics device for tests: detects the adapter it is given, counts switches to and
// from graphics and keeps a copy of the last frame shown.

#include <optional>

#include "platform/graphics/graphics_device.h"

namespace talvo::testing {

class CapturingGraphicsDevice : public GraphicsDevice {
 public:
  explicit CapturingGraphicsDevice(GraphicsAdapter adapter) : adapter_(adapter) {}

  GraphicsAdapter detect() override { return adapter_; }
  void enter() override { ++entered; }
  void show(const Framebuffer& framebuffer, const FramePalette& palette) override {
    lastFrame.emplace(framebuffer);
    lastPalette = palette;
    ++shown;
  }
  void leave() override { ++left; }

  int entered = 0;
  int left = 0;
  int shown = 0;
  std::optional<Framebuffer> lastFrame;
  FramePalette lastPalette;

 private:
  GraphicsAdapter adapter_;
};

}  // namespace talvo::testing
