/*
 * Stores pixels row by row in one array and draws lines through setPixel, whose bounds check does
 * the clipping.
 */
#include "platform/graphics/framebuffer.h"

#include <cstdlib>

namespace talvo {

Framebuffer::Framebuffer(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, 0) {}

std::uint8_t Framebuffer::pixel(int x, int y) const {
  return inside(x, y) ? pixels_[static_cast<std::size_t>(y) * width_ + x] : 0;
}

void Framebuffer::setPixel(int x, int y, std::uint8_t colour) {
  if (inside(x, y)) pixels_[static_cast<std::size_t>(y) * width_ + x] = colour;
}

void Framebuffer::drawLine(int x0, int y0, int x1, int y1, std::uint8_t colour) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    setPixel(x0, y0, colour);
    if (x0 == x1 && y0 == y1) return;
    // Both tests use the error from before either step, so one turn can move diagonally: (0, 0) to
    // (3, 1) lights (0, 0), (1, 0), (2, 1) and (3, 1).
    int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x0 += stepX;
    }
    if (doubled <= dx) {
      error += dx;
      y0 += stepY;
    }
  }
}

}  // namespace talvo
