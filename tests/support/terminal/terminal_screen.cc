/*
 * Reads terminal output byte by byte into a grid of cells. Control sequences move the cursor,
 * change the current colours or clear the grid; a glyph is stored with the colours in force at
 * that moment and moves the cursor on. Whatever a real terminal would wrap or scroll is added to
 * the problems, and reading goes on, so one run can report several.
 */
#include "tests/support/terminal/terminal_screen.h"

namespace talvo::testing {

namespace {

// The numbers of an SGR or cursor sequence; an empty number is 0.
std::vector<int> numbersOf(const std::string& parameters) {
  std::vector<int> numbers;
  int value = 0;
  // The added semicolon closes the last number, so the result is never empty, which place relies
  // on: "" gives {0} and "1;31" gives {1, 31}.
  for (char c : parameters + ";") {
    if (c == ';') {
      numbers.push_back(value);
      value = 0;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
    }
  }
  return numbers;
}

}  // namespace

TerminalScreen::TerminalScreen(int columns, int rows, TerminalScreenOptions options)
    : columns_(columns),
      rows_(rows),
      options_(options),
      cells_(static_cast<std::size_t>(columns * rows)) {}

void TerminalScreen::apply(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      // Continues from the final byte of the sequence; the loop's own increment then steps past
      // it.
      i = control(bytes, i);
      if (i == std::string::npos) return problem("unfinished sequence");
    } else if (byte == '\r') {
      column_ = 1;
      wrapPending_ = false;
    } else if (byte == '\n') {
      lineFeed();
    } else if (byte == '\a') {
    } else if ((byte & 0xC0) == 0x80) {
      // The lead byte has gone through glyph, which set lastCell_; the bytes E2 96 98 thus end up
      // as one glyph in one cell. When the lead byte was refused, lastCell_ is null and the rest
      // is dropped with it.
      if (lastCell_) lastCell_->glyph += char(byte);  // the rest of a UTF-8 character
    } else {
      glyph(std::string(1, char(byte)));
    }
  }
}

// A control sequence: ESC [, parameter bytes, intermediate bytes, one final byte. Gives the
// position of the final byte, npos when the sequence is cut off.
std::size_t TerminalScreen::control(const std::string& bytes, std::size_t at) {
  // For ESC [1;31m at offset 0, end runs from 2 to 6, the parameters are "1;31" and 6 is returned.
  // Sequences with other final bytes than those below are passed over without effect.
  std::size_t end = at + 2;
  while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F) ++end;
  if (end >= bytes.size()) return std::string::npos;
  std::string parameters = bytes.substr(at + 2, end - at - 2);
  if (bytes[end] == 'H') place(parameters);
  if (bytes[end] == 'm') selectGraphics(parameters);
  if (bytes[end] == 'J' && parameters == "2") clear();
  return end;
}

std::string TerminalScreen::row(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) text += cell(column, row);
  return text;
}

void TerminalScreen::place(const std::string& parameters) {
  std::vector<int> numbers = numbersOf(parameters);
  // The row comes first, and a missing or zero number means 1: "5" is row 5, column 1.
  row_ = numbers[0] == 0 ? 1 : numbers[0];
  column_ = numbers.size() < 2 || numbers[1] == 0 ? 1 : numbers[1];
  wrapPending_ = false;
  if (column_ > columns_ || row_ > rows_) problem("cursor placed beyond the edge");
}

void TerminalScreen::selectGraphics(const std::string& parameters) {
  std::vector<int> codes = numbersOf(parameters);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    int code = codes[i];
    if (code == 0) {
      colours_ = {};
    } else if (code == 1) {
      colours_.bold = true;
    } else if (code == 22) {
      colours_.bold = false;
    } else if (code >= 30 && code <= 37) {
      colours_.foreground = code - 30;
    } else if (code == 39) {
      colours_.foreground = -1;
    } else if (code >= 40 && code <= 47) {
      colours_.background = code - 40;
    } else if (code == 49) {
      colours_.background = -1;
    } else if (code >= 90 && code <= 97) {
      // The bright colours follow the eight dark ones: 91 becomes 9.
      colours_.foreground = code - 90 + 8;
    } else if (code >= 100 && code <= 107) {
      colours_.background = code - 100 + 8;
    } else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (code == 38 ? colours_.foreground : colours_.background) = codes[i + 2];
      // Steps over the 5 and the colour number, so the 1 in "38;5;1" is not read again as bold.
      i += 2;
    }
  }
}

void TerminalScreen::clear() {
  // Cursor and colours stay as they are.
  for (TerminalCell& cell : cells_) cell = {};
  lastCell_ = nullptr;
}

void TerminalScreen::lineFeed() {
  if (++row_ > rows_) problem("line feed scrolls");
  if (options_.lineFeedReturns) column_ = 1;
  wrapPending_ = false;
  lastCell_ = nullptr;
}

void TerminalScreen::glyph(const std::string& text) {
  lastCell_ = nullptr;
  std::string where = " at " + std::to_string(column_) + "," + std::to_string(row_);
  if (wrapPending_) return problem("glyph sent with a wrap pending" + where);
  if (column_ > columns_ || row_ > rows_) return problem("glyph beyond the edge" + where);
  // Reported, but the glyph is still stored, unlike in the two refusals above.
  if (!options_.bottomRightAllowed && column_ == columns_ && row_ == rows_)
    problem("glyph in the bottom right cell");
  lastCell_ = &cells_[index(column_, row_)];
  // Bold on a dark colour shows as its bright twin.
  int foreground = colours_.foreground;
  // Bold on colour 2 is stored as 10; the default, -1, stays -1.
  if (colours_.bold && foreground >= 0 && foreground < 8) foreground += 8;
  *lastCell_ = {text, foreground, colours_.background};
  if (column_ == columns_) {
    // The cursor stays on the last column. Of 81 glyphs sent to a row of 80, the last is reported,
    // unless a cursor placement, carriage return or line feed came before it.
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

TerminalScreen paneScreen(const std::string& captured, int columns, int rows) {
  TerminalScreen screen(columns, rows, {.lineFeedReturns = true});
  screen.apply(captured);
  return screen;
}

}  // namespace talvo::testing
