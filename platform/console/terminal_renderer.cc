#include "platform/console/terminal_renderer.h"

#include <algorithm>

#include "platform/console/cp437.h"
#include "platform/console/terminal_colours.h"

namespace talvo {

namespace {
std::string cursorPosition(int column, int row) {
  std::string sequence = "\x1b[";
  sequence += std::to_string(row);
  sequence += ';';
  sequence += std::to_string(column);
  sequence += 'H';
  return sequence;
}

}  // namespace

void TerminalRenderer::render(const VirtualScreen& screen, std::string& out) {
  if (!started_) {
    out += "\x1b[0m\x1b[H\x1b[2J";  // the default colours first, so the clear uses them
    shown_.fill(Cell{' ', normal_});
    attribute_ = normal_;
    column_ = row_ = 1;
    started_ = true;
  }
  for (int row = 1; row <= visibleRows_; ++row) {
    for (int column = 1; column <= visibleColumns_; ++column) {
      const Cell& cell = screen.cell(column, row);
      if (cell != shown(column, row) && sent(column, row)) drawCell(column, row, cell, out);
    }
  }
  // A cursor beyond the terminal's edge waits at the edge.
  moveTo(std::min(screen.cursorColumn(), visibleColumns_),
         std::min(screen.cursorRow(), visibleRows_), out);
}

void TerminalRenderer::resize(int columns, int rows) {
  terminalColumns_ = std::max(columns, 1);
  terminalRows_ = std::max(rows, 1);
  visibleColumns_ = std::min(terminalColumns_, kScreenColumns);
  visibleRows_ = std::min(terminalRows_, kScreenRows);
  started_ = false;
}

// The bottom right cell of a terminal smaller than the screen stays untouched: a terminal
// without a pending wrap scrolls when it is written, and the clipped picture loses little.
// A terminal of the screen's own size gets the screen's last cell, as it always did.
bool TerminalRenderer::sent(int column, int row) const {
  bool smaller = terminalColumns_ < kScreenColumns || terminalRows_ < kScreenRows;
  return !(smaller && column == terminalColumns_ && row == terminalRows_);
}

void TerminalRenderer::drawCell(int column, int row, const Cell& cell, std::string& out) {
  moveTo(column, row, out);
  setAttribute(cell.attribute, out);
  appendCp437Glyph(out, cell.glyph);
  shown_[(row - 1) * kScreenColumns + column - 1] = cell;
  // After the terminal's last column terminals differ on where the cursor is (a wrap may
  // be pending): position it anew.
  column_ = column < visibleColumns_ ? column + 1 : 0;
}

void TerminalRenderer::moveTo(int column, int row, std::string& out) {
  if (column == column_ && row == row_) return;
  out += cursorPosition(column, row);
  column_ = column;
  row_ = row;
}

void TerminalRenderer::setAttribute(const Attribute& attribute, std::string& out) {
  if (attribute == attribute_) return;
  out += "\x1b[0";
  if (attribute.foreground != normal_.foreground) {
    out += ';';
    out += std::to_string(ecmaForeground(attribute.foreground & 15));
  }
  if (attribute.background != normal_.background) {
    out += ';';
    out += std::to_string(ecmaBackground(attribute.background & 7));
  }
  if (attribute.blink) out += ";5";
  out += "m";
  attribute_ = attribute;
}

std::string TerminalRenderer::exitSequence() const {
  if (!started_) return {};
  std::string out = "\x1b[0m";
  if (column_ != 1) out += "\r\n";
  out += "\x1b[?25h";
  return out;
}

std::string TerminalRenderer::signalExitSequence() const {
  if (!started_) return {};
  int row = lastRowInUse();
  std::string out = "\x1b[0m";
  out += cursorPosition(1, row < visibleRows_ ? row + 1 : visibleRows_);
  if (row == visibleRows_) out += "\n";
  out += "\x1b[?25h";
  return out;
}

// A row is in use when a cell shows a glyph or a colour other than the terminal's own.
int TerminalRenderer::lastRowInUse() const {
  for (int row = visibleRows_; row >= 1; --row) {
    for (int column = 1; column <= visibleColumns_; ++column) {
      const Cell& cell = shown(column, row);
      if (cell.glyph != ' ' || cell.attribute.background != normal_.background) return row;
    }
  }
  return 0;
}

}  // namespace talvo
