// The real TALVO in a real terminal (a detached tmux pane of 80 x 25): the title fills the
// screen in graphics during the three seconds, and afterwards the text screen is back.
// Without a terminal (output to a pipe) there is no adapter, and the three seconds pass.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "tests/support/fake_clock.h"
#include "tests/support/files/scratch_directory.h"
#include "tests/support/run_program.h"
#include "tests/support/skip.h"
#include "tests/support/terminal/tmux_session.h"

namespace talvo::testing {
namespace {

bool hasQuadrants(const std::string& text) {
  for (const char* block : {"▄", "▀", "█", "▌", "▐"}) {
    if (text.find(block) != std::string::npos) return true;
  }
  return false;
}

// A copy of the sample directory.
class SampleDirectory : public ScratchDirectory {
 public:
  SampleDirectory() {
    std::string sample = std::string(TALVO_SOURCE_DIR) + "/sample/";
    for (const char* name : {"TALVO.CFG", "USER.CTL"}) {
      std::string copy = "cp '" + sample + name + "' '" + path() + "/'";
      copied_ = std::system(copy.c_str()) == 0 && copied_;
      EXPECT_TRUE(copied_) << copy;
    }
  }
  bool copied() const { return copied_; }

 private:
  bool copied_ = true;
};

// TALVO in a pane of 80 x 25 in a copy of the sample directory, its clock running at the
// given rate (real time when none is given).
class TitlePane {
 public:
  explicit TitlePane(const std::string& clockRate = {})
      : clock_(clockRate.empty() ? nullptr : std::make_unique<FakeClock>(clockRate)),
        session_({.directory = directory_.path(),
                  .program = TALVO_BINARY,
                  .environment = environment()}) {}
  TmuxSession* operator->() { return &session_; }
  // A moment before the program started.
  std::chrono::steady_clock::time_point createdAt() const { return createdAt_; }

 private:
  std::map<std::string, std::string> environment() const {
    std::map<std::string, std::string> environment;
    if (clock_) environment = clock_->environment();
    environment["TERM"] = "tmux-256color";
    return environment;
  }

  std::chrono::steady_clock::time_point createdAt_ = std::chrono::steady_clock::now();
  SampleDirectory directory_;
  std::unique_ptr<FakeClock> clock_;  // outlives the session
  TmuxSession session_;
};

TEST(TitleInATerminal, ShowsGraphicsForThreeSecondsThenGivesTheTextScreenBack) {
  if (!TmuxSession::installed()) TALVO_SKIP() << "tmux is not installed";
  TitlePane pane;
  // The title is drawn after the last look at the pane that did not show it yet: the three
  // seconds are counted from there, so a test that looks late (a loaded machine) cannot
  // count them short.
  auto notYetDrawn = pane.createdAt();
  std::string colours;
  bool alternate = false;
  ASSERT_TRUE(pane->waitFor([&] {
    auto lookedAt = std::chrono::steady_clock::now();
    colours = pane->colouredText();
    if (!hasQuadrants(colours)) {
      notYetDrawn = lookedAt;
      return false;
    }
    alternate = pane->alternateScreen();
    return true;
  }));
  EXPECT_TRUE(alternate);
  EXPECT_NE(colours.find("\x1b[32m"), std::string::npos);  // green strokes ...
  EXPECT_NE(colours.find("\x1b[44m"), std::string::npos);  // ... on blue
  ASSERT_TRUE(pane->waitFor([&] { return pane->exitCode() == 0; }));
  // tmux may answer a look a moment before it shows what the program had already sent.
  EXPECT_GE(std::chrono::steady_clock::now() - notYetDrawn, std::chrono::milliseconds(2500));
  EXPECT_FALSE(pane->alternateScreen());
  std::string after = pane->plainText();
  EXPECT_FALSE(hasQuadrants(after)) << after;
  EXPECT_NE(after.find("TALVO NOW COMPLETE"), std::string::npos) << after;
}

// The title's clock runs a hundred times slower (where libfaketime is installed), so that the
// key reaches the program while the title is still shown however slowly the test presses it.
TEST(TitleInATerminal, InterruptDuringTheTitleGivesTheTextScreenBack) {
  if (!TmuxSession::installed()) TALVO_SKIP() << "tmux is not installed";
  struct Case {
    const char* keys;
    int exitCode;
  };
  for (const Case& c : {Case{"C-c", 130}, Case{"C-\\", 131}}) {
    SCOPED_TRACE(c.keys);
    TitlePane pane("x0.01");
    ASSERT_TRUE(pane->waitFor([&] { return hasQuadrants(pane->plainText()); }));
    pane->pressKey(c.keys);
    ASSERT_TRUE(pane->waitFor([&] { return pane->exitCode() == c.exitCode; })) << pane->plainText();
    EXPECT_FALSE(pane->alternateScreen());
    EXPECT_FALSE(hasQuadrants(pane->plainText()));
  }
}

TEST(TitleWithoutATerminal, DrawsNothingButStillWaitsThreeSeconds) {
  SampleDirectory directory;
  ASSERT_TRUE(directory.copied());
  auto start = std::chrono::steady_clock::now();
  ProgramRun run = runProgram(TALVO_BINARY, directory.path(), {.realTime = true});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(hasQuadrants(run.output)) << run.output;
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("TALVO NOW COMPLETE"), std::string::npos) << run.output;
}

// In a terminal, a run that ends at once (no settings) leaves its console line on the screen
// and, once the terminal is given back, the same end for a Linux user below it: the
// directory and what to do.
TEST(TalvoInATerminal, AnEndIsToldAgainBelowTheScreenWithTheDirectory) {
  if (!TmuxSession::installed()) TALVO_SKIP() << "tmux is not installed";
  ScratchDirectory empty;
  TmuxSession terminal({.directory = empty.path(), .program = TALVO_BINARY});
  ASSERT_TRUE(terminal.waitForEnd()) << terminal.plainText();
  EXPECT_EQ(terminal.exitCode(), 1);
  const std::string shown = terminal.plainText();
  const std::size_t console = shown.find("Please run INSTALL first");
  const std::size_t notice = shown.find("talvo: no TALVO.CFG in ");
  ASSERT_NE(console, std::string::npos) << shown;
  ASSERT_NE(notice, std::string::npos) << shown;
  EXPECT_LT(console, notice) << shown;
  EXPECT_NE(shown.find("run talvo-install there first", notice), std::string::npos) << shown;
}

}  // namespace
}  // namespace talvo::testing
