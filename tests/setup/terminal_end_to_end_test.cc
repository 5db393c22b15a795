// talvo-install as a sysop meets it: the real program in a real terminal (tmux), keys typed
// one by one, the pane read back with its colours, and the configuration file it writes.
// Also the program with its input on a pipe, as a script would run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files/scratch_directory.h"
#include "tests/support/run_program.h"
#include "tests/support/skip.h"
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
    // Colour 0 is black, never the terminal's own background.
    EXPECT_EQ(cell.background, background) << "row " << row << " column " << at + i + 1;
  }
}

// The process running binary in directory (its working directory), or -1.
pid_t processIn(const std::string& directory, const std::string& binary) {
  namespace fs = std::filesystem;
  const fs::path program = fs::canonical(binary), where = fs::canonical(directory);
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code exeError, cwdError;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", exeError);
    const fs::path cwd = fs::read_symlink(entry.path() / "cwd", cwdError);
    if (!exeError && !cwdError && exe == program && cwd == where) return pid_t(std::stol(name));
  }
  return -1;
}

// Whether the process sleeps or is stopped with no signal waiting for it: it has taken every
// signal sent to it so far.
bool settled(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  bool waiting = false, pending = false;
  for (std::string line; std::getline(status, line);) {
    const std::string value = line.substr(line.find(':') + 1);
    if (line.rfind("State:", 0) == 0)
      waiting = value.find("S (sleeping)") != std::string::npos ||
                value.find("T (stopped)") != std::string::npos;
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
      pending = pending || value.find_first_not_of(" \t0") != std::string::npos;
  }
  return waiting && !pending;
}

TEST(SetupInATerminal, SysopSetsUpTheBoardFromScratch) {
  if (!TmuxSession::installed()) TALVO_SKIP() << "tmux is not installed";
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
  EXPECT_EQ(directory.names(), std::vector<std::string>{"TALVO.CFG"});
  EXPECT_EQ(directory.readFile("TALVO.CFG"), std::string("B\xF4\x01\0\0\0\0\0\0z\0zzm", 14));
}

// The menu's rows as an 80 x 25 terminal shows them (trailing blanks aside), cut at a
// terminal's last column.
std::string menuRow(const std::string& fromColumn12, int columns) {
  std::string row = std::string(11, ' ') + fromColumn12;
  return row.substr(0, std::min<std::size_t>(row.size(), columns));
}

TEST(SetupInATerminal, ASmallTerminalShowsTheMenusTopLeftAndAResizeShowsItWhole) {
  if (!TmuxSession::installed()) TALVO_SKIP() << "tmux is not installed";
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
  // The menu is drawn anew from the top: its fourth option's row is among the last drawn.
  ASSERT_TRUE(terminal.waitFor([&] {
    rows = terminal.plainRows();
    return rows.size() == 25u && rows[7].starts_with(menuRow(fourth, 80));
  })) << terminal.plainText();
  ASSERT_EQ(rows.size(), 25u) << terminal.plainText();
  EXPECT_EQ(rows[2], menuRow(title, 80));
  EXPECT_EQ(rows[4].substr(0, menuRow(first, 80).size()), menuRow(first, 80));
  EXPECT_EQ(rows[7].substr(0, menuRow(fourth, 80).size()), menuRow(fourth, 80));

  terminal.typeText("1");
  ASSERT_TRUE(terminal.waitForText("CURRENT SETTING| BYTE")) << terminal.plainText();
  terminal.typeText("E");
  ASSERT_TRUE(terminal.waitForEnd()) << terminal.plainText();
  EXPECT_EQ(terminal.exitCode(), 0);
  EXPECT_EQ(directory.readFile("TALVO.CFG"), std::string("B\0\0\0\0\0\0\0\0z\0zzz", 14));
}

