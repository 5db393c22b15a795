#pragma once
// Turns the virtual screen into ECMA-48 output in UTF-8, sending only what changed since
// the last render. It keeps its own copy of what the terminal shows (cells, cursor,
// attribute), so writing the same text at the same place again costs the terminal nothing.
// A terminal smaller than the screen shows its top left part: nothing is sent beyond the
// terminal's last column or row, so the terminal never wraps or scrolls the picture.

#include <array>
#include <string>

#include "platform/console/virtual_screen.h"

namespace talvo {

class TerminalRenderer {
 public:
  // normal is shown in the terminal's default colours.
  explicit TerminalRenderer(Attribute normal) : normal_(normal) {}

  // Appends to out what brings the terminal to screen. The first render clears the
  // terminal and draws at its top left.
  void render(const VirtualScreen& screen, std::string& out);
  // The terminal's size in columns and rows (80 x 25 until told otherwise); the next render
  // clears the terminal and draws everything anew, since the terminal's picture is no
  // longer what was sent.
  void resize(int columns, int rows);

  // What leaves the terminal in its own colours with the last screen still visible: at the
  // end of a run the cursor stays where the program left it (on a fresh line); after a
  // signal it goes to the start of the row below the last row in use. Empty before the
  // first render.
  std::string exitSequence() const;
  std::string signalExitSequence() const;

 private:
  void drawCell(int column, int row, const Cell& cell, std::string& out);
  void moveTo(int column, int row, std::string& out);
  bool sent(int column, int row) const;
  void setAttribute(const Attribute& attribute, std::string& out);
  const Cell& shown(int column, int row) const {
    return shown_[(row - 1) * kScreenColumns + column - 1];
  }
  int lastRowInUse() const;

  Attribute normal_;
  bool started_ = false;
  std::array<Cell, kScreenColumns * kScreenRows> shown_{};
  Attribute attribute_;
  int column_ = 0;  // the terminal's cursor; 0 when unknown (after the last column)
  int row_ = 0;
  int terminalColumns_ = kScreenColumns;
  int terminalRows_ = kScreenRows;
  int visibleColumns_ = kScreenColumns;  // the part of the screen the terminal shows
  int visibleRows_ = kScreenRows;
};

}  // namespace talvo
