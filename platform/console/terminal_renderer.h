#pragma once
// Turns the virtual screen into ECMA-48 output in UTF-8, sending only what changed since
// the last render. It keeps its own copy of what the terminal shows (cells, cursor,
// attribute), so writing the same text at the same place again costs the terminal nothing.
// Every cell goes out with the PC's own colours, explicit foreground and background, so a
// screen looks the same on light and dark terminals; the terminal's own colours come back
// only at exit. A monochrome terminal gets the attributes as a monochrome adapter shows
// them instead. A terminal smaller than the screen shows its top left part: nothing is sent
// beyond the terminal's last column or row, so the terminal never wraps or scrolls the
// picture, and the cursor is hidden while its cell lies beyond the edge. Only at the
// program's end do the rows below a shorter terminal's edge follow, scrolling it.

#include <array>
#include <optional>
#include <string>

#include "platform/console/virtual_screen.h"

namespace talvo {

enum class TerminalStyle {
  kColour,      // the 16 PC colours, as a colour adapter shows them
  kMonochrome,  // normal, bright, reverse, underline, blink, as a monochrome adapter shows them
};

class TerminalRenderer {
 public:
  explicit TerminalRenderer(TerminalStyle style = TerminalStyle::kColour) : style_(style) {}

  // Appends to out what brings the terminal to screen. The first render clears the
  // terminal and draws every cell of the part it shows.
  void render(const VirtualScreen& screen, std::string& out);
  // The terminal's size in columns and rows (80 x 25 until told otherwise); the next render
  // clears the terminal and draws everything anew, since the terminal's picture is no
  // longer what was sent (also after a stop, when the shell wrote on it).
  void resize(int columns, int rows);

  // What gives the terminal back with the last screen still visible, at exit, at a signal
  // that ends the program and at a stop: the terminal's own colours, the cursor shown at the
  // start of the row below the last row that holds the program's text or colours (the
  // terminal scrolls one row when that is its last), the rest of the terminal below blank in
  // its own colours. Empty before the first render.
  std::string exitSequence() const;
  // The same at the program's normal end, when there is time to say more: on a terminal
  // shorter than the screen, the rows below its last that hold text (talvo-install's abort
  // lines, a "Runtime error" line) follow, the terminal scrolling under them, so the
  // program's last words are never lost below the edge.
  std::string finalSequence() const;

 private:
  void drawCell(int column, int row, const Cell& cell, std::string& out);
  void eraseCell(int column, int row, const Cell& cell, std::string& out);
  void moveTo(int column, int row, std::string& out);
  void placeCursor(const VirtualScreen& screen, std::string& out);
  bool sent(int column, int row) const;
  void setAttribute(const Attribute& attribute, std::string& out);
  const Cell& shown(int column, int row) const {
    return shown_[(row - 1) * kScreenColumns + column - 1];
  }
  int lastRowInUse() const;
  int lastRowBeyondInUse() const;
  void keepRowsBeyond(const VirtualScreen& screen);

  TerminalStyle style_;
  bool started_ = false;
  std::array<Cell, kScreenColumns * kScreenRows> shown_{};
  // The screen's rows below a shorter terminal's last, as last rendered (the visible
  // columns); never sent until the end.
  std::array<Cell, kScreenColumns * kScreenRows> beyond_{};
  Attribute attribute_;
  std::string sequence_;  // the attribute's sequence last sent; empty when unknown
  std::optional<bool> cursorShown_ = true;  // as the terminal shows it; none when unknown
  int column_ = 0;  // the terminal's cursor; 0 when unknown (after the last column)
  int row_ = 0;
  int terminalColumns_ = kScreenColumns;
  int terminalRows_ = kScreenRows;
  int visibleColumns_ = kScreenColumns;  // the part of the screen the terminal shows
  int visibleRows_ = kScreenRows;
};

// The SGR sequence that shows attribute in style, e.g. "\x1b[0;37;40m" for light grey on
// black, "\x1b[0;7m" for reverse on a monochrome terminal.
std::string attributeSequence(const Attribute& attribute, TerminalStyle style);

}  // namespace talvo
