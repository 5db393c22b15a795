// Writes every frame the title shows on each adapter the graphics layer can detect: for each
// frame in order, its size, its palette and every pixel as a palette index (one hex digit),
// row by row; then how often graphics were entered and left, what the console wrote and
// waited, and the terminal's bytes for the last frame as symbols and as a sixel image on an
// 80 x 25 terminal. Two builds whose dumps are the same bytes show the same title, pixel for
// pixel.
//
//   title_frame_dump > frames.txt
#include <iostream>
#include <string>
#include <vector>

#include "enforcer/title/title_screen.h"
#include "platform/graphics/framebuffer_graphics.h"
#include "platform/graphics/terminal_picture.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

// Keeps a copy of every frame shown.
class FrameKeepingDevice : public GraphicsDevice {
 public:
  explicit FrameKeepingDevice(GraphicsAdapter adapter) : adapter_(adapter) {}
  GraphicsAdapter detect() override { return adapter_; }
  void enter() override { ++entered; }
  void show(const Framebuffer& framebuffer, const FramePalette& palette) override {
    frames.emplace_back(framebuffer, palette);
  }
  void leave() override { ++left; }

  int entered = 0;
  int left = 0;
  std::vector<std::pair<Framebuffer, FramePalette>> frames;

 private:
  GraphicsAdapter adapter_;
};

void dumpFrame(std::ostream& out, const Framebuffer& frame, const FramePalette& palette) {
  out << "frame " << frame.width() << "x" << frame.height() << " colours " << palette.colours
      << " background " << palette.backgroundColour << "\n";
  for (int y = 0; y < frame.height(); ++y) {
    std::string row;
    for (int x = 0; x < frame.width(); ++x) row += "0123456789abcdef"[frame.pixel(x, y) & 15];
    out << row << "\n";
  }
}

// The control bytes are written as \x1b so that the dump stays lines of text.
std::string visible(const std::string& bytes) {
  std::string text;
  for (char c : bytes) text += c == '\x1b' ? std::string("\\x1b") : std::string(1, c);
  return text;
}

void dumpPictures(std::ostream& out, const Framebuffer& frame, const FramePalette& palette) {
  for (auto [name, format] :
       {std::pair{"symbols", PictureFormat::kSymbols}, std::pair{"sixel", PictureFormat::kSixel}}) {
    PictureArea area = pictureAreaFor(80, 25, 0, 0, format);
    out << name << " picture\n" << visible(terminalPicture(frame, palette, format, area)) << "\n";
  }
}

void dumpTitle(std::ostream& out, const char* name, GraphicsAdapter adapter) {
  TestPlatform test;
  FrameKeepingDevice device(adapter);
  FramebufferGraphics layer(device);
  test.platform.graphics = &layer;
  TalvoRun run(test.platform);
  showTitleScreen(run);
  out << "adapter " << name << ": " << device.frames.size() << " frames\n";
  for (const auto& [frame, palette] : device.frames) dumpFrame(out, frame, palette);
  out << "entered " << device.entered << " left " << device.left << "\n";
  out << "console \"" << test.device.transcript() << "\" delays";
  for (int delay : test.device.delays()) out << " " << delay;
  out << "\n";
  if (!device.frames.empty())
    dumpPictures(out, device.frames.back().first, device.frames.back().second);
}

}  // namespace
}  // namespace talvo::testing

int main() {
  using talvo::GraphicsAdapter;
  talvo::testing::dumpTitle(std::cout, "egaVga", GraphicsAdapter::kEgaVga);
  talvo::testing::dumpTitle(std::cout, "hercules", GraphicsAdapter::kHercules);
  talvo::testing::dumpTitle(std::cout, "none", GraphicsAdapter::kNone);
  return std::cout ? 0 : 1;
}
