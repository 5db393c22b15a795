/*
 * Carries out the graphics calls on a framebuffer in memory and hands it to the device whenever
 * the visible picture may have changed. Graphics is on exactly while the framebuffer exists:
 * InitGraph creates it, CloseGraph drops it, and SetBkColor and OutTextXY do nothing without it.
 * Entering a mode resets the palette, colour and text placement but keeps the registered fonts and
 * the chosen font, so those settings belong after InitGraph. Failures share one result code, where
 * a later one replaces an earlier one until GraphResult reads it.
 */
#include "platform/graphics/framebuffer_graphics.h"

#include <algorithm>

namespace talvo {

namespace {

int driverFor(GraphicsAdapter adapter) {
  switch (adapter) {
    case GraphicsAdapter::kEgaVga:
      return kEgaVgaDriver;
    case GraphicsAdapter::kHercules:
      return kHercDriver;
    case GraphicsAdapter::kNone:
      break;
  }
  return kGraphNotDetected;
}

bool knownJustification(int value) { return value >= 0 && value <= 2; }

}  // namespace

FramebufferGraphics::FramebufferGraphics(GraphicsDevice& device) : device_(device) {}

int FramebufferGraphics::RegisterBGIfont(std::span<const std::uint8_t> image) {
  auto font = decodeFontImage(image);
  if (!font) {
    fail(kGraphInvalidFont);
    return kGraphInvalidFont;
  }
  // Read before the font is moved from on the next line. A second image with the same number
  // replaces the first font.
  int number = font->number;
  fonts_.insert_or_assign(number, std::move(*font));
  return number;
}

int FramebufferGraphics::GraphResult() {
  int result = result_;
  result_ = kGraphOk;
  return result;
}

std::string FramebufferGraphics::GraphErrorMsg(int errorCode) {
  switch (errorCode) {
    case kGraphOk:
      return "No error";
    case kGraphNotDetected:
      return "No graphics adapter detected";
    case kGraphInvalidDriver:
      return "Invalid graphics driver";
    case kGraphInvalidFont:
      return "Invalid font image";
    case kGraphFontMissing:
      return "Font not registered";
    case kGraphInvalidMode:
      return "Invalid graphics mode";
    case kGraphInvalidArgument:
      return "Invalid graphics argument";
    default:
      return "Graphics error (" + std::to_string(errorCode) + ")";
  }
}

int FramebufferGraphics::detectDriver(int& mode) {
  int driver = driverFor(device_.detect());
  mode = 0;  // each driver has the one mode
  return driver;
}

const GraphicsMode* FramebufferGraphics::modeOf(int& driver, int mode) {
  // A negative driver already is an error code, such as the -2 that detectDriver gives when there
  // is no adapter, so it is recorded unchanged.
  if (driver < 0) {
    fail(driver);
    return nullptr;
  }
  auto builtIn = std::ranges::find(kDriverModes, driver, &DriverMode::driver);
  if (builtIn == kDriverModes.end()) {
    fail(driver = kGraphInvalidDriver);  // no driver files are loaded from driverPath
    return nullptr;
  }
  if (mode != 0) {
    fail(driver = kGraphInvalidMode);
    return nullptr;
  }
  return &builtIn->mode;
}

void FramebufferGraphics::InitGraph(int& driver, int& mode, const std::string&) {
  // Closing first pairs each enter of the device with a leave, and means that a failure below
  // leaves graphics off.
  if (framebuffer_) CloseGraph();
  if (driver == Detect) driver = detectDriver(mode);
  if (const GraphicsMode* chosen = modeOf(driver, mode)) enterMode(*chosen);
}

void FramebufferGraphics::enterMode(const GraphicsMode& mode) {
  framebuffer_ = std::make_unique<Framebuffer>(mode.width, mode.height);
  palette_ = {mode.colours, 0};
  // Drawing starts in the highest palette index: 15 of 16 colours, 1 of 2.
  colour_ = mode.colours - 1;
  placement_ = {LeftText, TopText, 4, mode.textScaleX, mode.textScaleY};
  device_.enter();
  showFrame();
}

std::uint16_t FramebufferGraphics::GetMaxY() {
  return framebuffer_ ? static_cast<std::uint16_t>(framebuffer_->height() - 1) : 0;
}

std::uint16_t FramebufferGraphics::GetMaxX() {
  return framebuffer_ ? static_cast<std::uint16_t>(framebuffer_->width() - 1) : 0;
}

void FramebufferGraphics::SetTextJustify(int horizontal, int vertical) {
  // Both values are checked before either is stored, so a refused call leaves the placement as it
  // was.
  if (!knownJustification(horizontal) || !knownJustification(vertical))
    return fail(kGraphInvalidArgument);
  placement_.horizontal = horizontal;
  placement_.vertical = vertical;
}

void FramebufferGraphics::SetTextStyle(int font, int direction, int size) {
  if (direction != HorizDir || size < 1) return fail(kGraphInvalidArgument);
  if (!fonts_.contains(font)) return fail(kGraphFontMissing);
  font_ = font;
  placement_.size = size;
}

void FramebufferGraphics::SetBkColor(int colour) {
  if (!framebuffer_) return;
  // Keeps the low four bits, so 17 becomes 1.
  palette_.backgroundColour = colour & 15;
  showFrame();
}

void FramebufferGraphics::SetColor(int colour) { colour_ = colour & 15; }

void FramebufferGraphics::OutTextXY(int x, int y, std::string_view text) {
  // Until SetTextStyle succeeds font_ is 0, and unless a font of that number is registered nothing
  // is drawn and no error is recorded.
  auto font = fonts_.find(font_);
  if (!framebuffer_ || font == fonts_.end()) return;
  // In a 2-colour mode any colour but the background one draws lit pixels.
  int colour = palette_.colours == 2 && colour_ != 0 ? 1 : colour_;
  drawStrokedText(*framebuffer_, font->second, placement_, x, y, text,
                  static_cast<std::uint8_t>(colour));
  showFrame();
}

void FramebufferGraphics::CloseGraph() {
  if (!framebuffer_) return;
  framebuffer_.reset();
  device_.leave();
}

// Needs a framebuffer: enterMode has just made one, and the other callers return early without it.
void FramebufferGraphics::showFrame() { device_.show(*framebuffer_, palette_); }

}  // namespace talvo
