#include "platform/console/terminal_renderer.h"

#include <algorithm>

#include "platform/terminal/cp437.h"
#include "platform/terminal/terminal_colours.h"

namespace talvo {

namespace {
// What the renderer knows of a cell the terminal shows nothing known of (after a clear in
// the terminal's own colours): no screen cell equals it, since the screen has no NUL glyph.
constexpr Cell kUnknownCell{0, Attribute{}};

constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";

std::string cursorPosition(int column, int row) {
  std::string sequence = "\x1b[";
  sequence += std::to_string(row);
  sequence += ';';
  sequence += std::to_string(column);
  sequence += 'H';
  return sequence;
}

// How a monochrome adapter shows an attribute: black on black is nothing, black on light
// grey reverse video, blue underlined; the bright bit is high intensity, and blink blinks.
struct MonochromeLook {
  bool invisible = false, reverse = false, underline = false, bright = false, blink = false;
};

MonochromeLook monochromeLook(const Attribute& attribute) {
  int foreground = attribute.foreground & 7;
  int background = attribute.background & 7;
  MonochromeLook look;
  look.blink = attribute.blink;
  look.bright = (attribute.foreground & 8) != 0;
  if (foreground == 0 && background == 0) {
    look.invisible = true;
  } else if (foreground == 0 && background == 7) {
    look.reverse = true;
  } else {
    look.underline = foreground == 1;
  }
  return look;
}

// The glyph a cell shows: none where a monochrome adapter shows nothing.
std::uint8_t shownGlyph(const Cell& cell, TerminalStyle style) {
  if (style == TerminalStyle::kMonochrome && monochromeLook(cell.attribute).invisible) return ' ';
  return cell.glyph;
}

// Whether a cell shows anything: a glyph, or a colour other than black, or in monochrome
// reverse video or an underline.
bool showsSomething(const Cell& cell, TerminalStyle style) {
  if (cell == kUnknownCell) return false;
  if (style == TerminalStyle::kColour) return cell.glyph != ' ' || cell.attribute.background != 0;
  MonochromeLook look = monochromeLook(cell.attribute);
  return look.reverse || look.underline || (!look.invisible && cell.glyph != ' ');
}
}  // namespace

std::string attributeSequence(const Attribute& attribute, TerminalStyle style) {
  std::string out = "\x1b[0";
  if (style == TerminalStyle::kColour) {
    out += ';';
    out += std::to_string(ecmaForeground(attribute.foreground & 15));
    out += ';';
    out += std::to_string(ecmaBackground(attribute.background & 7));
    if (attribute.blink) out += ";5";
  } else {
    MonochromeLook look = monochromeLook(attribute);
    if (look.bright && !look.invisible) out += ";1";
    if (look.underline) out += ";4";
    if (look.blink && !look.invisible) out += ";5";
    if (look.reverse) out += ";7";
  }
  out += 'm';
  return out;
}

void TerminalRenderer::render(const VirtualScreen& screen, std::string& out) {
  if (!started_) {
    out += "\x1b[0m\x1b[H\x1b[2J";  // in the terminal's own colours: every cell is drawn below
    shown_.fill(kUnknownCell);
    sequence_.clear();
    column_ = row_ = 1;
    started_ = true;
  }
  for (int row = 1; row <= visibleRows_; ++row) {
    for (int column = 1; column <= visibleColumns_; ++column) {
      const Cell& cell = screen.cell(column, row);
      if (cell == shown(column, row)) continue;
      if (sent(column, row)) {
        drawCell(column, row, cell, out);
      } else if (cell.glyph == ' ') {
        eraseCell(column, row, cell, out);
      }
    }
  }
  placeCursor(screen, out);
  keepRowsBeyond(screen);
}

void TerminalRenderer::keepRowsBeyond(const VirtualScreen& screen) {
  for (int row = visibleRows_ + 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= visibleColumns_; ++column) {
      beyond_[(row - 1) * kScreenColumns + column - 1] = screen.cell(column, row);
    }
  }
}

// The cursor shows where it is, or not at all while its cell lies beyond the terminal.
void TerminalRenderer::placeCursor(const VirtualScreen& screen, std::string& out) {
  bool visible = screen.cursorColumn() <= visibleColumns_ && screen.cursorRow() <= visibleRows_;
  if (visible) moveTo(screen.cursorColumn(), screen.cursorRow(), out);
  if (!cursorShown_ || visible != *cursorShown_) out += visible ? kShowCursor : kHideCursor;
  cursorShown_ = visible;
}

