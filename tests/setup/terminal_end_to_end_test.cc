// talvo-install as a sysop meets it: the real program in a real terminal (tmux), keys typed
// one by one, the pane read back with its colours, and the configuration file it writes.
// Also the program with its input on a pipe, as a script would run it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files/scratch_directory.h"
#include "tests/support/run_program.h"

namespace talvo {
namespace {

using testing::ScratchDirectory;

struct ShellResult {
  int status = -1;
  std::string output;
};

ShellResult shell(const std::string& command) {
  ShellResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  result.status = pclose(pipe);
  return result;
}

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// One cell of a captured pane: its text (UTF-8) and colours as SGR numbers give them,
// -1 for the terminal's default.
struct PaneCell {
  std::string glyph;
  int foreground = -1;
  int background = -1;
};

struct SgrState {
  int foreground = -1, background = -1;
  bool bold = false;
  int shownForeground() const {  // bold on a dark colour is its bright twin
    return bold && foreground >= 0 && foreground < 8 ? foreground + 8 : foreground;
  }
};

void applySgr(SgrState& state, const std::vector<int>& codes) {
  for (std::size_t i = 0; i < codes.size(); ++i) {
    int code = codes[i];
    if (code == 0)
      state = {};
    else if (code == 1)
      state.bold = true;
    else if (code == 22)
      state.bold = false;
    else if (code >= 30 && code <= 37)
      state.foreground = code - 30;
    else if (code == 39)
      state.foreground = -1;
    else if (code >= 40 && code <= 47)
      state.background = code - 40;
    else if (code == 49)
      state.background = -1;
    else if (code >= 90 && code <= 97)
      state.foreground = code - 90 + 8;
    else if (code >= 100 && code <= 107)
      state.background = code - 100 + 8;
    else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (code == 38 ? state.foreground : state.background) = codes[i + 2];
      i += 2;
    }
  }
}

std::vector<int> sgrCodes(const std::string& parameters) {
  std::vector<int> codes;
  int value = 0;
  for (char c : parameters + ";") {
    if (c == ';') {
      codes.push_back(value);
      value = 0;
    } else if (c >= '0' && c <= '9')
      value = value * 10 + (c - '0');
  }
  return codes;
}

// The rows of a pane captured with escape sequences, as cells.
std::vector<std::vector<PaneCell>> parsePane(const std::string& captured) {
  std::vector<std::vector<PaneCell>> rows(1);
  SgrState state;
  for (std::size_t i = 0; i < captured.size(); ++i) {
    unsigned char byte = captured[i];
    if (byte == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
      std::size_t end = captured.find_first_of("ABCDEFGHJKSTfmhlnsu", i + 2);
      if (end == std::string::npos) break;
      if (captured[end] == 'm') applySgr(state, sgrCodes(captured.substr(i + 2, end - i - 2)));
      i = end;
    } else if (byte == '\n') {
      rows.emplace_back();
    } else if ((byte & 0xC0) == 0x80 && !rows.back().empty()) {
      rows.back().back().glyph += char(byte);  // continues a UTF-8 character
    } else {
      PaneCell cell{std::string(1, char(byte)), state.shownForeground(), state.background};
      rows.back().push_back(cell);
    }
  }
  return rows;
}

std::string rowText(const std::vector<PaneCell>& row) {
  std::string text;
  for (const PaneCell& cell : row) text += cell.glyph.size() == 1 ? cell.glyph : "?";
  return text;
}

// A tmux server of our own, so no sysop's sessions are touched; killed at the end. The
// program runs under a shell that writes its exit code to a file: tmux itself does not
// always report the code of a pane whose process has ended. The shell's trap only keeps
// Ctrl-C from ending the shell before the program; the program gets SIGINT as usual.
class TerminalSession {
 public:
  TerminalSession(const std::string& directory, const std::string& binary, int columns = 80,
                  int rows = 25)
      : tmux_("tmux -f /dev/null -L talvo-setup-test-" + std::to_string(getpid()) + " "),
        statusFile_(statusDirectory_.pathOf("exit-code")) {
    std::string script = "trap true INT; cd " + shellQuoted(directory) + " && " +
                         shellQuoted(binary) + "; echo $? > " + shellQuoted(statusFile_);
    std::string command = "/bin/sh -c " + shellQuoted(script);
    started_ = shell(tmux_ + "new-session -d -x " + std::to_string(columns) + " -y " +
                     std::to_string(rows) + " -s install " + shellQuoted(command) +
                     " \\; set-option -t install remain-on-exit on 2>&1")
                   .status == 0;
  }
  ~TerminalSession() { shell(tmux_ + "kill-server 2>/dev/null"); }

