#pragma once
// A terminal of a given size that takes what a program sends, or what tmux captures of a
// pane (`capture-pane -e -p`), and keeps it cell by cell: each cell's glyph as UTF-8 and its
// colours as SGR numbers give them. It objects to everything a real terminal would wrap or
// scroll: a glyph past the last column or row, a glyph sent while a wrap is pending (after
// the last column, before the cursor was placed), a line feed off the bottom, and, where
// asked, a glyph in the bottom right cell.
#include <string>
#include <vector>

namespace talvo::testing {

struct TerminalCell {
  std::string glyph = " ";
  int foreground = -1;  // -1: the terminal's default
  int background = -1;
};

struct TerminalScreenOptions {
  bool bottomRightAllowed = true;
  // A line feed also returns to the first column, as rows read from a pane end.
  bool lineFeedReturns = false;
};

class TerminalScreen {
 public:
  TerminalScreen(int columns, int rows, TerminalScreenOptions options = {});

  void apply(const std::string& bytes);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // Cells counted from 1, as the cursor sequences count them.
  const TerminalCell& cellAt(int column, int row) const { return cells_[index(column, row)]; }
  const std::string& cell(int column, int row) const { return cellAt(column, row).glyph; }
  // The glyphs of a row, every column.
  std::string row(int row) const;
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  struct Colours {
    int foreground = -1, background = -1;
    bool bold = false;
  };
  std::size_t control(const std::string& bytes, std::size_t at);
  void place(const std::string& parameters);
  void selectGraphics(const std::string& parameters);
  void clear();
  void lineFeed();
  void glyph(const std::string& text);
  void problem(const std::string& what) { problems_.push_back(what); }
  std::size_t index(int column, int row) const {
    return static_cast<std::size_t>((row - 1) * columns_ + column - 1);
  }

  int columns_, rows_;
  TerminalScreenOptions options_;
  std::vector<TerminalCell> cells_;
  TerminalCell* lastCell_ = nullptr;
  int column_ = 1, row_ = 1;
  bool wrapPending_ = false;
  Colours colours_;
  std::vector<std::string> problems_;
};

// The cells of a pane captured with its colours (`capture-pane -e -p`).
TerminalScreen paneScreen(const std::string& captured, int columns, int rows);

}  // namespace talvo::testing
