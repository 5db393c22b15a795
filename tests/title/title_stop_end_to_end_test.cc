// Ctrl-Z during the title, in an interactive shell in tmux: the shell gets its normal screen
// back at once, and fg brings the title back, drawn anew, before the run goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/files/scratch_directory.h"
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

TEST(TitleInAShell, CtrlZGivesTheShellItsScreenAndFgDrawsTheTitleAnew) {
  if (!TmuxSession::installed()) TALVO_SKIP() << "tmux is not installed";
  ScratchDirectory directory;
  std::string copy =
      "cp '" + std::string(TALVO_SOURCE_DIR) + "/sample/'* '" + directory.path() + "/'";
  ASSERT_EQ(std::system(copy.c_str()), 0);
  TmuxSession shell({.directory = directory.path(),
                     .program = "/bin/bash",
                     .parameters = {"--norc", "--noprofile", "-i"},
                     .environment = {{"PS1", "sysop@gt:~# "}, {"HISTFILE", "/dev/null"}}});
  ASSERT_TRUE(shell.started());
  ASSERT_TRUE(shell.waitForText("sysop@gt:~#"));
  shell.typeText(std::string("clear; ") + TALVO_BINARY);
  shell.pressKey("Enter");
  ASSERT_TRUE(shell.waitFor([&] { return shell.alternateScreen(); }));

  shell.pressKey("C-z");
  ASSERT_TRUE(shell.waitForText("Stopped")) << shell.plainText();
  EXPECT_FALSE(shell.alternateScreen()) << "the shell types on its own screen";

  // The title's three seconds go on while the job is stopped, so on a slow machine fg may
  // find them nearly over: what fg draws is read from the output, not from the pane.
  shell.recordOutput();
  shell.typeText("fg");
  shell.pressKey("Enter");
  ASSERT_TRUE(shell.waitFor([&] {
    std::string sent = shell.recordedOutput();
    std::size_t entered = sent.find("\x1b[?1049h");
    return entered != std::string::npos && hasQuadrants(sent.substr(entered));
  })) << "the title again:\n"
      << shell.recordedOutput();
  ASSERT_TRUE(shell.waitForText("TALVO NOW COMPLETE")) << shell.plainText();
  ASSERT_TRUE(shell.waitFor([&] { return !shell.alternateScreen(); }));
  shell.typeText("exit");
  shell.pressKey("Enter");
  EXPECT_TRUE(shell.waitForEnd());
  EXPECT_TRUE(directory.exists("TALVO.RPT"));
}

}  // namespace
}  // namespace talvo::testing
