#include "platform/console/terminal_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "tests/support/console/recording_console_device.h"
#include "tests/support/terminal/terminal_screen.h"

namespace talvo {
namespace {

// Escape shown as "\e" so the expected bytes read like the sequences they are.
std::string readable(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\x1b') {
      out += "\\e";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// The glyphs of a virtual screen row as UTF-8, columns 1 to columns.
std::string screenRow(const VirtualScreen& screen, int row, int columns) {
  std::string text;
  for (int column = 1; column <= columns; ++column)
    appendCp437Glyph(text, screen.cell(column, row).glyph);
  return text;
}

class TerminalRendererTest : public ::testing::Test {
 protected:
  std::string render() {
    std::string out;
    renderer.render(console.screen(), out);
    return readable(out);
  }

  testing::RecordingConsoleDevice device;
  Console console{device};
  TerminalRenderer renderer{console.normalAttribute()};
};

TEST_F(TerminalRendererTest, FirstRenderClearsTheTerminalAndDrawsAtTheTopLeft) {
  console.write("Hi");
  EXPECT_EQ(render(), R"(\e[0m\e[H\e[2JHi)");
  EXPECT_EQ(render(), "") << "nothing changed, nothing sent";
}

TEST_F(TerminalRendererTest, SendsOnlyTheChangedCellsAndTheCursor) {
  console.write("WORKING");
  render();
  console.gotoXY(1, 1);
  console.write("WORKING");
  EXPECT_EQ(render(), "") << "the same text at the same place";
  console.gotoXY(4, 1);
  console.write("L");
  EXPECT_EQ(render(), R"(\e[1;4HL)");
  console.gotoXY(10, 3);
  EXPECT_EQ(render(), R"(\e[3;10H)");
}

TEST_F(TerminalRendererTest, RewritingTheSameTextAMillionTimesCostsNothing) {
  console.write("TALVO");
  render();
  for (int i = 0; i < 1000000; ++i) {
    console.gotoXY(1, 1);
    console.write("TALVO");
  }
  EXPECT_EQ(render(), "");
}

TEST_F(TerminalRendererTest, ColoursMapToEcma48WithTheNormalAttributeAsDefault) {
  console.textColor(14);
  console.write("Y");
  console.textColor(140);
  console.textBackground(1);
  console.write("R");
  console.textColor(4);
  console.textBackground(2);
  console.write("r");
  console.textColor(7);
  console.textBackground(6);
  console.write("g");
  console.normVideo();
  console.write("n");
  EXPECT_EQ(render(), R"(\e[0m\e[H\e[2J\e[0;93mY\e[0;91;44;5mR\e[0;31;42mr\e[0;43mg\e[0mn)");
}

TEST_F(TerminalRendererTest, GlyphsGoOutAsUtf8AndControlGlyphsNeverAsControlBytes) {
  console.write(std::string("\xC9\xCD\x01\x1B\x7F", 5));
  EXPECT_EQ(render(), R"(\e[0m\e[H\e[2J╔═☺←⌂)");
}

TEST_F(TerminalRendererTest, PositionsTheCursorAnewAfterTheLastColumn) {
  render();
  console.gotoXY(80, 1);
  console.write("AB");
  EXPECT_EQ(render(), R"(\e[1;80HA\e[2;1HB)") << "where the terminal put its cursor is not trusted";
  console.gotoXY(80, 2);
  console.write("C");
  EXPECT_EQ(render(), R"(\e[2;80HC\e[3;1H)");
}

TEST_F(TerminalRendererTest, ExitLeavesTheScreenAndTheCursorOnAFreshLine) {
  EXPECT_EQ(renderer.exitSequence(), "") << "nothing drawn, nothing to restore";
  console.textColor(12);
  console.writeLine("TALVO NOW COMPLETE");
  render();
  EXPECT_EQ(readable(renderer.exitSequence()), R"(\e[0m\e[?25h)");
  console.write("x");
  render();
  EXPECT_EQ(readable(renderer.exitSequence()), R"(\e[0m\r\n\e[?25h)");
}

TEST_F(TerminalRendererTest, ASignalLeavesTheCursorBelowTheLastRowInUse) {
  console.window(10, 1, 70, 4);
  console.textBackground(2);
  console.clearScreen();
  console.window(12, 2, 68, 3);
  console.write("menu");
  render();
  EXPECT_EQ(readable(renderer.signalExitSequence()), R"(\e[0m\e[5;1H\e[?25h)");
  console.window(1, 25, 80, 25);
  console.write("x");
  render();
  EXPECT_EQ(readable(renderer.signalExitSequence()), R"(\e[0m\e[25;1H\n\e[?25h)");
}

// A screen full to its last cell: a blue background and a different letter in each cell,
// so a cell drawn in the wrong place or not at all shows.
void drawFullScreen(Console& console) {
  console.textBackground(1);
  console.clearScreen();
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string text;
    for (int column = 1; column <= kScreenColumns; ++column)
      text += char('A' + (column + row) % 26);
    console.gotoXY(1, row);
    console.write(row < kScreenRows
                      ? text
                      : text.substr(0, kScreenColumns - 1));  // the last cell would scroll
  }
  console.gotoXY(kScreenColumns, kScreenRows);
}

TEST_F(TerminalRendererTest, ASmallTerminalGetsNothingBeyondItsLastColumnAndRow) {
  renderer.resize(60, 20);
  console.gotoXY(55, 1);
  console.write("ABCDEFGHIJ");
  console.gotoXY(1, 21);
  console.write("hidden");
  console.gotoXY(58, 20);
  console.write("xyz");
  EXPECT_EQ(render(), R"(\e[0m\e[H\e[2J\e[1;55HABCDEF\e[20;58Hxy)")
      << "the bottom right cell stays untouched and the cursor waits in it, at the edge";
  console.gotoXY(61, 2);
  EXPECT_EQ(render(), R"(\e[2;60H)");
  console.gotoXY(5, 25);
  EXPECT_EQ(render(), R"(\e[20;5H)");
}

struct TerminalSize {
  int columns, rows;
};

TEST_F(TerminalRendererTest, EveryTerminalShowsTheScreensTopLeftWithoutWrappingOrScrolling) {
  drawFullScreen(console);
  for (TerminalSize size :
       {TerminalSize{60, 20}, {80, 24}, {79, 25}, {1, 1}, {40, 30}, {80, 25}, {132, 50}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    const int columns = std::min(size.columns, kScreenColumns),
              rows = std::min(size.rows, kScreenRows);
    const bool fullSize = size.columns >= kScreenColumns && size.rows >= kScreenRows;
    renderer.resize(size.columns, size.rows);
    std::string out;
    renderer.render(console.screen(), out);
    ASSERT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "a new size is drawn anew";
    testing::TerminalScreen terminal(size.columns, size.rows, {.bottomRightAllowed = fullSize});
    terminal.apply(out);
    EXPECT_EQ(terminal.problems(), std::vector<std::string>{});
    for (int row = 1; row <= rows; ++row) {
      std::string expected = screenRow(console.screen(), row, columns);
      if (!fullSize && row == size.rows && columns == size.columns) expected.back() = ' ';
      EXPECT_EQ(terminal.row(row).substr(0, expected.size()), expected) << "row " << row;
    }
  }
}

TEST_F(TerminalRendererTest, AResizeDrawsEverythingAnewAtTheNewSize) {
  console.write("Hi");
  console.gotoXY(70, 1);
  console.write("far");
  render();
  renderer.resize(60, 20);
  EXPECT_EQ(render(), R"(\e[0m\e[H\e[2JHi\e[1;60H)")
      << "the terminal's picture was lost: all of it again";
  EXPECT_EQ(render(), "");
  renderer.resize(80, 25);
  EXPECT_EQ(render(), R"(\e[0m\e[H\e[2JHi\e[1;70Hfar)");
}

// Default, 80 x 25 and larger: the same bytes for the same screens, the signal's too.
TEST(TerminalRendererSize, AFullSizeTerminalGetsWhatItAlwaysGot) {
  testing::RecordingConsoleDevice device;
  Console console{device};
  TerminalRenderer unsized{console.normalAttribute()}, exact{console.normalAttribute()},
      larger{console.normalAttribute()};
  exact.resize(80, 25);
  larger.resize(132, 50);
  auto expectSameOutput = [&] {
    std::string a, b, c;
    unsized.render(console.screen(), a);
    exact.render(console.screen(), b);
    larger.render(console.screen(), c);
    EXPECT_EQ(b, a);
    EXPECT_EQ(c, a);
    EXPECT_EQ(exact.signalExitSequence(), unsized.signalExitSequence());
    EXPECT_EQ(larger.signalExitSequence(), unsized.signalExitSequence());
    EXPECT_EQ(larger.exitSequence(), unsized.exitSequence());
  };
  drawFullScreen(console);
  expectSameOutput();
  console.textBackground(0);
  console.window(1, 25, 80, 25);
  console.clearScreen();
  console.write(std::string(80, 'x'));  // the last cell, and the row scrolls
  expectSameOutput();
}

TEST_F(TerminalRendererTest, ASignalInASmallTerminalLeavesTheCursorOnItsLastRow) {
  renderer.resize(60, 20);
  drawFullScreen(console);
  render();
  EXPECT_EQ(readable(renderer.signalExitSequence()), R"(\e[0m\e[20;1H\n\e[?25h)");
  console.normVideo();
  console.clearScreen();
  console.write("menu");
  render();
  EXPECT_EQ(readable(renderer.signalExitSequence()), R"(\e[0m\e[2;1H\e[?25h)");
}

}  // namespace
}  // namespace talvo