// Shrunk below 80x25 the cursor's cell lies beyond the edge and the cursor is hidden; grown
// back, the cursor is shown again at the prompt, not only once the program ends.
TEST(SetupInATerminal, TheCursorComesBackWhenTheTerminalGrowsAgain) {
  if (!TmuxSession::installed()) TALVO_SKIP() << "tmux is not installed";
  ScratchDirectory directory;
  TmuxSession terminal({.directory = directory.path(), .program = TALVO_INSTALL_BINARY});
  ASSERT_TRUE(terminal.waitForText("CHOOSE OPTION TO CHANGE")) << terminal.plainText();
  ASSERT_TRUE(terminal.waitFor([&] { return terminal.cursorShown(); }));
  terminal.resize(30, 10);  // the prompt's cell, on row 18, beyond the edge
  ASSERT_TRUE(terminal.waitFor([&] { return !terminal.cursorShown(); }))
      << "hidden while beyond the edge";
  terminal.resize(80, 25);
  EXPECT_TRUE(
      terminal.waitFor([&] { return terminal.cursorShown(); }, std::chrono::milliseconds(3000)));
  terminal.typeText("A");
  ASSERT_TRUE(terminal.waitForEnd()) << terminal.plainText();
}

TEST(SetupInATerminal, CtrlCEndsTheProgramAndLeavesTheFileAsItWas) {
  if (!TmuxSession::installed()) TALVO_SKIP() << "tmux is not installed";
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

// On a light terminal the terminal's own background would show through every cell sent in
// the terminal's own colours: none is.
TEST(SetupInATerminal, EveryCellOfTheScreenIsInThePCsOwnColours) {
  if (!TmuxSession::installed()) TALVO_SKIP() << "tmux is not installed";
  ScratchDirectory directory;
  TmuxSession terminal({.directory = directory.path(), .program = TALVO_INSTALL_BINARY});
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.waitForText("CHOOSE OPTION TO CHANGE")) << terminal.plainText();
  TerminalScreen pane = terminal.screen();
  auto cellsInOwnColours = [&] {
    int ownColours = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const testing::TerminalCell& cell = pane.cellAt(column, row);
        ownColours += cell.foreground < 0 || cell.background < 0;
      }
    }
    return ownColours;
  };
  // The rows below the menu's text come last: tmux may show the screen before all of it.
  terminal.waitFor([&] {
    pane = terminal.screen();
    return cellsInOwnColours() == 0;
  });
  EXPECT_EQ(cellsInOwnColours(), 0);
  EXPECT_EQ(pane.cellAt(1, 25).background, 0) << "the blank rows below the frame are black";
  terminal.typeText("A");
  ASSERT_TRUE(terminal.waitForEnd());
}

// NO_COLOR, or a monochrome TERM: the menu as a monochrome adapter shows it, no colour at all.
TEST(SetupInATerminal, WithoutColoursTheMenuIsDrawnInMonochrome) {
  if (!TmuxSession::installed()) TALVO_SKIP() << "tmux is not installed";
  for (const auto& [name, value] : {std::pair{"NO_COLOR", "1"}, std::pair{"TERM", "xterm-mono"}}) {
    SCOPED_TRACE(name);
    ScratchDirectory directory;
    TmuxSession terminal({.directory = directory.path(),
                          .program = TALVO_INSTALL_BINARY,
                          .environment = {{name, value}}});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitForText("CHOOSE OPTION TO CHANGE")) << terminal.plainText();
    TerminalScreen pane = terminal.screen();
    EXPECT_NE(rowText(pane, 3).find("TALVO-250 SET-UP PROGRAM"), std::string::npos);
    int coloured = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const testing::TerminalCell& cell = pane.cellAt(column, row);
        coloured += cell.foreground >= 0;
        coloured += cell.background >= 0;
      }
    }
    EXPECT_EQ(coloured, 0) << terminal.colouredText();
    EXPECT_NE(terminal.colouredText().find("\x1b[1m"), std::string::npos) << "bright is bold";
    terminal.typeText("A");
    ASSERT_TRUE(terminal.waitForEnd());
  }
}

