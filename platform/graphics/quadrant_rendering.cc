/*
 * Turns a framebuffer into character cells and the cells into terminal output. The two halves meet
 * in the four-bit quadrant pattern of a cell, which cellAt builds from the sub-cell grid and
 * quadrantCharacter uses as a table index. Colours remain palette indexes until the escape
 * sequences are written.
 */
#include "platform/graphics/quadrant_rendering.h"

#include <algorithm>
#include <array>

#include "platform/graphics/sub_cell_grid.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/terminal_colours.h"

namespace talvo {

namespace {

int shownColour(int value, const FramePalette& palette) {
  if (palette.colours == 2) return 1;
  return value;
}

QuadrantCell cellAt(const SubCellGrid& grid, const FramePalette& palette, int column, int row) {
  QuadrantCell cell{0, 0, palette.colours == 2 ? 0 : palette.backgroundColour};
  // A cell with nothing lit keeps both colours equal.
  cell.foreground = cell.background;
  static constexpr std::array<std::pair<int, int>, 4> kOffsets{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
  for (int bit = 0; bit < 4; ++bit) {
    // Cell column 3, row 1 covers sub-cells 6 and 7 across and 2 and 3 down.
    int value = grid.colour(2 * column + kOffsets[bit].first, 2 * row + kOffsets[bit].second);
    if (value < 0) continue;
    // A cell has a single foreground, so the first lit quadrant decides it and lit quadrants of
    // other colours are shown in it too.
    if (cell.quadrants == 0) cell.foreground = shownColour(value, palette);
    cell.quadrants |= 1 << bit;
  }
  return cell;
}

// The colours in force on the terminal while a frame is written. A blank keeps the
// foreground and a full block the background, so colours change only where they show.
struct ShownColours {
  // -1 stands for not yet known. The background starts so, which makes the first cell write a
  // sequence even when terminalText has preset the foreground.
  int foreground = -1;
  int background = -1;
  std::string change(const QuadrantCell& cell) {
    // After a cell of 14 on 1, a blank on 1 writes nothing, whatever its own foreground is, since
    // no part of it shows.
    int wantedForeground = cell.quadrants == 0 && foreground >= 0 ? foreground : cell.foreground;
    int wantedBackground = cell.quadrants == 15 && background >= 0 ? background : cell.background;
    if (wantedForeground == foreground && wantedBackground == background) return {};
    foreground = wantedForeground;
    background = wantedBackground;
    return "\x1b[" + std::to_string(ecmaForeground(foreground)) + ";" +
           std::to_string(ecmaBackground(background)) + "m";
  }
};

// The foreground of the first lit cell, so that blanks before it need no colour of their own.
int firstForeground(const QuadrantFrame& frame) {
  for (const auto& cell : frame.cells) {
    if (cell.quadrants) return cell.foreground;
  }
  // With no lit cell the first cell's foreground, equal to its background, serves as well.
  return frame.cells.empty() ? 0 : frame.cells.front().foreground;
}

}  // namespace

QuadrantFrame renderQuadrants(const Framebuffer& framebuffer, const FramePalette& palette,
                              int columns, int rows) {
  QuadrantFrame frame{columns, rows, {}};
  // Two sub-cells per character each way, matching the offsets in cellAt.
  SubCellGrid grid{framebuffer, 2 * columns, 2 * rows};
  frame.cells.reserve(static_cast<std::size_t>(columns) * rows);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column)
      frame.cells.push_back(cellAt(grid, palette, column, row));
  }
  return frame;
}

std::string quadrantCharacter(int quadrants) {
  // The index is the sum of the quadrant bits: 1 + 2 = 3 gives the upper half block, 15 the full
  // block.
  static constexpr std::array<char32_t, 16> kCharacters{
      U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
      U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588'};
  std::string character;
  appendUtf8(character, kCharacters[quadrants & 15]);
  return character;
}

std::string terminalText(const QuadrantFrame& frame, bool colour, int column, int row) {
  // Starts from the terminal's default colours, which a frame without colour then keeps
  // throughout.
  std::string out = "\x1b[0m";
  ShownColours shown;
  if (colour) shown.foreground = firstForeground(frame);
  for (int y = 0; y < frame.rows; ++y) {
    // Placing the cursor for each row, rather than writing a newline, lets the frame stand at any
    // column.
    out += "\x1b[" + std::to_string(row + y) + ";" + std::to_string(column) + "H";
    for (int x = 0; x < frame.columns; ++x) {
      const QuadrantCell& cell = frame.at(x, y);
      if (colour) out += shown.change(cell);
      out += quadrantCharacter(cell.quadrants);
    }
  }
  return out;
}

}  // namespace talvo