void TerminalRenderer::resize(int columns, int rows) {
  terminalColumns_ = std::max(columns, 1);
  terminalRows_ = std::max(rows, 1);
  visibleColumns_ = std::min(terminalColumns_, kScreenColumns);
  visibleRows_ = std::min(terminalRows_, kScreenRows);
  // Once drawn, the cursor is unknown: a stop's restore showed it, a resize alone left it as
  // it was, hidden perhaps while the terminal was smaller; the next render says which it is.
  // Before the first render it is as the shell left it, shown.
  if (started_) cursorShown_.reset();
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
  appendCp437Glyph(out, shownGlyph(cell, style_));
  shown_[(row - 1) * kScreenColumns + column - 1] = cell;
  // After the terminal's last column terminals differ on where the cursor is (a wrap may
  // be pending): position it anew.
  column_ = column < visibleColumns_ ? column + 1 : 0;
}

// The bottom right cell of a smaller terminal gets no glyph, but a blank one takes its
// colours by an erase, which moves no cursor (where the terminal erases in the colours set).
void TerminalRenderer::eraseCell(int column, int row, const Cell& cell, std::string& out) {
  moveTo(column, row, out);
  setAttribute(cell.attribute, out);
  out += "\x1b[K";
  shown_[(row - 1) * kScreenColumns + column - 1] = cell;
}

void TerminalRenderer::moveTo(int column, int row, std::string& out) {
  if (column == column_ && row == row_) return;
  out += cursorPosition(column, row);
  column_ = column;
  row_ = row;
}

// Attributes that look the same (as in monochrome) share their sequence: it is sent once.
void TerminalRenderer::setAttribute(const Attribute& attribute, std::string& out) {
  if (!sequence_.empty() && attribute == attribute_) return;
  std::string sequence = attributeSequence(attribute, style_);
  if (sequence != sequence_) out += sequence;
  sequence_ = std::move(sequence);
  attribute_ = attribute;
}

std::string TerminalRenderer::exitSequence() const {
  if (!started_) return {};
  int row = lastRowInUse();
  std::string out = "\x1b[0m";
  out += cursorPosition(1, row < visibleRows_ ? row + 1 : visibleRows_);
  if (row == visibleRows_) out += "\n";
  out += "\x1b[J";
  out += kShowCursor;
  return out;
}

std::string TerminalRenderer::finalSequence() const {
  int lastRow = started_ ? lastRowBeyondInUse() : 0;
  if (lastRow == 0) return exitSequence();
  std::string out = "\x1b[0m";
  out += cursorPosition(1, visibleRows_);
  // A narrower terminal's last column stays unwritten, as everywhere on a smaller terminal.
  int columns = terminalColumns_ < kScreenColumns ? visibleColumns_ - 1 : visibleColumns_;
  std::string sequence;
  for (int row = visibleRows_ + 1; row <= lastRow; ++row) {
    out += "\r\n";  // from the last row: the terminal scrolls, the rows above stay
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = beyond_[(row - 1) * kScreenColumns + column - 1];
      std::string cellSequence = attributeSequence(cell.attribute, style_);
      if (cellSequence != sequence) out += cellSequence;
      sequence = std::move(cellSequence);
      appendCp437Glyph(out, shownGlyph(cell, style_));
    }
  }
  out += "\x1b[0m\r\n\x1b[J";
  out += kShowCursor;
  return out;
}

// The last row below the terminal's edge that shows something; 0 when none does.
int TerminalRenderer::lastRowBeyondInUse() const {
  for (int row = kScreenRows; row > visibleRows_; --row) {
    for (int column = 1; column <= visibleColumns_; ++column) {
      if (showsSomething(beyond_[(row - 1) * kScreenColumns + column - 1], style_)) return row;
    }
  }
  return 0;
}

int TerminalRenderer::lastRowInUse() const {
  for (int row = visibleRows_; row >= 1; --row) {
    for (int column = 1; column <= visibleColumns_; ++column) {
      if (showsSomething(shown(column, row), style_)) return row;
    }
  }
  return 0;
}

}  // namespace talvo
