#pragma once
// A framebuffer cut into a grid of sub-cells, the dots of terminal symbols (2 x 2 for
// quadrant blocks, 2 x 4 for Braille). A sub-cell is lit when any pixel under it is not
// background, so thin strokes stay visible however small the terminal.

#include <algorithm>

#include "platform/graphics/framebuffer.h"

namespace talvo {

struct SubCellGrid {
  const Framebuffer& framebuffer;
  int across;  // sub-cells per row
  int down;

  int left(int column) const { return column * framebuffer.width() / across; }
  int top(int row) const { return row * framebuffer.height() / down; }
  // The first non-background colour under the sub-cell, else -1. Every sub-cell covers at
  // least one pixel, also when the terminal is larger than the framebuffer.
  int colour(int column, int row) const {
    int x0 = left(column), y0 = top(row);
    int x1 = std::max(left(column + 1), x0 + 1), y1 = std::max(top(row + 1), y0 + 1);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (int value = framebuffer.pixel(x, y)) return value;
      }
    }
    return -1;
  }
};

}  // namespace talvo