// An interactive shell in an 80 x 24 terminal, the usual default size, as a sysop has it.
class SetupInAShell : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::installed()) TALVO_SKIP() << "tmux is not installed";
    shell_.emplace(testing::TmuxSessionOptions{
        .directory = directory_.path(),
        .program = "/bin/bash",
        .parameters = {"--norc", "--noprofile", "-i"},
        .columns = 80,
        .rows = 24,
        .environment = {{"PS1", "sysop@gt:~# "}, {"HISTFILE", "/dev/null"}}});
    ASSERT_TRUE(shell_->started());
    ASSERT_TRUE(shell_->waitFor([&] { return promptRow() >= 0; })) << shell_->plainText();
  }
  void TearDown() override {
    if (!shell_) return;
    shell_->typeText("kill -9 %1 2>/dev/null; exit");
    shell_->pressKey("Enter");
    shell_->waitForEnd();
  }
  void run(const std::string& command) {
    shell_->typeText(command);
    shell_->pressKey("Enter");
  }
  void startInstall() {
    run(std::string("clear; ") + TALVO_INSTALL_BINARY);
    ASSERT_TRUE(shell_->waitForText("CHOOSE OPTION TO CHANGE")) << shell_->plainText();
  }
  // The row (from 0) of the last prompt waiting for a command, -1 while there is none.
  int promptRow() {
    std::vector<std::string> rows = shell_->plainRows();
    for (int row = int(rows.size()) - 1; row >= 0; --row) {
      if (rows[row] == "sysop@gt:~#") return row;
      if (!rows[row].empty()) return -1;
    }
    return -1;
  }
  bool rowHasColour(const TerminalScreen& pane, int row, int background) {
    for (int column = 1; column <= pane.columns(); ++column)
      if (pane.cellAt(column, row).background == background) return true;
    return false;
  }

  ScratchDirectory directory_;
  std::optional<TmuxSession> shell_;
};

TEST_F(SetupInAShell, After80x24AbortTheLinesStayReadableAboveThePrompt) {
  startInstall();
  shell_->typeText("A");
  ASSERT_TRUE(shell_->waitFor([&] { return promptRow() > 0; })) << shell_->plainText();
  std::vector<std::string> rows = shell_->plainRows();
  int prompt = promptRow();
  ASSERT_GE(prompt, 2);
  EXPECT_EQ(rows[prompt - 2], "YOU HAVE ABORTED INSTALL PROGRAM");
  EXPECT_EQ(rows[prompt - 1], "NO CHANGES WERE MADE............");
}

TEST_F(SetupInAShell, After80x24ExitThePromptStandsBelowTheFrame) {
  startInstall();
  shell_->typeText("E");
  ASSERT_TRUE(shell_->waitFor([&] { return promptRow() > 0; })) << shell_->plainText();
  int prompt = promptRow() + 1;  // counted from 1, as the pane's cells are
  TerminalScreen pane = shell_->screen();
  EXPECT_TRUE(rowHasColour(pane, prompt - 1, terminalColour(2))) << "the frame's bottom row";
  EXPECT_FALSE(rowHasColour(pane, prompt, terminalColour(2))) << "nothing of the frame";
  EXPECT_EQ(pane.cellAt(20, prompt).background, -1) << "the prompt's row in the shell's colours";
  EXPECT_EQ(directory_.names(), std::vector<std::string>{"TALVO.CFG"});
}

