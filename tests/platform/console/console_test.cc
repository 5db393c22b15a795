/*
 * Checks the text console and the screen model under it with a device that records what it is
 * given instead of driving a terminal. The ConsoleTest cases write through a Console and then look
 * at cells, cursor and attribute in its screen, or at the device's bells, delays, presents and
 * transcript; key input is queued on the device before it is read. The VirtualScreenWrite and
 * ConsoleWriteLine cases run the same steps twice, once by whole writes and once byte by byte, and
 * demand equal screens, so a shortcut in writing cannot change the result. The last cases fix
 * which repeated writes reach the transcript.
 */
#include "platform/console/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/console/recording_console_device.h"

namespace talvo {
namespace {

using testing::RecordingConsoleDevice;

// Gives each test a fresh 80 by 25 screen with the cursor at its top left corner. The helpers
// count columns and rows from 1 on the whole screen, not in the current window, so a test can also
// look outside the window.
class ConsoleTest : public ::testing::Test {
 protected:
  // The glyphs of a whole-screen row from column first to column last.
  std::string text(int row, int first = 1, int last = kScreenColumns) const {
    // The columns count from 1 and both ends are included: text(3, 11, 20) starts at offset 10 and
    // takes 20 - 11 + 1 = 10 glyphs.
    return std::string(console.screen().rowText(row).substr(first - 1, last - first + 1));
  }
  // Column first, then row, in whole-screen numbers: in a window whose left column is 11, the
  // start of a line reads as 11, not 1.
  std::pair<int, int> cursor() const {
    return {console.screen().cursorColumn(), console.screen().cursorRow()};
  }
  // The column comes first here, while text() takes the row first.
  const Cell& cell(int column, int row) const { return console.screen().cell(column, row); }

