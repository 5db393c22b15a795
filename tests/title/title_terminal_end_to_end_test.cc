// The real TALVO in a real terminal (a detached tmux pane of 80 x 25): the title fills the
// screen in graphics during the three seconds, and afterwards the text screen is back.
// Without a terminal (output to a pipe) there is no adapter, and the three seconds pass.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "tests/support/files/scratch_directory.h"
#include "tests/support/run_program.h"

namespace talvo::testing {
namespace {

std::string commandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

bool hasQuadrants(const std::string& text) {
  for (const char* block : {"▄", "▀", "█", "▌", "▐"}) {
    if (text.find(block) != std::string::npos) return true;
  }
  return false;
}

// A tmux server of its own with one pane running TALVO in a copy of the sample directory.
class TmuxPane {
 public:
  TmuxPane() : socket_("talvo-title-" + std::to_string(getpid())) {
    std::string sample = std::string(TALVO_SOURCE_DIR) + "/sample/";
    for (const char* name : {"TALVO.CFG", "USER.CTL"}) {
      std::string copy = "cp '" + sample + name + "' '" + directory_.path() + "/'";
      EXPECT_EQ(std::system(copy.c_str()), 0);
    }
    // The shell outlives Ctrl-C and Ctrl-\ so the pane stays; no core file for Ctrl-\.
    tmux("new-session -d -x 80 -y 25 -c '" + directory_.path() +
         "' \"env TERM=tmux-256color sh -c 'trap true INT QUIT; ulimit -c 0; " + TALVO_BINARY +
         "; echo rc=\\$?; sleep 60'\"");
  }
  ~TmuxPane() { tmux("kill-server"); }

  std::string tmux(const std::string& arguments) {
    return commandOutput("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
  }
  std::string screen() { return tmux("capture-pane -p"); }
  std::string screenWithColours() { return tmux("capture-pane -p -e"); }
  bool alternateScreen() { return tmux("display-message -p '#{alternate_on}'") == "1\n"; }

  // Polls until the condition holds, at most the given time.
  bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
  }

 private:
  ScratchDirectory directory_;
  std::string socket_;
};

bool tmuxInstalled() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TEST(TitleInATerminal, ShowsGraphicsForThreeSecondsThenGivesTheTextScreenBack) {
  if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  ASSERT_TRUE(pane.waitFor([&] { return hasQuadrants(pane.screen()); }, std::chrono::seconds(3)));
  auto shownAt = std::chrono::steady_clock::now();
  EXPECT_TRUE(pane.alternateScreen());
  std::string colours = pane.screenWithColours();
  EXPECT_NE(colours.find("\x1b[32m"), std::string::npos);  // green strokes ...
  EXPECT_NE(colours.find("\x1b[44m"), std::string::npos);  // ... on blue
  ASSERT_TRUE(pane.waitFor([&] { return pane.screen().find("rc=0") != std::string::npos; },
                           std::chrono::seconds(6)));
  EXPECT_GE(std::chrono::steady_clock::now() - shownAt, std::chrono::milliseconds(2500));
  EXPECT_FALSE(pane.alternateScreen());
  std::string after = pane.screen();
  EXPECT_FALSE(hasQuadrants(after)) << after;
  EXPECT_NE(after.find("TALVO NOW COMPLETE"), std::string::npos) << after;
}

TEST(TitleInATerminal, InterruptDuringTheTitleGivesTheTextScreenBack) {
  if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* keys;
    const char* exitLine;
  };
  for (const Case& c : {Case{"C-c", "rc=130"}, Case{"'C-\\'", "rc=131"}}) {
    SCOPED_TRACE(c.keys);
    TmuxPane pane;
    ASSERT_TRUE(pane.waitFor([&] { return hasQuadrants(pane.screen()); }, std::chrono::seconds(3)));
    pane.tmux(std::string("send-keys ") + c.keys);
    ASSERT_TRUE(pane.waitFor([&] { return pane.screen().find(c.exitLine) != std::string::npos; },
                             std::chrono::seconds(2)))
        << pane.screen();
    EXPECT_FALSE(pane.alternateScreen());
    EXPECT_FALSE(hasQuadrants(pane.screen()));
  }
}

TEST(TitleWithoutATerminal, DrawsNothingButStillWaitsThreeSeconds) {
  ScratchDirectory directory;
  std::string sample = std::string(TALVO_SOURCE_DIR) + "/sample/";
  ASSERT_EQ(std::system(("cp '" + sample + "TALVO.CFG' '" + sample + "USER.CTL' '" +
                         directory.path() + "/'")
                            .c_str()),
            0);
  auto start = std::chrono::steady_clock::now();
  ProgramRun run = runProgram(TALVO_BINARY, directory.path(), {.realTime = true});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(hasQuadrants(run.output)) << run.output;
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("TALVO NOW COMPLETE"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace talvo::testing
