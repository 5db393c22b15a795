// talvo-install as a sysop meets it: the real program in a real terminal (tmux), keys typed
// one by one, the pane read back with its colours, and the configuration file it writes.
// Also the program with its input on a pipe, as a script would run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/files/scratch_directory.h"
#include "tests/support/run_program.h"
#include "tests/support/terminal/terminal_screen.h"
#include "tests/support/terminal/tmux_session.h"

namespace talvo {
namespace {

using testing::ScratchDirectory;
using testing::TerminalScreen;
using testing::TmuxSession;

// A DOS colour as the terminal numbers it: the two palettes order red, green and blue
// differently (DOS 1 is blue, the terminal's 1 is red).
int terminalColour(int dosColour) {
  static constexpr int kTerminal[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kTerminal[dosColour % 8] + (dosColour >= 8 ? 8 : 0);
}

// A pane row one character a cell, any glyph beyond ASCII shown as "?", so that a place in
// the text is a column.
std::string rowText(const TerminalScreen& pane, int row) {
  std::string text;
  for (int column = 1; column <= pane.columns(); ++column) {
    const std::string& glyph = pane.cell(column, row);
    text += glyph.size() == 1 ? glyph : "?";
  }
  return text;
}

// The colours (DOS numbers) of the cells of text on a pane row, which starts in column 12.
void expectRowColours(const TerminalScreen& pane, int row, const std::string& text,
                      int dosForeground, int dosBackground) {
  const int foreground = terminalColour(dosForeground);
  const int background = terminalColour(dosBackground);
  ASSERT_LE(row, pane.rows());
  std::size_t at = rowText(pane, row).find(text);
  ASSERT_NE(at, std::string::npos) << "row " << row << ": " << rowText(pane, row);
  EXPECT_EQ(at, 11u) << "the text starts in column 12";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;  // a blank's foreground shows nothing
    const testing::TerminalCell& cell = pane.cellAt(int(at + i + 1), row);
    EXPECT_EQ(cell.foreground, foreground) << "row " << row << " column " << at + i + 1;
    if (background == 0) {
      EXPECT_TRUE(cell.background == 0 || cell.background == -1)
          << "row " << row << " column " << at + i + 1;
    } else {
      EXPECT_EQ(cell.background, background) << "row " << row << " column " << at + i + 1;
    }
  }
}

TEST(SetupInATerminal, SysopSetsUpTheBoardFromScratch) {
  if (!TmuxSession::installed()) GTEST_SKIP() << "tmux is not installed";
  ScratchDirectory directory;
  TmuxSession terminal({.directory = directory.path(), .program = TALVO_INSTALL_BINARY});
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.waitForText("CHOOSE OPTION TO CHANGE")) << terminal.plainText();

  TerminalScreen pane = terminal.screen();
  expectRowColours(pane, 3, "               TALVO-250 SET-UP PROGRAM", 15, 0);
  expectRowColours(pane, 5, " 1:  FILE OR KILOBYTE RATIO       CURRENT SETTING| FILE", 14, 0);
  expectRowColours(pane, 8, " 4:  AUTO-DOWNGRADE MODE          CURRENT SETTING| FALSE", 10, 0);
  expectRowColours(pane, 18, "              CHOOSE OPTION TO CHANGE", 9, 0);
  ASSERT_GE(rowText(pane, 1).size(), 70u);
  EXPECT_EQ(pane.cellAt(10, 1).background, terminalColour(2)) << "the green frame's top row";
  EXPECT_EQ(pane.cellAt(11, 10).background, terminalColour(2)) << "the frame's second column";
  EXPECT_NE(pane.cellAt(12, 10).background, terminalColour(2))
      << "the inner window starts in column 12";

  // Special keys arrive as sequences (ESC [ A, ESC O P); each is one key that does nothing,
  // not an ESC followed by A, which would abort.
  terminal.pressKey("Up");
  terminal.pressKey("F1");
  terminal.typeText("1");
  ASSERT_TRUE(terminal.waitForText("CURRENT SETTING| BYTE")) << terminal.plainText();
  terminal.typeText("2");
  ASSERT_TRUE(terminal.waitForText("BEFORE RATIO WILL BE INVOKED |")) << terminal.plainText();
  terminal.typeText("5000");
  terminal.pressKey("BSpace");  // Backspace takes back the last digit typed
  ASSERT_TRUE(terminal.waitFor([&] {
    return terminal.plainText().find("INVOKED | 500\n") != std::string::npos;
  })) << terminal.plainText();
  terminal.pressKey("Enter");
  ASSERT_TRUE(terminal.waitForText("CURRENT SETTING| 500")) << terminal.plainText();
  terminal.typeText("9");
  ASSERT_TRUE(terminal.waitForText("CASE SENSITIVE!!! |")) << terminal.plainText();
  terminal.typeText("m");
  terminal.pressKey("Enter");
  ASSERT_TRUE(terminal.waitForText("ACCESS LEVEL TO SKIP         CURRENT SETTING| m"))
      << terminal.plainText();
  terminal.typeText("E");
  ASSERT_TRUE(terminal.waitForEnd()) << terminal.plainText();

