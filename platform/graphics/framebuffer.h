#pragma once
// The pixels of a graphics mode: one palette index per pixel, 0 the background.

#include <cstdint>
#include <vector>

namespace talvo {

class Framebuffer {
 public:
  Framebuffer(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // 0 outside the framebuffer.
  std::uint8_t pixel(int x, int y) const;
  // Pixels outside the framebuffer are dropped: drawing is clipped to the screen.
  void setPixel(int x, int y, std::uint8_t colour);
  // A one-pixel line from (x0, y0) to (x1, y1), both ends included.
  void drawLine(int x0, int y0, int x1, int y1, std::uint8_t colour);

 private:
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace talvo