  bool started() const { return started_; }
  void typeText(const std::string& text) {
    shell(tmux_ + "send-keys -t install -l " + shellQuoted(text));
  }
  void pressKey(const std::string& key) { shell(tmux_ + "send-keys -t install " + key); }
  std::string capture() { return shell(tmux_ + "capture-pane -e -p -N -t install").output; }
  std::string plainCapture() { return shell(tmux_ + "capture-pane -p -t install").output; }
  // The pane's rows as plain text, without trailing blanks.
  std::vector<std::string> plainRows() {
    std::vector<std::string> rows;
    std::string captured = plainCapture();
    for (std::size_t at = 0; at < captured.size();) {
      std::size_t end = captured.find('\n', at);
      if (end == std::string::npos) end = captured.size();
      rows.push_back(captured.substr(at, end - at));
      at = end + 1;
    }
    return rows;
  }
  // The terminal window takes a new size, as when the sysop drags its corner.
  void resize(int columns, int rows) {
    shell(tmux_ + "resize-window -t install -x " + std::to_string(columns) + " -y " +
          std::to_string(rows));
  }
  // The program's exit code once it has ended, else nullopt.
  std::optional<int> exitCode() {
    if (!statusDirectory_.exists("exit-code")) return std::nullopt;
    std::string text = statusDirectory_.readFile("exit-code");
    if (text.empty() || text.back() != '\n') return std::nullopt;
    return std::stoi(text);
  }

  // Waits up to ten seconds for a condition on the pane.
  bool waitFor(const std::function<bool()>& condition) {
    for (int tries = 0; tries < 200; ++tries) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool waitForText(const std::string& text) {
    return waitFor([&] { return plainCapture().find(text) != std::string::npos; });
  }
  bool waitForEnd() {
    return waitFor([&] { return exitCode().has_value(); });
  }

 private:
  std::string tmux_;
  ScratchDirectory statusDirectory_;
  std::string statusFile_;
  bool started_ = false;
};

// A DOS colour as the terminal numbers it: the two palettes order red, green and blue
// differently (DOS 1 is blue, the terminal's 1 is red).
int terminalColour(int dosColour) {
  static constexpr int kTerminal[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kTerminal[dosColour % 8] + (dosColour >= 8 ? 8 : 0);
}

// The colours (DOS numbers) of the cells of text on a pane row, which starts in column 12.
void expectRowColours(const std::vector<std::vector<PaneCell>>& pane, int row,
                      const std::string& text, int dosForeground, int dosBackground) {
  const int foreground = terminalColour(dosForeground);
  const int background = terminalColour(dosBackground);
  ASSERT_LT(std::size_t(row - 1), pane.size());
  const std::vector<PaneCell>& cells = pane[row - 1];
  std::size_t at = rowText(cells).find(text);
  ASSERT_NE(at, std::string::npos) << "row " << row << ": " << rowText(cells);
  EXPECT_EQ(at, 11u) << "the text starts in column 12";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;  // a blank's foreground shows nothing
    EXPECT_EQ(cells[at + i].foreground, foreground) << "row " << row << " column " << at + i + 1;
    if (background == 0) {
      EXPECT_TRUE(cells[at + i].background == 0 || cells[at + i].background == -1)
          << "row " << row << " column " << at + i + 1;
    } else {
      EXPECT_EQ(cells[at + i].background, background) << "row " << row << " column " << at + i + 1;
    }
  }
}

bool haveTmux() { return shell("command -v tmux >/dev/null 2>&1").status == 0; }

TEST(SetupInATerminal, SysopSetsUpTheBoardFromScratch) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  ScratchDirectory directory;
  TerminalSession terminal(directory.path(), TALVO_INSTALL_BINARY);
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.waitForText("CHOOSE OPTION TO CHANGE")) << terminal.plainCapture();

  auto pane = parsePane(terminal.capture());
  expectRowColours(pane, 3, "               TALVO-250 SET-UP PROGRAM", 15, 0);
  expectRowColours(pane, 5, " 1:  FILE OR KILOBYTE RATIO       CURRENT SETTING| FILE", 14, 0);
  expectRowColours(pane, 8, " 4:  AUTO-DOWNGRADE MODE          CURRENT SETTING| FALSE", 10, 0);
  expectRowColours(pane, 18, "              CHOOSE OPTION TO CHANGE", 9, 0);
  ASSERT_GE(pane[0].size(), 70u);
  EXPECT_EQ(pane[0][9].background, terminalColour(2)) << "the green frame's top row";
  EXPECT_EQ(pane[9][10].background, terminalColour(2)) << "the frame's second column";
  EXPECT_NE(pane[9][11].background, terminalColour(2)) << "the inner window starts in column 12";

