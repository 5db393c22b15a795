#include "platform/console/virtual_screen.h"

#include <algorithm>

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

const Cell& VirtualScreen::cell(int column, int row) const {
  return cells_[(row - 1) * kScreenColumns + (column - 1)];
}

Cell& VirtualScreen::at(int column, int row) {
  return cells_[(row - 1) * kScreenColumns + (column - 1)];
}

std::string_view VirtualScreen::rowText(int row) const {
  for (int column = 1; column <= kScreenColumns; ++column) {
    rowBuffer_[column - 1] = static_cast<char>(cell(column, row).glyph);
  }
  return {rowBuffer_.data(), kScreenColumns};
}

int VirtualScreen::cursorColumn() const { return column_; }
int VirtualScreen::cursorRow() const { return row_; }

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
  if (column < 1 || column > width || row < 1 || row > height) return;
  column_ = window_.left + column - 1;
  row_ = window_.top + row - 1;
}

void VirtualScreen::put(std::uint8_t byte) {
  switch (byte) {
    case 0x07:
      return;
    case 0x08:
      if (column_ > window_.left) --column_;
      return;
    case 0x0A:
      lineFeed();
      return;
    case 0x0D:
      column_ = window_.left;
      return;
    default:
      at(column_, row_) = {byte == 0x00 ? std::uint8_t{' '} : byte, attribute_};
      if (++column_ > window_.right) newLine();
  }
}

namespace {
bool movesOrSounds(std::uint8_t byte) {
  return byte == 0x07 || byte == 0x08 || byte == 0x0A || byte == 0x0D;
}
}  // namespace

void VirtualScreen::write(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    Cell* cells = &at(column_, row_);
    const std::size_t room = std::size_t(window_.right - column_);
    std::size_t n = 0;
    for (; n < room && i + n < text.size(); ++n) {
      const auto byte = static_cast<std::uint8_t>(text[i + n]);
      if (movesOrSounds(byte)) break;
      cells[n] = {byte == 0x00 ? std::uint8_t{' '} : byte, attribute_};
    }
    column_ += int(n);
    i += n;
    if (i < text.size()) put(static_cast<std::uint8_t>(text[i++]));
  }
}

void VirtualScreen::newLine() {
  column_ = window_.left;
  lineFeed();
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
  at(column_, row_) = {' ', attribute_};
}

void VirtualScreen::lineFeed() {
  if (row_ < window_.bottom) {
    ++row_;
  } else {
    scrollWindowUp();
  }
}

void VirtualScreen::scrollWindowUp() {
  for (int row = window_.top; row < window_.bottom; ++row) {
    auto from = cells_.begin() + row * kScreenColumns + (window_.left - 1);
    std::copy(from, from + (window_.right - window_.left + 1), from - kScreenColumns);
  }
  for (int column = window_.left; column <= window_.right; ++column) {
    at(column, window_.bottom) = {' ', attribute_};
  }
}

}  // namespace talvo
