/*
 * Checks the exact bytes that turn a console screen into terminal output. The tests draw on a
 * Console and call render(), which sends just what differs from the screen rendered before, so an
 * earlier render() in a test sets the state that the next one is compared with. The exit sequences
 * depend in the same way on what was last rendered.
 */
#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "tests/support/recording_console_device.h"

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

class TerminalRendererTest : public ::testing::Test {
 protected:
  std::string render() {
    std::string out;
    renderer.render(console.screen(), out);
    return readable(out);
  }

  // The console needs the device and the renderer takes its default colours from the console, so
  // they are declared in this order.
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
  // The sequence gives the row before the column, the other way round from gotoXY(4, 1). No cursor
  // move follows the "L", because writing it already leaves the terminal's cursor in the right
  // place.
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

// The console counts blue as 1 and red as 4, ECMA-48 the reverse. Thus 14 is 8 + 6, bright yellow,
// sent as 93, and 140 is 128 + 12, blinking bright red, sent as 5 and 91. Text colour 7 is the
// default and gets no code of its own.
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
  // Sent raw, 0x1B would start an escape sequence; it must go out as the arrow glyph instead.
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

// After writeLine the cursor is already at the start of a row and needs no line break; after the
// "x" it is not, so CR LF comes first.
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
  // Clearing colours rows 1 to 4, so row 4 counts as in use although the text stands on row 2, and
  // the cursor goes to row 5. Below row 25 there is no row, so a line feed scrolls the screen
  // instead.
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

}  // namespace
}  // namespace talvo
