// Ctrl-Z during the title, in an interactive shell in tmux: the shell gets its normal screen
// back at once, and fg brings the title back, drawn anew, before the run goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/files/scratch_directory.h"
#include "tests/support/terminal/tmux_session.h"

namespace talvo::testing {
namespace {

TEST(TitleInAShell, CtrlZGivesTheShellItsScreenAndFgDrawsTheTitleAnew) {
  if (!TmuxSession::installed()) GTEST_SKIP() << "tmux is not installed";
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
  ASSERT_TRUE(shell.waitFor([&] { return shell.alternateScreen(); }, std::chrono::seconds(3)));

  shell.pressKey("C-z");
  ASSERT_TRUE(shell.waitForText("Stopped")) << shell.plainText();
  EXPECT_FALSE(shell.alternateScreen()) << "the shell types on its own screen";

  shell.typeText("fg");
  shell.pressKey("Enter");
  ASSERT_TRUE(shell.waitFor([&] {
    return shell.alternateScreen() &&
           shell.plainText().find_first_not_of(" \n") != std::string::npos;
  })) << "the title again";
  ASSERT_TRUE(shell.waitForText("TALVO NOW COMPLETE")) << shell.plainText();
  ASSERT_TRUE(shell.waitFor([&] { return !shell.alternateScreen(); }));
  shell.typeText("exit");
  shell.pressKey("Enter");
  EXPECT_TRUE(shell.waitForEnd());
  EXPECT_TRUE(directory.exists("TALVO.RPT"));
}

}  // namespace
}  // namespace talvo::testing
