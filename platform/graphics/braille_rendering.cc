/*
 * Turns a framebuffer into terminal text: the eight dots of each cell are gathered into a bit
 * pattern, the pattern becomes one UTF-8 character, and a cursor move places each row.
 */
#include "platform/graphics/braille_rendering.h"

#include <array>

#include "platform/graphics/sub_cell_grid.h"

namespace talvo {

namespace {

// Unicode's bit for the dot at column x (0, 1) and row y (0 to 3) of a cell.
constexpr std::array<std::array<int, 4>, 2> kDotBits{
    {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}}};

int cellDots(const SubCellGrid& grid, int column, int row) {
  int dots = 0;
  for (int x = 0; x < 2; ++x) {
    for (int y = 0; y < 4; ++y) {
      // Cell (3, 1) covers grid columns 6 and 7 and rows 4 to 7; a negative colour leaves the dot
      // unlit.
      if (grid.colour(2 * column + x, 4 * row + y) >= 0) dots |= kDotBits[x][y];
    }
  }
  return dots;
}

}  // namespace

std::string brailleCharacter(int dots) {
  if ((dots & 0xFF) == 0) return " ";
  char32_t c = U'\u2800' + static_cast<char32_t>(dots & 0xFF);
  // U+2800 to U+28FF take three UTF-8 bytes: dots 0x41 give U+2841, sent as E2 A1 81.
  return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
          static_cast<char>(0x80 | (c & 0x3F))};
}

std::string brailleText(const Framebuffer& framebuffer, int columns, int rows, int column,
                        int row) {
  SubCellGrid grid{framebuffer, 2 * columns, 4 * rows};
  std::string out = "\x1b[0m";
  for (int y = 0; y < rows; ++y) {
    out += "\x1b[" + std::to_string(row + y) + ";" + std::to_string(column) + "H";
    for (int x = 0; x < columns; ++x) out += brailleCharacter(cellDots(grid, x, y));
  }
  return out;
}

}  // namespace talvo