  EXPECT_EQ(terminal.exitCode(), 0);
  EXPECT_EQ(directory.names(), std::vector<std::string>{"TALVO.cfg"});
  EXPECT_EQ(directory.readFile("TALVO.cfg"), std::string("B\xF4\x01\0\0\0\0\0\0z\0zzm", 14));
}

// The menu's rows as an 80 x 25 terminal shows them (trailing blanks aside), cut at a
// terminal's last column.
std::string menuRow(const std::string& fromColumn12, int columns) {
  std::string row = std::string(11, ' ') + fromColumn12;
  return row.substr(0, std::min<std::size_t>(row.size(), columns));
}

TEST(SetupInATerminal, ASmallTerminalShowsTheMenusTopLeftAndAResizeShowsItWhole) {
  if (!TmuxSession::installed()) GTEST_SKIP() << "tmux is not installed";
  ScratchDirectory directory;
  TmuxSession terminal(
      {.directory = directory.path(), .program = TALVO_INSTALL_BINARY, .columns = 60, .rows = 20});
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.waitForText("CHOOSE OPTION TO CHANGE")) << terminal.plainText();
  const std::string title = "               TALVO-250 SET-UP PROGRAM";
  const std::string first = " 1:  FILE OR KILOBYTE RATIO       CURRENT SETTING| FILE";
  const std::string fourth = " 4:  AUTO-DOWNGRADE MODE          CURRENT SETTING| FALSE";
  const std::string choose = "              CHOOSE OPTION TO CHANGE";

  std::vector<std::string> rows = terminal.plainRows();
  ASSERT_EQ(rows.size(), 20u) << terminal.plainText();
  EXPECT_EQ(rows[0], "") << "the green frame's top row: blanks";
  EXPECT_EQ(rows[2], menuRow(title, 60));
  EXPECT_EQ(rows[4], menuRow(first, 60)) << "cut at column 60";
  EXPECT_EQ(rows[5].substr(0, 14), "            2:") << "nothing of the row above wrapped onto it";
  EXPECT_EQ(rows[7], menuRow(fourth, 60));
  EXPECT_EQ(rows[17], menuRow(choose, 60));

  terminal.resize(80, 25);
  ASSERT_TRUE(terminal.waitForText("CURRENT SETTING| FILE")) << terminal.plainText();
  rows = terminal.plainRows();
  ASSERT_EQ(rows.size(), 25u) << terminal.plainText();
  EXPECT_EQ(rows[2], menuRow(title, 80));
  EXPECT_EQ(rows[4].substr(0, menuRow(first, 80).size()), menuRow(first, 80));
  EXPECT_EQ(rows[7].substr(0, menuRow(fourth, 80).size()), menuRow(fourth, 80));

  terminal.typeText("1");
  ASSERT_TRUE(terminal.waitForText("CURRENT SETTING| BYTE")) << terminal.plainText();
  terminal.typeText("E");
  ASSERT_TRUE(terminal.waitForEnd()) << terminal.plainText();
  EXPECT_EQ(terminal.exitCode(), 0);
  EXPECT_EQ(directory.readFile("TALVO.cfg"), std::string("B\0\0\0\0\0\0\0\0z\0zzz", 14));
}

TEST(SetupInATerminal, CtrlCEndsTheProgramAndLeavesTheFileAsItWas) {
  if (!TmuxSession::installed()) GTEST_SKIP() << "tmux is not installed";
  ScratchDirectory directory;
  const std::string original("F\x0A\0\0\0\0\0\0\0z\0zzz", 14);
  directory.writeFile("TALVO.cfg", original);
  TmuxSession terminal({.directory = directory.path(), .program = TALVO_INSTALL_BINARY});
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.waitForText("CURRENT SETTING| 10")) << terminal.plainText();
  terminal.typeText("1");
  ASSERT_TRUE(terminal.waitForText("CURRENT SETTING| BYTE")) << terminal.plainText();
  terminal.pressKey("C-c");
  ASSERT_TRUE(terminal.waitForEnd()) << terminal.plainText();
  EXPECT_NE(terminal.exitCode(), 0);
  EXPECT_EQ(directory.readFile("TALVO.cfg"), original);
}

TEST(SetupFromAScript, KeysOnStandardInputSaveAndAMissingEFailsVisibly) {
  ScratchDirectory directory;
  testing::ProgramRun saved =
      testing::runProgram(TALVO_INSTALL_BINARY, directory.path(), {.input = "12500\r\n9m\nE"});
  EXPECT_EQ(saved.exitCode, 0) << saved.output;
  EXPECT_EQ(directory.readFile("TALVO.cfg"), std::string("B\xF4\x01\0\0\0\0\0\0z\0zzm", 14));

  testing::ProgramRun forgot =
      testing::runProgram(TALVO_INSTALL_BINARY, directory.path(), {.input = "1"});
  EXPECT_EQ(forgot.exitCode, 1);
  EXPECT_NE(forgot.output.find("YOU HAVE ABORTED INSTALL PROGRAM"), std::string::npos)
      << forgot.output;
  EXPECT_NE(forgot.output.find("NO CHANGES WERE MADE............"), std::string::npos);
  EXPECT_EQ(directory.readFile("TALVO.cfg"), std::string("B\xF4\x01\0\0\0\0\0\0z\0zzm", 14));
}

}  // namespace
}  // namespace talvo