// A terminal shorter than the screen never shows its bottom rows while the program runs; at
// the end the rows below its edge that hold text follow, so the program's last lines (the
// abort lines, a file error) are read above the prompt, not lost below the edge.
TEST_F(SetupInAShell, OnA60x20TerminalTheLastLinesStandAboveThePrompt) {
  struct Case {
    const char* what;
    bool readOnlySettings;
    const char* key;
    std::vector<std::string> lastLines;
  };
  const Case cases[] = {
      {.what = "abort",
       .readOnlySettings = false,
       .key = "A",
       .lastLines = {"YOU HAVE ABORTED INSTALL PROGRAM", "NO CHANGES WERE MADE............"}},
      {.what = "a save that fails",
       .readOnlySettings = true,
       .key = "E",
       .lastLines = {"Runtime error 13 at creating TALVO.cfg."}},
  };
  shell_->resize(60, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    directory_.writeFile("TALVO.cfg", std::string(14, '\0'));
    if (c.readOnlySettings) directory_.makeReadOnly("TALVO.cfg");
    startInstall();
    shell_->typeText(c.key);
    ASSERT_TRUE(shell_->waitFor([&] { return promptRow() > 0; })) << shell_->plainText();
    std::vector<std::string> rows = shell_->plainRows();
    int prompt = promptRow();
    // A failed save's line is told again on standard error, below it, once the terminal
    // is given back (wrapped at 60 columns); the console's lines stand above that.
    int end = prompt;
    if (c.readOnlySettings) {
      while (end > 0 && rows[std::size_t(end)].rfind("talvo-install: ", 0) != 0) --end;
      std::string notice;
      for (int row = end; row < prompt; ++row) notice += rows[std::size_t(row)];
      EXPECT_NE(notice.find("TALVO.cfg in "), std::string::npos) << shell_->plainText();
      EXPECT_NE(notice.find(": it is read-only (chmod u+w"), std::string::npos)
          << shell_->plainText();
    }
    int lines = int(c.lastLines.size());
    ASSERT_GE(end, lines);
    for (int line = 0; line < lines; ++line)
      EXPECT_EQ(rows[std::size_t(end - lines + line)], c.lastLines[std::size_t(line)])
          << shell_->plainText();
  }
}

// Ctrl-Z gives the terminal back as at exit: what the shell prints is in the terminal's own
// colours, not on the program's background; fg brings the menu back whole.
TEST_F(SetupInAShell, CtrlZLeavesTheShellItsOwnColoursAndFgBringsTheMenuBack) {
  startInstall();
  shell_->pressKey("C-z");
  ASSERT_TRUE(shell_->waitForText("Stopped")) << shell_->plainText();
  run("echo PRINTED-BY-THE-SHELL");
  ASSERT_TRUE(shell_->waitFor([&] {
    std::vector<std::string> rows = shell_->plainRows();
    return std::find(rows.begin(), rows.end(), "PRINTED-BY-THE-SHELL") != rows.end() &&
           promptRow() > 0;
  })) << shell_->plainText();
  std::vector<std::string> rows = shell_->plainRows();
  int printed = int(std::find(rows.begin(), rows.end(), "PRINTED-BY-THE-SHELL") - rows.begin()) + 1;
  TerminalScreen pane = shell_->screen();
  for (int row = printed - 2; row <= printed + 1; ++row) {  // Stopped, the command, its line
    for (int column = 1; column <= 80; ++column) {
      const testing::TerminalCell& cell = pane.cellAt(column, row);
      EXPECT_EQ(cell.background, -1) << "row " << row << " column " << column;
      if (cell.glyph != " ") {
        EXPECT_EQ(cell.foreground, -1) << "row " << row << " column " << column;
      }
    }
  }

  run("fg");
  ASSERT_TRUE(shell_->waitFor([&] {
    std::string text = shell_->plainText();
    return text.find("PRINTED-BY-THE-SHELL") == std::string::npos &&
           text.find("TALVO-250 SET-UP PROGRAM") != std::string::npos &&
           text.find("CHOOSE OPTION TO CHANGE") != std::string::npos;
  })) << "drawn anew in full:\n"
      << shell_->plainText();
  shell_->typeText("1");
  ASSERT_TRUE(shell_->waitForText("CURRENT SETTING| BYTE")) << "keys one by one again";
  shell_->typeText("A");
  ASSERT_TRUE(shell_->waitFor([&] { return promptRow() > 0; })) << shell_->plainText();
  EXPECT_EQ(directory_.names(), std::vector<std::string>{});
}

