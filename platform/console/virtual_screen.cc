/*
 * Holds the grid of character cells and applies console output to it, with positions kept as
 * whole-screen coordinates inside a window. Bytes arrive through write, which stores runs of
 * glyphs itself and hands control bytes and the glyph in the window's last column to put; put
 * wraps through newLine and lineFeed, which scroll at the window's bottom. Cell changes are
 * counted in at, and that count lets write recognise a repeated text and skip the stores.
 */
#include "platform/console/virtual_screen.h"

#include <algorithm>
#include <cstring>

namespace talvo {

namespace {
bool liesOnScreen(const TextWindow& w) {
  return w.left >= 1 && w.top >= 1 && w.right <= kScreenColumns && w.bottom <= kScreenRows &&
         w.left <= w.right && w.top <= w.bottom;
}
}  // namespace

VirtualScreen::VirtualScreen(Attribute normal) : attribute_(normal) {
  cells_.fill(Cell{' ', normal});
}

// Neither this nor at checks its position: callers must stay within 1 to 80 and 1 to 25. Column 1
// of row 2 is index 80.
const Cell& VirtualScreen::cell(int column, int row) const {
  return cells_[(row - 1) * kScreenColumns + (column - 1)];
}

Cell& VirtualScreen::at(int column, int row) {
  ++changes_;
  return cells_[(row - 1) * kScreenColumns + (column - 1)];
}

// All calls share one buffer, so a second call overwrites the text an earlier view points to.
std::string_view VirtualScreen::rowText(int row) const {
  for (int column = 1; column <= kScreenColumns; ++column) {
    rowBuffer_[column - 1] = static_cast<char>(cell(column, row).glyph);
  }
  return {rowBuffer_.data(), kScreenColumns};
}

void VirtualScreen::setWindow(const TextWindow& window) {
  if (!liesOnScreen(window)) return;
  window_ = window;
  column_ = window.left;
  row_ = window.top;
}

void VirtualScreen::clearWindow() {
  for (int row = window_.top; row <= window_.bottom; ++row) {
    for (int column = window_.left; column <= window_.right; ++column)
      at(column, row) = {' ', attribute_};
  }
  column_ = window_.left;
  row_ = window_.top;
}

void VirtualScreen::moveCursor(int column, int row) {
  int width = window_.right - window_.left + 1;
  int height = window_.bottom - window_.top + 1;
  // Limits are relative to the window: with left 10 and right 20, column 3 becomes screen column
  // 12 and column 12 is refused.
  if (column < 1 || column > width || row < 1 || row > height) return;
  column_ = window_.left + column - 1;
  row_ = window_.top + row - 1;
}

bool VirtualScreen::put(std::uint8_t byte) {
  switch (byte) {
    case 0x07:
      return false;
    case 0x08:
      if (column_ > window_.left) --column_;
      return false;
    case 0x0A:
      return lineFeed();
    case 0x0D:
      column_ = window_.left;
      return false;
    default: {
      Cell& target = at(column_, row_);
      Cell written{byte == 0x00 ? std::uint8_t{' '} : byte, attribute_};
      bool changed = target != written;
      target = written;
      // newLine stands first because || would otherwise skip the wrap whenever the cell had
      // changed.
      if (++column_ > window_.right) changed = newLine() || changed;
      return changed;
    }
  }
}

namespace {
bool movesOrSounds(std::uint8_t byte) {
  return byte == 0x07 || byte == 0x08 || byte == 0x0A || byte == 0x0D;
}
}  // namespace

// Locals for the cells' attribute and the bytes, so that the stores into the cells do not
// make the compiler read them anew for every byte.
bool VirtualScreen::write(std::string_view text) {
  if (repeatsLastPlainWrite(text)) {
    column_ += int(text.size());
    return false;
  }
  const int startColumn = column_, startRow = row_;
  bool plain = true;
  bool changed = false;
  const Attribute attribute = attribute_;
  const char* next = text.data();
  const char* const end = next + text.size();
  while (next != end) {
    Cell* cell = &at(column_, row_);
    // Stops short of the window's last column, whose glyph put must write so that it wraps. From
    // column 78 of 80, two glyphs are stored here and the third goes to put.
    const char* const stop = next + std::min<std::ptrdiff_t>(window_.right - column_, end - next);
    const char* glyph = next;
    for (; glyph != stop && !movesOrSounds(std::uint8_t(*glyph)); ++glyph, ++cell) {
      const Cell written{*glyph == 0 ? std::uint8_t{' '} : std::uint8_t(*glyph), attribute};
      changed |= *cell != written;
      *cell = written;
    }
    column_ += int(glyph - next);
    next = glyph;
    if (next != end) {
      changed = put(static_cast<std::uint8_t>(*next++)) || changed;
      // Set for a last-column glyph too, so a remembered write never wrapped and repeating it is a
      // plain cursor advance.
      plain = false;
    }
  }
  if (plain && !text.empty()) rememberPlainWrite(text, startColumn, startRow);
  return changed;
}

bool VirtualScreen::repeatsLastPlainWrite(std::string_view text) const {
  const PlainWrite& last = lastPlainWrite_;
  return last.length == text.size() && last.length != 0 && last.changes == changes_ &&
         last.column == column_ && last.row == row_ && last.attribute == attribute_ &&
         last.window == window_ && std::memcmp(last.text.data(), text.data(), last.length) == 0;
}

void VirtualScreen::rememberPlainWrite(std::string_view text, int column, int row) {
  PlainWrite& last = lastPlainWrite_;
  last.column = column;
  last.row = row;
  last.attribute = attribute_;
  last.window = window_;
  last.changes = changes_;
  last.length = text.size();  // within one row, so at most kScreenColumns
  std::memcpy(last.text.data(), text.data(), text.size());
}

bool VirtualScreen::newLine() {
  column_ = window_.left;
  return lineFeed();
}

void VirtualScreen::eraseBack() {
  if (column_ > window_.left) {
    --column_;
  } else if (row_ > window_.top) {
    column_ = window_.right;
    --row_;
  } else {
    return;
  }
  // Reached only if the cursor moved; at the window's top left nothing is erased.
  at(column_, row_) = {' ', attribute_};
}

// Keeps the column; a scroll leaves the cursor on the bottom row.
bool VirtualScreen::lineFeed() {
  if (row_ < window_.bottom) {
    ++row_;
    return false;
  }
  scrollWindowUp();
  return true;
}

void VirtualScreen::scrollWindowUp() {
  for (int row = window_.top; row < window_.bottom; ++row) {
    // Since row is 1-based, row * 80 is the start of the row below it: row 1 gives index 80,
    // copied to index 0. Going downwards reads each row before it is overwritten.
    auto from = cells_.begin() + row * kScreenColumns + (window_.left - 1);
    std::copy(from, from + (window_.right - window_.left + 1), from - kScreenColumns);
  }
  for (int column = window_.left; column <= window_.right; ++column) {
    // The copies above bypass at, so these blanks are what makes changes_ grow on a scroll.
    at(column, window_.bottom) = {' ', attribute_};
  }
}

}  // namespace talvo
