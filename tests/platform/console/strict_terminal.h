#pragma once
// A terminal of a given size that takes the renderer's output and objects to everything a
// real terminal would wrap or scroll: a glyph past the last column or row, a glyph sent
// while a wrap is pending (after the last column, before the cursor was placed), a line
// feed off the bottom, and, where asked, a glyph in the bottom right cell. What it shows
// is kept cell by cell as UTF-8, for comparing with the virtual screen.
#include <string>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/console/virtual_screen.h"

namespace talvo::testing {

class StrictTerminal {
 public:
  StrictTerminal(int columns, int rows, bool bottomRightAllowed)
      : columns_(columns),
        rows_(rows),
        bottomRightAllowed_(bottomRightAllowed),
        cells_(static_cast<std::size_t>(columns * rows), " ") {}

  void apply(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      unsigned char byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = bytes.find_first_of("HJmhl", i + 2);
        if (end == std::string::npos) return problem("unfinished sequence");
        if (bytes[end] == 'H') place(bytes.substr(i + 2, end - i - 2));
        i = end;
      } else if (byte == '\r') {
        column_ = 1;
        wrapPending_ = false;
      } else if (byte == '\n') {
        if (++row_ > rows_) problem("line feed scrolls");
        wrapPending_ = false;
      } else if (byte == '\a') {
      } else if ((byte & 0xC0) == 0x80) {
        if (lastCell_) *lastCell_ += char(byte);  // the rest of a UTF-8 character
      } else {
        glyph(std::string(1, char(byte)));
      }
    }
  }

  // Cells of a row as the terminal shows them.
  std::string row(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) text += cell(column, row);
    return text;
  }
  const std::string& cell(int column, int row) const { return cells_[index(column, row)]; }
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  void place(const std::string& parameters) {
    std::size_t semicolon = parameters.find(';');
    row_ = parameters.empty() ? 1 : std::stoi(parameters.substr(0, semicolon));
    column_ = semicolon == std::string::npos ? 1 : std::stoi(parameters.substr(semicolon + 1));
    wrapPending_ = false;
    if (column_ > columns_ || row_ > rows_) problem("cursor placed beyond the edge");
  }
  void glyph(const std::string& text) {
    lastCell_ = nullptr;
    std::string where = " at " + std::to_string(column_) + "," + std::to_string(row_);
    if (wrapPending_) return problem("glyph sent with a wrap pending" + where);
    if (column_ > columns_ || row_ > rows_) return problem("glyph beyond the edge" + where);
    if (!bottomRightAllowed_ && column_ == columns_ && row_ == rows_)
      problem("glyph in the bottom right cell");
    lastCell_ = &cells_[index(column_, row_)];
    *lastCell_ = text;
    if (column_ == columns_) {
      wrapPending_ = true;
    } else {
      ++column_;
    }
  }
  void problem(const std::string& what) { problems_.push_back(what); }
  std::size_t index(int column, int row) const {
    return static_cast<std::size_t>((row - 1) * columns_ + column - 1);
  }

  int columns_, rows_;
  bool bottomRightAllowed_;
  std::vector<std::string> cells_;
  std::string* lastCell_ = nullptr;
  int column_ = 1, row_ = 1;
  bool wrapPending_ = false;
  std::vector<std::string> problems_;
};

// The glyphs of a virtual screen row as UTF-8, columns 1 to columns.
inline std::string screenRow(const VirtualScreen& screen, int row, int columns) {
  std::string text;
  for (int column = 1; column <= columns; ++column)
    appendCp437Glyph(text, screen.cell(column, row).glyph);
  return text;
}

}  // namespace talvo::testing