// Sent to the background (Ctrl-Z, bg) the program leaves the terminal to the shell: nothing is
// drawn over the shell's lines until fg.
TEST_F(SetupInAShell, InTheBackgroundNothingIsDrawnUntilFg) {
  startInstall();
  shell_->pressKey("C-z");
  ASSERT_TRUE(shell_->waitForText("Stopped")) << shell_->plainText();
  run("bg");
  run("echo PRINTED-BY-THE-SHELL");
  ASSERT_TRUE(shell_->waitFor([&] {
    std::vector<std::string> rows = shell_->plainRows();
    return std::find(rows.begin(), rows.end(), "PRINTED-BY-THE-SHELL") != rows.end() &&
           promptRow() > 0;
  })) << shell_->plainText();
  shell_->resize(80, 25);  // a resize, too, draws nothing in the background
  shell_->resize(80, 24);
  // Once the program has taken every signal sent to it (bg's SIGCONT) and waits or has
  // stopped again, anything it drew is in the pane before a line the shell prints after.
  const pid_t install = processIn(directory_.path(), TALVO_INSTALL_BINARY);
  ASSERT_GT(install, 0) << "the program is not running";
  ASSERT_TRUE(shell_->waitFor([&] { return settled(install); }));
  run("echo PRINTED-AFTERWARDS");
  ASSERT_TRUE(shell_->waitFor([&] {
    std::vector<std::string> rows = shell_->plainRows();
    return std::find(rows.begin(), rows.end(), "PRINTED-AFTERWARDS") != rows.end() &&
           promptRow() > 0;
  })) << shell_->plainText();
  // The shell's lines since bg, drawn over by nothing.
  const std::vector<std::string> rows = shell_->plainRows();
  for (const char* line : {"sysop@gt:~# bg", "PRINTED-BY-THE-SHELL"})
    EXPECT_NE(std::find(rows.begin(), rows.end(), line), rows.end()) << line << " is gone:\n"
                                                                     << shell_->plainText();

  run("fg");
  ASSERT_TRUE(shell_->waitFor([&] {
    std::string text = shell_->plainText();
    return text.find("PRINTED-BY-THE-SHELL") == std::string::npos &&
           text.find("CHOOSE OPTION TO CHANGE") != std::string::npos;
  })) << shell_->plainText();
  shell_->typeText("A");
  ASSERT_TRUE(shell_->waitFor([&] { return promptRow() > 0; })) << shell_->plainText();
}

TEST(SetupFromAScript, KeysOnStandardInputSaveAndAMissingEFailsVisibly) {
  ScratchDirectory directory;
  testing::ProgramRun saved =
      testing::runProgram(TALVO_INSTALL_BINARY, directory.path(), {.input = "12500\r\n9m\nE"});
  EXPECT_EQ(saved.exitCode, 0) << saved.output;
  EXPECT_EQ(directory.readFile("TALVO.CFG"), std::string("B\xF4\x01\0\0\0\0\0\0z\0zzm", 14));

  testing::ProgramRun forgot =
      testing::runProgram(TALVO_INSTALL_BINARY, directory.path(), {.input = "1"});
  EXPECT_EQ(forgot.exitCode, 1);
  EXPECT_NE(forgot.output.find("YOU HAVE ABORTED INSTALL PROGRAM"), std::string::npos)
      << forgot.output;
  EXPECT_NE(forgot.output.find("NO CHANGES WERE MADE............"), std::string::npos);
  EXPECT_EQ(directory.readFile("TALVO.CFG"), std::string("B\xF4\x01\0\0\0\0\0\0z\0zzm", 14));
}

}  // namespace
}  // namespace talvo
