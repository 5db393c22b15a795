#pragma once
// The graphics layer itself: registered fonts, the mode chosen by InitGraph,
// a framebuffer at that mode's resolution that text is stroked into, and a device that
// shows the framebuffer after every change.

#include <map>
#include <memory>
#include <optional>

#include "platform/graphics/font_image.h"
#include "platform/graphics/framebuffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_device.h"
#include "platform/graphics/graphics_modes.h"
#include "platform/graphics/stroked_text.h"

namespace talvo {

class FramebufferGraphics : public Graphics {
 public:
  explicit FramebufferGraphics(GraphicsDevice& device);

  int RegisterBGIfont(std::span<const std::uint8_t> image) override;
  int GraphResult() override;
  std::string GraphErrorMsg(int errorCode) override;
  void InitGraph(int& driver, int& mode, const std::string& driverPath) override;
  std::uint16_t GetMaxY() override;
  std::uint16_t GetMaxX() override;
  void SetTextJustify(int horizontal, int vertical) override;
  void SetTextStyle(int font, int direction, int size) override;
  void SetBkColor(int colour) override;
  void SetColor(int colour) override;
  void OutTextXY(int x, int y, std::string_view text) override;
  void CloseGraph() override;

  // The pixels drawn so far; nullptr outside graphics.
  const Framebuffer* framebuffer() const { return framebuffer_.get(); }

 private:
  void fail(int errorCode) { result_ = errorCode; }
  // The driver and mode for the adapter the device detects, or a negative GraphError.
  int detectDriver(int& mode);
  // The mode of a driver, or nullptr after recording why there is none.
  const GraphicsMode* modeOf(int& driver, int mode);
  void enterMode(const GraphicsMode& mode);
  void showFrame();

  GraphicsDevice& device_;
  int result_ = kGraphOk;
  std::map<int, StrokedFont> fonts_;
  std::unique_ptr<Framebuffer> framebuffer_;
  FramePalette palette_;
  int colour_ = 0;
  int font_ = 0;  // none chosen yet
  TextPlacement placement_{LeftText, TopText, 4};
};

}  // namespace talvo