  // Declared before the console, which is built on it: members are constructed in this order and
  // destroyed in reverse, so the device outlives the console.
  RecordingConsoleDevice device;
  Console console{device};
};

TEST_F(ConsoleTest, WritingIntoTheWindowsLastColumnWrapsAtOnce) {
  console.window(11, 3, 20, 6);  // 10 columns
  // The tenth digit lands in column 20, the window's last, and the cursor moves on to column 11 of
  // row 4 at once, without waiting for another glyph.
  console.write("0123456789");
  EXPECT_EQ(text(3, 11, 20), "0123456789");
  EXPECT_EQ(cursor(), std::make_pair(11, 4));
  console.write("AB");
  // The blank in column 13 shows that the wrapped text goes on with A and B alone.
  EXPECT_EQ(text(4, 11, 13), "AB ");
  EXPECT_EQ(text(3, 21, 22), "  ") << "nothing spills past the window";
}

// The window is 4 columns by 3 rows. r1, r2 and r3 fill rows 2 to 4, and the line end after r3
// pushes r1 out, so r2 stands on row 2, r3 on row 3 and row 4 is new. Rows 1 and 25 hold text
// beforehand to show that a scroll stays inside the window.
TEST_F(ConsoleTest, ScrollingMovesOnlyTheWindow) {
  console.write(std::string(kScreenColumns, 'x'));  // the whole first row, outside the window
  console.gotoXY(1, 25);
  console.write("bottom");
  // Setting a window also moves the cursor to its top left corner, which is why r1 starts at
  // column 5 of row 2 with no gotoXY.
  console.window(5, 2, 8, 4);
  console.textBackground(2);
  console.writeLine("r1");
  console.writeLine("r2");
  console.writeLine("r3");  // the line end on the bottom row scrolls
  EXPECT_EQ(text(2, 5, 8), "r2  ");
  EXPECT_EQ(text(3, 5, 8), "r3  ");
  EXPECT_EQ(text(4, 5, 8), "    ");
  EXPECT_EQ(cell(5, 4).attribute.background, 2) << "the new row takes the current background";
  EXPECT_EQ(cell(5, 2).attribute.background, 2) << "the moved rows keep their cells";
  EXPECT_EQ(text(1), std::string(kScreenColumns, 'x'));
  EXPECT_EQ(text(25, 1, 6), "bottom");
  EXPECT_EQ(cursor(), std::make_pair(5, 4));
}

TEST_F(ConsoleTest, WrapOnTheBottomRowScrolls) {
  console.window(1, 1, 4, 2);
  // "abcd" fills row 1 and wraps; "efgh" fills row 2, and the wrap after its h has no row below to
  // go to, so the window scrolls. That leaves "efgh" on row 1 and the cursor at the start of an
  // empty row 2.
  console.write("abcdefgh");
  EXPECT_EQ(text(1, 1, 4), "efgh");
  EXPECT_EQ(text(2, 1, 4), "    ");
  EXPECT_EQ(cursor(), std::make_pair(1, 2));
}

TEST_F(ConsoleTest, ControlBytesMoveTheCursorOrSoundTheBell) {
  // The literal is split because a hex escape takes every hex digit that follows it: unsplit, \x0A
  // and the d would be read as one number. The d lands in column 4, just after where c ended.
  console.write(
      "abc\x0A"
      "d");  // line feed: one row down, same column
  EXPECT_EQ(text(1, 1, 5), "abc  ");
  EXPECT_EQ(text(2, 1, 5), "   d ");
  // The e goes to column 1 and leaves the cursor in column 2. The first backspace returns to
  // column 1, the second has no effect there, and f replaces e.
  console.write(
      "\x0D"
      "e\x08\x08"
      "f");  // CR to column 1; backspace stops at the edge
  EXPECT_EQ(text(2, 1, 5), "f  d ");
  // The length is given because a string built from a plain literal would end at the NUL. g, the
  // blank and h take columns 2 to 4, so h replaces the d.
  console.write(std::string("g\0h", 3));
  EXPECT_EQ(text(2, 1, 5), "fg h ") << "NUL is a blank";
  // The cursor stands in column 5. The bell leaves it there, so bytes 0x01 and 0x7F, which are
  // drawn as glyphs, take columns 5 and 6.
  console.write("\x07\x01\x7F");
  EXPECT_EQ(device.bells(), 1);
  EXPECT_EQ(cell(5, 2).glyph, 0x01) << "the bell takes no column";
  EXPECT_EQ(cell(6, 2).glyph, 0x7F);
}

TEST_F(ConsoleTest, LineFeedOnTheBottomRowScrollsTheWindow) {
  console.window(1, 1, 4, 2);
  // The first line feed goes to row 2, column 3; the second is already on the bottom row and
  // scrolls. The column is kept both times, so c appears in column 3.
  console.write(
      "ab\x0A\x0A"
      "c");
  EXPECT_EQ(text(1, 1, 4), "    ");
  EXPECT_EQ(text(2, 1, 4), "  c ");
}

TEST_F(ConsoleTest, ClearFillsTheWindowWithTheBackgroundAndHomesTheCursor) {
  console.write("keep");
  console.window(3, 2, 6, 3);
  console.write("gone");
  console.textColor(14);
  console.textBackground(4);
  console.clearScreen();
  EXPECT_EQ(text(2, 1, 8), "        ");
  EXPECT_EQ(text(1, 1, 4), "keep");
  // The area checked reaches past the window on all four sides, two columns left and right and one
  // row above and below, so a fill that is one cell too wide or too high is caught.
  for (int row = 1; row <= 4; ++row) {
    for (int column = 1; column <= 8; ++column) {
      bool inside = column >= 3 && column <= 6 && row >= 2 && row <= 3;
      EXPECT_EQ(cell(column, row).attribute.background, inside ? 4 : 0) << column << "," << row;
    }
  }
  EXPECT_EQ(cursor(), std::make_pair(3, 2));
}

// The low four bits give the foreground and a number above 15 blinks: 140 is 128 + 12, so light
// colour 12 blinking, and 16 gives colour 0 blinking.
TEST_F(ConsoleTest, TextColourNumbersGiveForegroundAndBlink) {
  struct Case {
    int colour, foreground;
    bool blink;
  };
  for (Case c : {Case{132, 4, true}, Case{140, 12, true}, Case{143, 15, true}, Case{7, 7, false},
                 Case{15, 15, false}, Case{16, 0, true}, Case{9, 9, false}}) {
    // A background other than 0 is set first, so that a textColor that reset it would be noticed
    // in the comparison below.
    console.textBackground(3);
    console.textColor(c.colour);
    EXPECT_EQ(console.screen().attribute(),
              (Attribute{static_cast<std::uint8_t>(c.foreground), c.blink, 3}))
        << c.colour;
  }
  // 10 mod 8 is 2.
  console.textBackground(10);
  EXPECT_EQ(console.screen().attribute().background, 2) << "background is taken mod 8";
}

TEST_F(ConsoleTest, NormVideoReturnsToTheStartupAttribute) {
  // A second device with its own startup attribute, since the fixture's console has already been
  // built on the other one.
  RecordingConsoleDevice yellowOnBlue(Attribute{14, false, 1});
  Console started(yellowOnBlue);
  // The far corner is looked at because nothing has been written there: its colour can come from
  // the initial fill alone.
  EXPECT_EQ(started.screen().cell(80, 25), (Cell{' ', Attribute{14, false, 1}}))
      << "the screen starts blank in it";
  EXPECT_EQ(started.screen().attribute(), (Attribute{14, false, 1}));
  started.textColor(140);
  started.textBackground(2);
  started.normVideo();
  EXPECT_EQ(started.screen().attribute(), (Attribute{14, false, 1}));
}

TEST_F(ConsoleTest, GotoXyIsRelativeToTheWindowAndIgnoresPositionsOutsideIt) {
  // The window is 10 columns by 5 rows. Position 3, 2 in it is column 10 + 3 - 1 = 12 and row 5 +
  // 2 - 1 = 6 of the screen.
  console.window(10, 5, 19, 9);
  console.gotoXY(3, 2);
  EXPECT_EQ(cursor(), std::make_pair(12, 6));
  // One column too far right, one row too low, and column 0. Each is dropped whole, not clamped to
  // the edge, so the cursor stays at 12, 6.
  console.gotoXY(11, 1);
  console.gotoXY(1, 6);
  console.gotoXY(0, 1);
  EXPECT_EQ(cursor(), std::make_pair(12, 6));
  console.gotoXY(10, 5);
  EXPECT_EQ(cursor(), std::make_pair(19, 9));
}

TEST_F(ConsoleTest, InvalidWindowsAreIgnored) {
  console.window(10, 5, 19, 9);
  // In turn: left edge 0, right edge 81, bottom edge 26, left past right, top past bottom. The
  // window set before must survive each of them.
  for (auto [l, t, r, b] :
       {std::array{0, 1, 10, 10}, std::array{1, 1, 81, 10}, std::array{1, 1, 10, 26},
        std::array{20, 1, 10, 10}, std::array{1, 10, 10, 5}}) {
    console.window(l, t, r, b);
    EXPECT_EQ(console.screen().window(), (TextWindow{10, 5, 19, 9}));
  }
  // The smallest window, a single cell in the last corner, is valid.
  console.window(80, 25, 80, 25);
  EXPECT_EQ(console.screen().window(), (TextWindow{80, 25, 80, 25}));
}

TEST_F(ConsoleTest, DelaysAndKeyReadsShowTheScreenFirst) {
  console.write("shown");
  console.delay(1500);
  // Stops the test here if nothing was presented, because the next line dereferences the result.
  ASSERT_TRUE(device.lastPresented());
  EXPECT_EQ(device.lastPresented()->rowText(1).substr(0, 5), "shown");
  EXPECT_EQ(device.delays(), std::vector<int>{1500});
  console.readKey();
  // One present came from the delay and one from the key read; the write by itself showed nothing.
  EXPECT_EQ(device.presents(), 2);
}

// The window is 4 columns wide, so after the prompt a and b end row 1 and c and d go to row 2.
// Bytes 0x08 and 0x7F both erase one glyph, here d and then c, and X takes the place of c.
TEST_F(ConsoleTest, ReadLineEchoesInTheWindowAndBackspaceErases) {
  console.window(5, 1, 8, 5);
  console.write("> ");
  device.queueKeys(
      "abcd\x08\x7F"
      "X\r");
  EXPECT_EQ(console.readLine(), "abX");
  EXPECT_EQ(text(1, 5, 8), "> ab");
  EXPECT_EQ(text(2, 5, 8), "X   ");
  EXPECT_EQ(cursor(), std::make_pair(5, 3)) << "Enter ends the line";
}

TEST_F(ConsoleTest, BackspaceAfterAWrapErasesOnTheRowAbove) {
  console.window(1, 1, 4, 3);
  console.write("ab");
  // c and d fill row 1 and the cursor wraps to row 2, so the first backspace must climb back to
  // column 4 of row 1. The second erases c. The third finds the typed line empty and must leave
  // the prompt "ab" alone.
  device.queueKeys("cd\x08\x08\x08\n");
  EXPECT_EQ(console.readLine(), "");
  EXPECT_EQ(text(1, 1, 4), "ab  ");
  EXPECT_EQ(cursor(), std::make_pair(1, 2));
  device.queueKeys(
      "\x08"
      "q\n");
  EXPECT_EQ(console.readLine(), "q") << "backspace on an empty line erases nothing";
  EXPECT_EQ(text(2, 1, 4), "q   ");
}

TEST_F(ConsoleTest, ReadLineEndsAtCrOrLfAndTakesCrLfAsOneEnter) {
  // Row by row: "one" ends at CR LF, "two" at LF, "three" at the first CR, and the second CR ends
  // an empty line. "four" and x share row 5, with the two control bytes between them dropped, and
  // no Enter follows.
  device.queueKeys("one\r\ntwo\nthree\r\rfour\x1b\x01x");
  EXPECT_EQ(console.readLine(), "one");
  EXPECT_EQ(console.readLine(), "two");
  EXPECT_EQ(console.readLine(), "three");
  EXPECT_EQ(console.readLine(), "");
  EXPECT_EQ(console.readLine(), std::nullopt) << "input ended before the line did";
  EXPECT_EQ(text(5, 1, 5), "fourx") << "control bytes are not echoed";
}

// Colours, cursor moves, windows, clears, delays and tones leave no trace in the transcript, and
// neither do CR, backspace or the bell. A typed answer is logged as accepted, not as keyed: 5, x,
// backspace, 0 becomes 50.
TEST_F(ConsoleTest, TranscriptHoldsWritesLineEndsAndAcceptedAnswers) {
  console.writeLine("WORKING............");
  console.textColor(12);
  console.gotoXY(10, 10);
  console.window(2, 2, 10, 10);
  console.clearScreen();
  console.write(
      "A\x0A"
      "B\x0D\x08\x07");
  // One byte from each group that needs translating to Unicode: NUL becomes a space, the low
  // control codes and 0x7F their code page 437 pictures, and the bytes from 0x80 up the upper half
  // of that page.
  console.write(std::string("\0\x01\x1f\x7f\x80\xcd\xff", 7));
  console.writeLine();
  console.delay(200);
  console.sound(440);
  console.noSound();
  device.queueKeys(
      "5x\x08"
      "0\r");
  console.readLine();
  EXPECT_EQ(device.transcript(), "WORKING............\nA\nB ☺▼⌂Ç═\u00a0\n50\n");
}

// A write puts a run of glyphs at a time: the screen it leaves must be the one that putting
// its bytes one by one leaves, wherever it starts and whatever the window and the text.
TEST(VirtualScreenWrite, LeavesTheScreenThatPuttingEachByteLeaves) {
  const std::string texts[] = {
      "WRITING RECORD......",
      std::string("tab\0nul and bell\a in it"),
      "CR\rover LF\nnext BS\b\bback",
      std::string(200, 'w'),  // wraps and scrolls
      "\xC9\xCD\xBB box",
  };
  // The whole screen, a large inner window, one of 11 columns by 2 rows at the bottom right
  // corner, and a single cell, where each glyph wraps and scrolls.
  const TextWindow windows[] = {{}, {12, 2, 68, 23}, {70, 24, 80, 25}, {5, 5, 5, 5}};
  for (const TextWindow& window : windows) {
    for (const std::string& text : texts) {
      // Starts at the left edge, a little inside, and in the last column, where the first glyph
      // already wraps.
      for (int column : {1, 3, window.right - window.left + 1}) {
        VirtualScreen byWrite, byPut;
        for (VirtualScreen* screen : {&byWrite, &byPut}) {
          screen->setWindow(window);
          screen->setAttribute(Attribute{14, true, 1});
          screen->moveCursor(column, 1);
        }
        const bool writeChanged = byWrite.write(text);
        bool putChanged = false;
        // put stands on the left of the ||, so it runs for each byte; the other way round, the
        // first change would stop the rest from being put. The cast keeps bytes such as 0xCD from
        // turning negative where char is signed.
        for (char c : text) putChanged = byPut.put(static_cast<std::uint8_t>(c)) || putChanged;
        // The two must also agree on whether anything changed, not just on the cells.
        EXPECT_EQ(writeChanged, putChanged) << text;
        for (int row = 1; row <= kScreenRows; ++row)
          for (int col = 1; col <= kScreenColumns; ++col)
            ASSERT_EQ(byWrite.cell(col, row), byPut.cell(col, row))
                << "cell " << col << "," << row << " text " << text << " column " << column;
        EXPECT_EQ(byWrite.cursorColumn(), byPut.cursorColumn()) << text;
        EXPECT_EQ(byWrite.cursorRow(), byPut.cursorRow()) << text;
      }
    }
  }
}

// The same text written at the same place again is skipped when nothing changed since: every
// change in between (a cell, the attribute, the window, a scroll, a clear) must still make
// the second write count.
TEST(VirtualScreenWrite, RepeatingAWriteAtItsPlaceLeavesTheScreenThatWritingAgainLeaves) {
  using Step = std::function<void(VirtualScreen&)>;
  // Twenty glyphs from column 10, so the line covers columns 10 to 29 of row 3, and the cell
  // changed at column 12 below lies within it.
  const std::string line = "WRITING RECORD......";
  const Step between[] = {
      [](VirtualScreen&) {},
      [](VirtualScreen& s) { s.moveCursor(12, 3), s.write("X"); },  // a cell of the line
      [](VirtualScreen& s) {
        s.setAttribute(Attribute{2, false, 4});
      },
      [](VirtualScreen& s) {
        // moveCursor counts from the window, so after this step position 10, 3 means column 14,
        // row 4 of the screen, and the second write belongs there.
        s.setWindow(TextWindow{5, 2, 60, 20});
      },
      [](VirtualScreen& s) { s.moveCursor(1, 25), s.newLine(); },  // scrolls the row up
      [](VirtualScreen& s) { s.clearWindow(); },
      [](VirtualScreen& s) { s.moveCursor(1, 3), s.put('Z'); },
      [](VirtualScreen& s) { s.moveCursor(11, 3), s.eraseBack(); },
  };
  for (std::size_t i = 0; i < std::size(between); ++i) {
    VirtualScreen byWrite, byPut;
    byWrite.setAttribute(Attribute{15, true, 0});
    byPut.setAttribute(Attribute{15, true, 0});
    // Turn 0 writes the line, turn 1 makes the change on both screens, and turn 2 writes again.
    // With the scroll, for instance, the first copy has moved to row 2, so a second write wrongly
    // skipped would leave row 3 blank.
    for (int turn = 0; turn < 3; ++turn) {
      if (turn == 1) {
        between[i](byWrite);
        between[i](byPut);
        continue;
      }
      byWrite.moveCursor(10, 3);
      const bool writeChanged = byWrite.write(line);
      byWrite.newLine();
      byPut.moveCursor(10, 3);  // the reference puts byte by byte, which is never skipped
      bool putChanged = false;
      for (char c : line) putChanged = byPut.put(static_cast<std::uint8_t>(c)) || putChanged;
      byPut.newLine();
      EXPECT_EQ(writeChanged, putChanged) << "step " << i << " turn " << turn;
    }
    for (int row = 1; row <= kScreenRows; ++row)
      for (int col = 1; col <= kScreenColumns; ++col)
        ASSERT_EQ(byWrite.cell(col, row), byPut.cell(col, row))
            << "step " << i << " cell " << col << "," << row;
    EXPECT_EQ(byWrite.cursorColumn(), byPut.cursorColumn()) << i;
    EXPECT_EQ(byWrite.cursorRow(), byPut.cursorRow()) << i;
  }
}

// A line written again where it was written, onto the screen it left, is skipped: every
// change in between, and a line that scrolled or wrapped, must still make it count. The
// reference puts byte by byte, which is never skipped.
TEST(ConsoleWriteLine, RepeatingALineAtItsPlaceLeavesTheScreenThatWritingItAgainLeaves) {
  // The same change in two forms, one for the console under test and one for the bare screen that
  // serves as reference. Both must have the same effect, or the comparison fails for a reason that
  // has nothing to do with skipping.
  struct Between {
    const char* name;
    std::function<void(Console&)> onConsole;
    std::function<void(VirtualScreen&)> onScreen;
  };
  const Between steps[] = {
      {"nothing", [](Console&) {}, [](VirtualScreen&) {}},
      {"a cell of the line", [](Console& c) { c.gotoXY(12, 3), c.write("X"); },
       [](VirtualScreen& s) { s.moveCursor(12, 3), s.write("X"); }},
      {"the colour", [](Console& c) { c.textColor(2); },
       [](VirtualScreen& s) {
         // textColor(2) sets the foreground, ends any blinking and keeps the background, so the
         // reference changes just those two fields.
         Attribute attribute = s.attribute();
         attribute.foreground = 2;
         attribute.blink = false;
         s.setAttribute(attribute);
       }},
      {"the window", [](Console& c) { c.window(5, 2, 60, 20); },
       [](VirtualScreen& s) {
         // This window is 56 columns by 19 rows, so the starts 71, 3 and 1, 25 below lie outside
         // it. The console ignores such a gotoXY, and the line then begins wherever the cursor
         // stands.
         s.setWindow(TextWindow{5, 2, 60, 20});
       }},
      {"a clear", [](Console& c) { c.clearScreen(); }, [](VirtualScreen& s) { s.clearWindow(); }},
      {"a scroll", [](Console& c) { c.gotoXY(1, 25), c.writeLine(); },
       [](VirtualScreen& s) { s.moveCursor(1, 25), s.newLine(); }},
  };
  struct Line {
    int column, row;
    std::string text;
  };
  // "TEN GLYPHS" covers columns 71 to 80 and wraps to row 4, so its line end then goes on to row
  // 5.
  const Line lines[] = {{10, 3, "WRITING RECORD......"},
                        {1, 25, "ON THE LAST ROW"},  // scrolls each time
                        {71, 3, "TEN GLYPHS"},       // reaches the last column and wraps
                        {10, 3, "BELL\a"}};
  for (const Line& line : lines) {
    for (const Between& step : steps) {
      RecordingConsoleDevice device;
      Console console(device);
      // Starts in the device's own attribute, as the console does; otherwise the untouched cells
      // would already differ.
      VirtualScreen reference(device.startupAttribute());
      // Turns 0 and 1 write the line twice with nothing in between, turn 2 makes the change, and
      // turn 3 writes once more. So both the plain repeat and the repeat after a change count
      // towards the screen compared below.
      for (int turn = 0; turn < 4; ++turn) {
        if (turn == 2) {
          step.onConsole(console);
          step.onScreen(reference);
          continue;
        }
        console.gotoXY(line.column, line.row);
        console.writeLine(line.text);
        reference.moveCursor(line.column, line.row);
        for (char c : line.text) reference.put(static_cast<std::uint8_t>(c));
        reference.newLine();
      }
      const std::string where = line.text + " after " + step.name;
      for (int row = 1; row <= kScreenRows; ++row)
        for (int col = 1; col <= kScreenColumns; ++col)
          ASSERT_EQ(console.screen().cell(col, row), reference.cell(col, row))
              << where << " cell " << col << "," << row;
      // A skipped line must still move the cursor as a written one does, line end included.
      EXPECT_EQ(console.screen().cursorColumn(), reference.cursorColumn()) << where;
      EXPECT_EQ(console.screen().cursorRow(), reference.cursorRow()) << where;
      EXPECT_EQ(console.screen().attribute(), reference.attribute()) << where;
    }
  }
}

// A write that leaves the screen as it was, the same text at the same place, is shown but
// not logged again; everything else is logged as it always was.
struct RewriteCase {
  // Also serves as the test's name in the suite, so it must be unique and hold letters, digits and
  // underscores only.
  const char* name;
  std::function<void(Console&)> writes;
  std::string transcript;
};

// GoogleTest finds this by its argument's type and prints the name in place of the raw bytes of
// the struct.
void PrintTo(const RewriteCase& rewrite, std::ostream* out) { *out << rewrite.name; }

class TranscriptOfRewrites : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(TranscriptOfRewrites, SaysEachThingOnce) {
  RecordingConsoleDevice device;
  Console console(device);
  GetParam().writes(console);
  EXPECT_EQ(device.transcript(), GetParam().transcript);
}

// Moves to the place anew on each call, because the line end leaves the cursor on a later row;
// without that, a second call would not be a rewrite.
void atRowThree(Console& console, int column, std::string_view text) {
  console.gotoXY(column, 3);
  console.writeLine(text);
}

// Each case pairs a series of writes with the full transcript expected, so a line logged once too
// often fails just as a missing one does.
INSTANTIATE_TEST_SUITE_P(Writes, TranscriptOfRewrites,
                         ::testing::Values(RewriteCase{"SameLineSamePlace",
                                                       [](Console& c) {
                                                         // A thousand identical lines leave one in the
                                                         // transcript, and one line end.
                                                         for (int i = 0; i < 1000; ++i)
                                                           atRowThree(c, 10,
                                                                      "WRITING RECORD......");
                                                       },
                                                       "WRITING RECORD......\n"},
                                           RewriteCase{"SameTextSamePlaceWithoutLineEnd",
                                                       [](Console& c) {
                                                         for (int i = 0; i < 3; ++i) {
                                                           c.gotoXY(5, 5);
                                                           c.write("42");
                                                         }
                                                       },
                                                       "42"},
                                           RewriteCase{
                                               "SameLineElsewhere",
                                               [](Console& c) {
                                                 // Two columns further right the same text changes
                                                 // cells, so it is logged again.
                                                 atRowThree(c, 10, "WRITING RECORD......");
                                                 atRowThree(c, 12, "WRITING RECORD......");
                                               },
                                               "WRITING RECORD......\nWRITING RECORD......\n"},
                                           RewriteCase{"SameLineInAnotherColour",
                                                       [](Console& c) {
                                                         atRowThree(c, 10, "WORKING");
                                                         // The glyphs stay the same but the cells' attribute
                                                         // changes, and that is enough for a second entry.
                                                         c.textColor(14);
                                                         atRowThree(c, 10, "WORKING");
                                                       },
                                                       "WORKING\nWORKING\n"},
                                           RewriteCase{"AfterAClear",
                                                       [](Console& c) {
                                                         atRowThree(c, 10, "MENU");
                                                         c.clearScreen();
                                                         atRowThree(c, 10, "MENU");
                                                       },
                                                       "MENU\nMENU\n"},
                                           RewriteCase{"BlanksOverBlanks",
                                                       [](Console& c) {
                                                         // Lines of blanks are logged both times, although
                                                         // the second finds its cells already blank.
                                                         atRowThree(c, 1, "    ");
                                                         atRowThree(c, 1, "    ");
                                                       },
                                                       "    \n    \n"},
                                           RewriteCase{"EmptyLinesAndLineFeeds",
                                                       [](Console& c) {
                                                         // All four line ends are logged, including those
                                                         // given from the same place as an earlier one: with
                                                         // no glyphs there is no text that could count as
                                                         // repeated.
                                                         c.writeLine();
                                                         c.gotoXY(1, 1);
                                                         c.writeLine();
                                                         c.write("\n");
                                                         c.gotoXY(1, 1);
                                                         c.write("\n");
                                                       },
                                                       "\n\n\n\n"},
                                           RewriteCase{"ARewriteThatScrolls",
                                                       [](Console& c) {
                                                         // In a window of two rows each line end on row 2
                                                         // scrolls, so the first x has moved to row 1 and the
                                                         // second is written onto a blank row.
                                                         c.window(1, 1, 80, 2);
                                                         c.gotoXY(1, 2);
                                                         c.writeLine("");
                                                         c.gotoXY(1, 2);
                                                         c.writeLine("x");
                                                         c.gotoXY(1, 2);
                                                         c.writeLine("x");
                                                       },
                                                       "\nx\nx\n"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(TranscriptOfRewritesWithABell, StillRingsAndLogs) {
  RecordingConsoleDevice device;
  Console console(device);
  // The second pass changes no cell, yet it has to ring again, so the line counts as new and is
  // logged again too.
  for (int i = 0; i < 2; ++i) atRowThree(console, 1, "DONE\x07");
  EXPECT_EQ(device.bells(), 2);
  EXPECT_EQ(device.transcript(), "DONE\nDONE\n");
}

TEST(RecordingConsoleDevice, KeepsTimeAndTonesWithoutWaiting) {
  RecordingConsoleDevice device;
  Console console(device);
  console.delay(3000);
  console.sound(1000);
  console.delay(200);
  console.noSound();
  console.delay(5000);
  // The delays add up to 3000 + 200 + 5000 = 8200 milliseconds on the device's own count. A tone
  // is recorded by its frequency when it starts; noSound adds no entry.
  EXPECT_EQ(device.delays(), (std::vector<int>{3000, 200, 5000}));
  EXPECT_EQ(device.tones(), std::vector<int>{1000});
  EXPECT_EQ(device.elapsedMilliseconds(), 8200);
}

}  // namespace
}  // namespace talvo
