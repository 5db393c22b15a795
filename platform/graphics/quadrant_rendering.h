#pragma once
// A framebuffer as text cells: each character cell shows two by two sub-cells with the
// Unicode quadrant block characters, in the two palette colours it covers. A sub-cell is
// lit when any pixel under it is not background, so thin strokes stay visible however
// small the terminal.

#include <string>
#include <vector>

#include "platform/graphics/graphics_device.h"

namespace talvo {

struct QuadrantCell {
  int quadrants = 0;   // bits: 1 upper left, 2 upper right, 4 lower left, 8 lower right
  int foreground = 0;  // palette colour of the lit quadrants
  int background = 0;  // palette colour of the others
  friend bool operator==(const QuadrantCell&, const QuadrantCell&) = default;
};

struct QuadrantFrame {
  int columns = 0;
  int rows = 0;
  std::vector<QuadrantCell> cells;  // row by row
  const QuadrantCell& at(int column, int row) const { return cells[row * columns + column]; }
};

// The framebuffer scaled to columns x rows character cells.
QuadrantFrame renderQuadrants(const Framebuffer& framebuffer, const FramePalette& palette,
                              int columns, int rows);
// The UTF-8 character of a quadrant pattern; a space for none.
std::string quadrantCharacter(int quadrants);
// The frame as terminal output with its top left at column, row (1-based): cursor to the
// start of each row, then its cells. In colour (16-colour palettes) every change of colour
// is an SGR sequence of the 16 ANSI colours; a 2-colour frame uses the terminal's own colours.
std::string terminalText(const QuadrantFrame& frame, bool colour, int column = 1, int row = 1);

}  // namespace talvo
