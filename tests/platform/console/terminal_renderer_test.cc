#include "platform/console/terminal_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/terminal/cp437.h"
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
  // The first render, which draws every cell, taken out of the way of a test of changes.
  void drawBlankScreen() {
    std::string out;
    renderer.render(VirtualScreen(), out);
  }

  testing::RecordingConsoleDevice device;
  Console console{device};
  TerminalRenderer renderer;
};

// Every cell goes out in the PC's colours, the blank ones too: on a light terminal the
// terminal's own background would show through them.
TEST_F(TerminalRendererTest, FirstRenderClearsTheTerminalAndDrawsEveryCellInThePCsColours) {
  console.write("Hi");
  std::string out;
  renderer.render(console.screen(), out);
  const std::string blanks(78, ' ');
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J\x1b[0;37;40mHi" + blanks + "\x1b[2;1H    ", 0), 0u)
      << readable(out.substr(0, 40));
  testing::TerminalScreen terminal(80, 25);
  terminal.apply(out);
  EXPECT_EQ(terminal.problems(), std::vector<std::string>{});
  EXPECT_EQ(terminal.row(1), "Hi" + blanks);
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 80 * 25 - 2);
  EXPECT_EQ(out.find("\x1b[0m", 1), std::string::npos) << "never the terminal's own colours";
  EXPECT_TRUE(out.ends_with("\x1b[1;3H")) << "the cursor where the screen has it";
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

TEST_F(TerminalRendererTest, ColoursMapToEcma48AlwaysWithBothColours) {
  drawBlankScreen();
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
  console.textColor(0);
  console.textBackground(7);
  console.write("k");
  console.normVideo();
  console.write("n");
  EXPECT_EQ(render(),
            R"(\e[0;93;40mY\e[0;91;44;5mR\e[0;31;42mr\e[0;37;43mg\e[0;30;47mk\e[0;37;40mn)");
}

struct AttributeCase {
  Attribute attribute;
  const char* colour;      // as a colour adapter shows it
  const char* monochrome;  // as a monochrome adapter shows it
};

// Colour 0 is black, never the terminal's default; a monochrome adapter knows normal,
// bright, reverse (black on light grey), underline (blue) and blink, and shows black on
// black as nothing.
TEST(TerminalAttributes, EachStyleShowsTheAttributeAsItsAdapterDoes) {
  const AttributeCase cases[] = {
      {{.foreground = 7, .background = 0}, R"(\e[0;37;40m)", R"(\e[0m)"},
      {{.foreground = 15, .background = 0}, R"(\e[0;97;40m)", R"(\e[0;1m)"},
      {{.foreground = 0, .background = 7}, R"(\e[0;30;47m)", R"(\e[0;7m)"},
      {{.foreground = 1, .background = 0}, R"(\e[0;34;40m)", R"(\e[0;4m)"},
      {{.foreground = 9, .background = 0}, R"(\e[0;94;40m)", R"(\e[0;1;4m)"},
      {{.foreground = 12, .blink = true, .background = 0}, R"(\e[0;91;40;5m)", R"(\e[0;1;5m)"},
      {{.foreground = 0, .background = 0}, R"(\e[0;30;40m)", R"(\e[0m)"},
      {{.foreground = 14, .background = 1}, R"(\e[0;93;44m)", R"(\e[0;1m)"},
      {{.foreground = 0, .background = 2}, R"(\e[0;30;42m)", R"(\e[0m)"},
      {{.foreground = 8, .blink = true, .background = 7}, R"(\e[0;90;47;5m)", R"(\e[0;1;5;7m)"},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(readable(attributeSequence(c.attribute, TerminalStyle::kColour)), c.colour);
    EXPECT_EQ(readable(attributeSequence(c.attribute, TerminalStyle::kMonochrome)), c.monochrome);
  }
}

TEST(TerminalAttributes, AMonochromeScreenHasNoColoursAndHidesBlackOnBlack) {
  testing::RecordingConsoleDevice device;
  Console console{device};
  console.textBackground(2);
  console.write("frame");
  console.textBackground(0);
  console.textColor(0);
  console.write("unseen");
  console.textColor(15);
  console.write("TITLE");
  TerminalRenderer renderer(TerminalStyle::kMonochrome);
  std::string out;
  renderer.render(console.screen(), out);
  EXPECT_EQ(out.find("unseen"), std::string::npos);
  EXPECT_NE(out.find("frame      \x1b[0;1mTITLE"), std::string::npos) << readable(out);
  std::regex colour("\x1b\\[[0-9;]*(3|4|9|10)[0-7][;m]");
  EXPECT_FALSE(std::regex_search(out, colour)) << readable(out);
}

TEST_F(TerminalRendererTest, GlyphsGoOutAsUtf8AndControlGlyphsNeverAsControlBytes) {
  drawBlankScreen();
  console.write(std::string("\xC9\xCD\x01\x1B\x7F", 5));
  EXPECT_EQ(render(), R"(╔═☺←⌂)");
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

// At exit, at a signal and at Ctrl-Z the prompt that follows starts on the row below the last
// row holding text or colours, and everything below is blank in the terminal's own colours.
TEST_F(TerminalRendererTest, ExitLeavesTheScreenAndThePromptBelowItsLastRowInUse) {
  EXPECT_EQ(renderer.exitSequence(), "") << "nothing drawn, nothing to restore";
  console.textColor(12);
  console.writeLine("TALVO NOW COMPLETE");
  render();
  EXPECT_EQ(readable(renderer.exitSequence()), R"(\e[0m\e[2;1H\e[J\e[?25h)");
  console.window(10, 1, 70, 4);
  console.textBackground(2);
  console.clearScreen();
  console.window(12, 2, 68, 3);
  console.write("menu");
  render();
  EXPECT_EQ(readable(renderer.exitSequence()), R"(\e[0m\e[5;1H\e[J\e[?25h)");
  console.window(1, 25, 80, 25);
  console.write("x");
  render();
  EXPECT_EQ(readable(renderer.exitSequence()), R"(\e[0m\e[25;1H\n\e[J\e[?25h)")
      << "the last row in use is the terminal's last: it scrolls one row";
}

// talvo-install's abort: two lines written at the bottom, the screen scrolling under them.
// On 25 rows they end on row 24; on the usual 24-row terminal that is its last row, so the
// terminal scrolls once more and the prompt stands below them.
TEST(TerminalRendererExit, ThePromptStandsBelowTheAbortLinesOn24And25Rows) {
  for (int rows : {25, 24}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    testing::RecordingConsoleDevice device;
    Console console{device};
    console.window(10, 1, 70, 24);
    console.textBackground(2);
    console.clearScreen();
    console.window(1, 1, 80, 25);
    console.textBackground(0);
    console.gotoXY(1, 25);
    console.writeLine("YOU HAVE ABORTED INSTALL PROGRAM");
    console.writeLine("NO CHANGES WERE MADE............");
    TerminalRenderer renderer;
    renderer.resize(80, rows);
    std::string out;
    renderer.render(console.screen(), out);
    EXPECT_EQ(readable(renderer.exitSequence()),
              rows == 25 ? R"(\e[0m\e[25;1H\e[J\e[?25h)" : R"(\e[0m\e[24;1H\n\e[J\e[?25h)");
    EXPECT_EQ(renderer.finalSequence(), renderer.exitSequence()) << "nothing beyond the edge";
  }
}

// On a terminal shorter than the screen the rows below its edge are never drawn while the
// program runs; the normal end writes those that hold text below its last row, scrolling it,
// so the abort lines are read above the prompt. A signal's restore stays the short one.
TEST(TerminalRendererExit, AShortTerminalsEndWritesTheRowsBelowItsEdge) {
  testing::RecordingConsoleDevice device;
  Console console{device};
  console.gotoXY(1, 25);
  console.writeLine("YOU HAVE ABORTED INSTALL PROGRAM");
  console.writeLine("NO CHANGES WERE MADE............");
  TerminalRenderer renderer;
  renderer.resize(60, 20);
  std::string out;
  renderer.render(console.screen(), out);
  EXPECT_EQ(out.find("ABORTED"), std::string::npos) << "nothing sent beyond the edge";
  EXPECT_EQ(readable(renderer.exitSequence()), R"(\e[0m\e[1;1H\e[J\e[?25h)");
  // Rows 21 to 24, each up to the column before the narrower terminal's last.
  const std::string blank(59, ' '), newLine = R"(\r\n)";
  EXPECT_EQ(readable(renderer.finalSequence()),
            R"(\e[0m\e[20;1H)" + newLine + R"(\e[0;37;40m)" + blank + newLine + blank + newLine +
                "YOU HAVE ABORTED INSTALL PROGRAM" + blank.substr(32) + newLine +
                "NO CHANGES WERE MADE............" + blank.substr(32) + R"(\e[0m\r\n\e[J\e[?25h)");
}

// While the screen is clipped the cursor shows only where it really is: hidden while its
// cell lies beyond the terminal, shown again where it comes back.
TEST_F(TerminalRendererTest, AClippedCursorIsHiddenBeyondTheEdgeAndShownWhereItIs) {
  renderer.resize(60, 20);
  drawBlankScreen();
  console.gotoXY(10, 5);
  EXPECT_EQ(render(), R"(\e[5;10H)");
  console.gotoXY(61, 2);
  EXPECT_EQ(render(), R"(\e[?25l)") << "no false spot at the edge";
  console.gotoXY(5, 25);
  EXPECT_EQ(render(), "");
  console.gotoXY(5, 20);
  EXPECT_EQ(render(), R"(\e[20;5H\e[?25h)");
  console.gotoXY(70, 1);
  render();
  EXPECT_TRUE(renderer.exitSequence().ends_with("\x1b[?25h")) << "the cursor back at exit";
  renderer.resize(80, 25);
  EXPECT_TRUE(render().ends_with(R"(\e[1;70H\e[?25h)"))
      << "hidden at the edge until now, the cursor inside is shown again";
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
  drawBlankScreen();
  console.gotoXY(55, 1);
  console.write("ABCDEFGHIJ");
  console.gotoXY(1, 21);
  console.write("hidden");
  console.gotoXY(58, 20);
  console.write("xyz");
  EXPECT_EQ(render(), R"(\e[1;55HABCDEF\e[20;58Hxy\e[?25l)")
      << "the bottom right cell stays untouched, the cursor beyond the edge hidden";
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
  std::string out;
  renderer.render(console.screen(), out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J\x1b[0;37;40mHi    ", 0), 0u)
      << "the terminal's picture was lost: all of it again";
  EXPECT_EQ(out.find("far"), std::string::npos);
  EXPECT_EQ(render(), "");
  renderer.resize(80, 25);
  EXPECT_NE(render().find("Hi" + std::string(67, ' ') + "far"), std::string::npos)
      << "far is on the terminal again";
}

// The cursor hidden while its cell lay beyond a smaller terminal is shown again once the
// terminal is large enough: a resize alone does not show it.
TEST_F(TerminalRendererTest, TheCursorHiddenBeyondTheEdgeIsShownWhenTheTerminalGrows) {
  console.gotoXY(40, 18);
  render();
  renderer.resize(30, 10);
  EXPECT_TRUE(render().ends_with(R"(\e[?25l)")) << "hidden beyond the edge";
  EXPECT_EQ(render(), "") << "said once";
  renderer.resize(80, 25);
  EXPECT_TRUE(render().ends_with(R"(\e[18;40H\e[?25h)"));
  renderer.resize(90, 30);  // larger still: shown it stays, said again after the resize
  EXPECT_TRUE(render().ends_with(R"(\e[?25h)"));
  EXPECT_EQ(render(), "");
}

// Default, 80 x 25 and larger: the same bytes for the same screens, the exit's too.
TEST(TerminalRendererSize, AFullSizeTerminalGetsWhatItAlwaysGot) {
  testing::RecordingConsoleDevice device;
  Console console{device};
  TerminalRenderer unsized, exact, larger;
  exact.resize(80, 25);
  larger.resize(132, 50);
  auto expectSameOutput = [&] {
    std::string a, b, c;
    unsized.render(console.screen(), a);
    exact.render(console.screen(), b);
    larger.render(console.screen(), c);
    EXPECT_EQ(b, a);
    EXPECT_EQ(c, a);
    EXPECT_EQ(exact.exitSequence(), unsized.exitSequence());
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

TEST_F(TerminalRendererTest, ExitInASmallTerminalScrollsFromItsLastRow) {
  renderer.resize(60, 20);
  drawFullScreen(console);
  render();
  EXPECT_EQ(readable(renderer.exitSequence()), R"(\e[0m\e[20;1H\n\e[J\e[?25h)");
  console.normVideo();
  console.clearScreen();
  console.write("menu");
  render();
  EXPECT_EQ(readable(renderer.exitSequence()), R"(\e[0m\e[2;1H\e[J\e[?25h)");
}

}  // namespace
}  // namespace talvo
