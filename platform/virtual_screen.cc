/*
 * Gives read access to a text screen kept in memory as one row-by-row array of cells, along with
 * the cursor position.
 */
#include "platform/virtual_screen.h"

namespace talvo {

// Placeholder until the console lands.
VirtualScreen::VirtualScreen(Attribute normal) : attribute_(normal) {}
const Cell& VirtualScreen::cell(int column, int row) const {
  // Columns and rows count from 1, the array from 0: column 3 of row 2 is index kScreenColumns +
  // 2.
  return cells_[(row - 1) * kScreenColumns + (column - 1)];
}
std::string_view VirtualScreen::rowText(int) const { return {rowBuffer_.data(), kScreenColumns}; }
int VirtualScreen::cursorColumn() const { return column_; }
int VirtualScreen::cursorRow() const { return row_; }
void VirtualScreen::setWindow(const TextWindow& window) { window_ = window; }
void VirtualScreen::clearWindow() {}
void VirtualScreen::moveCursor(int, int) {}
void VirtualScreen::put(std::uint8_t) {}
void VirtualScreen::newLine() {}
void VirtualScreen::lineFeed() {}
void VirtualScreen::scrollWindowUp() {}

}  // namespace talvo
