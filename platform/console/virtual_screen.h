#pragma once
// The 80 x 25 text screen of code page 437 cells: the one truth that every console view
// (terminal, transcript, tests) is made from. Semantics are those of the DOS console:
// 1-based positions relative to the current window, wrap at the window's last column,
// scroll at its bottom row, clear in the current background.

#include <array>
#include <cstdint>
#include <string_view>

namespace talvo {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct Attribute {
  std::uint8_t foreground = 7;  // 0-15
  bool blink = false;
  std::uint8_t background = 0;  // 0-7
  friend bool operator==(const Attribute&, const Attribute&) = default;
};

struct Cell {
  std::uint8_t glyph = ' ';  // a CP437 byte
  Attribute attribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct TextWindow {  // columns and rows of the whole screen, 1-based, inclusive
  int left = 1, top = 1, right = kScreenColumns, bottom = kScreenRows;
  friend bool operator==(const TextWindow&, const TextWindow&) = default;
};

class VirtualScreen {
 public:
  explicit VirtualScreen(Attribute normal = {});

  const Cell& cell(int column, int row) const;  // whole-screen position, 1-based
  // The glyph bytes of a whole-screen row, 80 of them.
  std::string_view rowText(int row) const;      // valid until the next change
  int cursorColumn() const { return column_; }  // whole-screen position, 1-based
  int cursorRow() const { return row_; }
  const TextWindow& window() const { return window_; }
  // Grows with every write to a cell: the same count means every cell is as it was.
  std::uint64_t changes() const { return changes_; }
  const Attribute& attribute() const { return attribute_; }

  void setAttribute(const Attribute& attribute) { attribute_ = attribute; }
  // Sets the text window and moves the cursor to its top left corner; a window that does
  // not lie within the screen, or whose corners are the wrong way round, is ignored.
  void setWindow(const TextWindow& window);
  // Fills the window with blanks in the current attribute; cursor to its top left.
  void clearWindow();
  // Moves the cursor within the window (1-based, relative); outside positions are ignored.
  void moveCursor(int column, int row);
  // Puts one CP437 byte: 0x0A one row down, 0x0D to column 1, 0x08 one left, 0x07 nothing
  // (the bell is the device's), every other byte its glyph (0x00 a blank). True when a cell
  // changed or the window scrolled; false when only the cursor moved.
  bool put(std::uint8_t byte);
  // A line end: column 1 of the next row, scrolling at the window's bottom. True when the
  // window scrolled.
  bool newLine();
  // Puts every byte of text in order, as put does, and says the same; a glyph that does not
  // reach the window's last column costs only its cell. The same glyphs written again where
  // the last such write put them, in the same attribute and window, with no cell written
  // since, only move the cursor: the screen stays as it is.
  bool write(std::string_view text);
  // Takes back the character before the cursor, as line input's Backspace does: one column
  // left (or to the last column of the row above at the window's left edge) and a blank there.
  void eraseBack();

 private:
  bool lineFeed();
  void scrollWindowUp();
  Cell& at(int column, int row);  // the one way to change a cell: counts changes_
  bool repeatsLastPlainWrite(std::string_view text) const;
  void rememberPlainWrite(std::string_view text, int column, int row);

  // The last write that put only glyphs, within one row.
  struct PlainWrite {
    int column = 0, row = 0;  // where it started
    Attribute attribute;
    TextWindow window;
    std::uint64_t changes = 0;  // changes_ right after it
    std::size_t length = 0;     // 0: none
    std::array<char, kScreenColumns> text{};
  };

  std::array<Cell, kScreenColumns * kScreenRows> cells_;
  mutable std::array<char, kScreenColumns> rowBuffer_{};
  TextWindow window_;
  Attribute attribute_;
  int column_ = 1;  // whole-screen
  int row_ = 1;
  std::uint64_t changes_ = 0;  // grows with every change of a cell
  PlainWrite lastPlainWrite_;
};

}  // namespace talvo
