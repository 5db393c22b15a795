#pragma once
// A real program of this system in a real terminal: a detached tmux pane on a tmux server of
// the test's own (no sysop's sessions are touched), killed at the end. Keys are typed into
// the pane and the pane is read back, as text or cell by cell with its colours.
//
//   TmuxSession terminal({.directory = dir.path(), .program = TALVO_INSTALL_BINARY});
//   ASSERT_TRUE(terminal.waitForText("CHOOSE OPTION TO CHANGE")) << terminal.plainText();
//   terminal.typeText("1");
//   terminal.pressKey("Enter");
//   ASSERT_TRUE(terminal.waitForEnd());
//   EXPECT_EQ(terminal.exitCode(), 0);
//
// The program runs under a shell that outlives the interrupt and quit keys (the program gets
// SIGINT and SIGQUIT as usual) and leaves no core file. Once the program has ended the shell
// names its exit code in the pane's title: the title changes in the same stream as the
// program's output, so by then tmux shows all the program wrote. The shell then waits, so
// that the pane stays as the program left it.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/terminal/terminal_screen.h"

namespace talvo::testing {

struct TmuxSessionOptions {
  std::string directory;  // where the program runs
  std::string program;    // the binary
  std::vector<std::string> parameters = {};
  int columns = 80, rows = 25;
  std::map<std::string, std::string> environment = {};  // TERM, for one
};

class TmuxSession {
 public:
  explicit TmuxSession(const TmuxSessionOptions& options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Whether tmux can be run at all; a test without it is skipped.
  static bool installed();
  bool started() const { return started_; }

  // Text typed as it is; a key by its tmux name ("Enter", "BSpace", "Up", "F1", "C-c").
  void typeText(const std::string& text);
  void pressKey(const std::string& key);
  // The terminal window takes a new size, as when the sysop drags its corner.
  void resize(int columns, int rows);

  // The pane as text, rows ended by line feeds, without trailing blanks.
  std::string plainText();
  // The pane's rows as plain text, without trailing blanks.
  std::vector<std::string> plainRows();
  // The pane with its colours as escape sequences, every row its full width.
  std::string colouredText();
  // The pane cell by cell, with its colours.
  TerminalScreen screen();
  // Whether the program has switched the pane to the alternate screen.
  bool alternateScreen();
  // Whether the pane shows its cursor (the program has not hidden it).
  bool cursorShown();

  // From now on, what the program sends to the terminal is kept as well, byte for byte, so
  // that a test can tell what was drawn however briefly it stood.
  void recordOutput();
  // What was sent since recordOutput().
  std::string recordedOutput();

  // The program's exit code once it has ended, else nullopt.
  std::optional<int> exitCode();

  // Polls the condition until it holds, at most the given time; whether it held. The limit is
  // only reached when something is wrong, so it is generous: a loaded machine or a sanitizer
  // build may take seconds to start a program.
  static constexpr std::chrono::milliseconds kWaitLimit = std::chrono::seconds(30);
  bool waitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = kWaitLimit);
  bool waitForText(const std::string& text);
  bool waitForEnd();

 private:
  struct Result {
    int status = -1;
    std::string output;
  };
  Result tmux(const std::string& arguments);

  std::string socketDirectory_;  // empty when it could not be made
  std::string socket_;
  int columns_, rows_;
  bool started_ = false;
};

}  // namespace talvo::testing