  // Special keys arrive as sequences (ESC [ A, ESC O P); each is one key that does nothing,
  // not an ESC followed by A, which would abort.
  terminal.pressKey("Up");
  terminal.pressKey("F1");
  terminal.typeText("1");
  ASSERT_TRUE(terminal.waitForText("CURRENT SETTING| BYTE")) << terminal.plainCapture();
  terminal.typeText("2");
  ASSERT_TRUE(terminal.waitForText("BEFORE RATIO WILL BE INVOKED |")) << terminal.plainCapture();
  terminal.typeText("5000");
  terminal.pressKey("BSpace");  // Backspace takes back the last digit typed
  ASSERT_TRUE(terminal.waitFor([&] {
    return terminal.plainCapture().find("INVOKED | 500\n") != std::string::npos;
  })) << terminal.plainCapture();
  terminal.pressKey("Enter");
  ASSERT_TRUE(terminal.waitForText("CURRENT SETTING| 500")) << terminal.plainCapture();
  terminal.typeText("9");
  ASSERT_TRUE(terminal.waitForText("CASE SENSITIVE!!! |")) << terminal.plainCapture();
  terminal.typeText("m");
  terminal.pressKey("Enter");
  ASSERT_TRUE(terminal.waitForText("ACCESS LEVEL TO SKIP         CURRENT SETTING| m"))
      << terminal.plainCapture();
  terminal.typeText("E");
  ASSERT_TRUE(terminal.waitForEnd()) << terminal.plainCapture();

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
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  ScratchDirectory directory;
  TerminalSession terminal(directory.path(), TALVO_INSTALL_BINARY, 60, 20);
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.waitForText("CHOOSE OPTION TO CHANGE")) << terminal.plainCapture();
  const std::string title = "               TALVO-250 SET-UP PROGRAM";
  const std::string first = " 1:  FILE OR KILOBYTE RATIO       CURRENT SETTING| FILE";
  const std::string fourth = " 4:  AUTO-DOWNGRADE MODE          CURRENT SETTING| FALSE";
  const std::string choose = "              CHOOSE OPTION TO CHANGE";

  std::vector<std::string> rows = terminal.plainRows();
  ASSERT_EQ(rows.size(), 20u) << terminal.plainCapture();
  EXPECT_EQ(rows[0], "") << "the green frame's top row: blanks";
  EXPECT_EQ(rows[2], menuRow(title, 60));
  EXPECT_EQ(rows[4], menuRow(first, 60)) << "cut at column 60";
  EXPECT_EQ(rows[5].substr(0, 14), "            2:") << "nothing of the row above wrapped onto it";
  EXPECT_EQ(rows[7], menuRow(fourth, 60));
  EXPECT_EQ(rows[17], menuRow(choose, 60));

  terminal.resize(80, 25);
  ASSERT_TRUE(terminal.waitForText("CURRENT SETTING| FILE")) << terminal.plainCapture();
  rows = terminal.plainRows();
  ASSERT_EQ(rows.size(), 25u) << terminal.plainCapture();
  EXPECT_EQ(rows[2], menuRow(title, 80));
  EXPECT_EQ(rows[4].substr(0, menuRow(first, 80).size()), menuRow(first, 80));
  EXPECT_EQ(rows[7].substr(0, menuRow(fourth, 80).size()), menuRow(fourth, 80));

  terminal.typeText("1");
  ASSERT_TRUE(terminal.waitForText("CURRENT SETTING| BYTE")) << terminal.plainCapture();
  terminal.typeText("E");
  ASSERT_TRUE(terminal.waitForEnd()) << terminal.plainCapture();
  EXPECT_EQ(terminal.exitCode(), 0);
  EXPECT_EQ(directory.readFile("TALVO.cfg"), std::string("B\0\0\0\0\0\0\0\0z\0zzz", 14));
}

TEST(SetupInATerminal, CtrlCEndsTheProgramAndLeavesTheFileAsItWas) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  ScratchDirectory directory;
  const std::string original("F\x0A\0\0\0\0\0\0\0z\0zzz", 14);
  directory.writeFile("TALVO.cfg", original);
  TerminalSession terminal(directory.path(), TALVO_INSTALL_BINARY);
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.waitForText("CURRENT SETTING| 10")) << terminal.plainCapture();
  terminal.typeText("1");
  ASSERT_TRUE(terminal.waitForText("CURRENT SETTING| BYTE")) << terminal.plainCapture();
  terminal.pressKey("C-c");
  ASSERT_TRUE(terminal.waitForEnd()) << terminal.plainCapture();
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
