// The pager: a text taller than the terminal goes to it, a shorter one straight to the
// terminal; a pager that ends early ends nothing else; which pager PAGER names.

#include "users/pager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/files/scratch_directory.h"

namespace talvo::testing {
namespace {

std::string lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

class PagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    terminal =
        ::open(directory.pathOf("terminal").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    ASSERT_GE(terminal, 0);
  }
  void TearDown() override { ::close(terminal); }

  // A pager that keeps what it is given in the file "paged".
  std::string keepingPager() const { return "cat > '" + directory.pathOf("paged") + "'"; }
  bool paged() const { return std::filesystem::exists(directory.pathOf("paged")); }

  ScratchDirectory directory;
  int terminal = -1;
};

TEST_F(PagerTest, OnlyATextTallerThanTheTerminalGoesToThePager) {
  struct Case {
    std::string text;
    bool paged;
  };
  const Case cases[] = {
      {lines(4), false},                               // with a row left for the prompt
      {lines(5), true},                                // as tall as the terminal
      {lines(3) + std::string(30, 'x') + "\n", true},  // a line that wraps to two rows
      {"\x1b[1;31m" + std::string(10, 'x') + "\x1b[0m\n" + lines(3), false},  // colours: none
  };
  for (const Case& c : cases) {
    std::filesystem::remove(directory.pathOf("paged"));
    ASSERT_EQ(::ftruncate(terminal, 0), 0);
    {
      PagedOutput output(terminal, {.rows = 5, .columns = 20}, keepingPager());
      for (char byte : c.text) ASSERT_EQ(output.write(std::string_view(&byte, 1)), 0);
      EXPECT_EQ(output.finish(), 0);
      EXPECT_EQ(output.pagerStarted(), c.paged);
    }
    EXPECT_EQ(paged(), c.paged) << c.text;
    EXPECT_EQ(directory.readFile(c.paged ? "paged" : "terminal"), c.text);
    if (c.paged) {
      EXPECT_EQ(directory.readFile("terminal"), "");
    }
  }
}

TEST_F(PagerTest, NoPagerWhenTurnedOffOrNoneIsNamed) {
  for (bool turnedOff : {true, false}) {
    PagedOutput output(terminal, {.rows = 5, .columns = 80}, turnedOff ? keepingPager() : "");
    if (turnedOff) output.turnOff();
    EXPECT_EQ(output.write(lines(50)), 0);
    EXPECT_EQ(output.finish(), 0);
    EXPECT_FALSE(paged());
  }
  EXPECT_EQ(directory.readFile("terminal"), lines(50) + lines(50));
}

// An error line must follow the text before it: what is held back goes first. With nothing
// held, a long text after the line still goes to the pager.
TEST_F(PagerTest, BeforeAnErrorLineWhatIsHeldGoesToTheTerminal) {
  {
    PagedOutput output(terminal, {.rows = 5, .columns = 80}, keepingPager());
    output.showHeld();
    EXPECT_EQ(output.write(lines(50)), 0);
    EXPECT_EQ(output.finish(), 0);
    EXPECT_TRUE(paged());
  }
  std::filesystem::remove(directory.pathOf("paged"));
  PagedOutput output(terminal, {.rows = 5, .columns = 80}, keepingPager());
  EXPECT_EQ(output.write(lines(2)), 0);
  output.showHeld();
  EXPECT_EQ(directory.readFile("terminal"), lines(2));
  EXPECT_EQ(output.write(lines(50)), 0);
  EXPECT_EQ(output.finish(), 0);
  EXPECT_FALSE(paged());
  EXPECT_EQ(directory.readFile("terminal"), lines(2) + lines(50));
}

// q in less before the end: the rest is dropped, no write fails, the program lives on.
TEST_F(PagerTest, APagerThatEndsEarlyEndsNothingElse) {
  PagedOutput output(terminal, {.rows = 5, .columns = 80}, "head -c 10 > /dev/null");
  std::string block(64 * 1024, 'x');
  for (int i = 0; i < 64; ++i) ASSERT_EQ(output.write(lines(10) + block), 0);
  EXPECT_EQ(output.finish(), 0);
  EXPECT_EQ(directory.readFile("terminal"), "");
}

// less gets LESS=FRX and lv gets LV=-c, as git gives them, unless the user set them: the
// pager here writes down what it was given.
TEST_F(PagerTest, LessAndLvGetGitsSettingsUnlessTheUserHasHisOwn) {
  struct Case {
    const char* less;  // as the user set it, or unset
    const char* lv;
    std::string seen;
  };
  const Case cases[] = {
      {nullptr, nullptr, "LESS=FRX LV=-c"},
      {"S", "-a", "LESS=S LV=-a"},
      {"", nullptr, "LESS= LV=-c"},  // set, if empty: the user's
  };
  const char* lessBefore = std::getenv("LESS");
  const char* lvBefore = std::getenv("LV");
  const std::string savedLess = lessBefore ? lessBefore : "", savedLv = lvBefore ? lvBefore : "";
  for (const Case& c : cases) {
    c.less ? ::setenv("LESS", c.less, 1) : ::unsetenv("LESS");
    c.lv ? ::setenv("LV", c.lv, 1) : ::unsetenv("LV");
    {
      PagedOutput output(terminal, {.rows = 5, .columns = 80},
                         "printf 'LESS=%s LV=%s' \"$LESS\" \"$LV\" > '" +
                             directory.pathOf("paged") + "'; cat > /dev/null");
      EXPECT_EQ(output.write(lines(50)), 0);
      EXPECT_EQ(output.finish(), 0);
    }
    EXPECT_EQ(directory.readFile("paged"), c.seen);
    EXPECT_EQ(std::getenv("LESS") ? std::string(std::getenv("LESS")) : "(unset)",
              c.less ? c.less : "(unset)")
        << "only the pager's own environment is changed";
  }
  lessBefore ? ::setenv("LESS", savedLess.c_str(), 1) : ::unsetenv("LESS");
  lvBefore ? ::setenv("LV", savedLv.c_str(), 1) : ::unsetenv("LV");
}

TEST(PagerCommand, IsPagerAsSetElseLessWhereItIsInstalled) {
  ScratchDirectory bin;
  bin.writeFile("less", "#!/bin/sh\n");
  std::filesystem::permissions(bin.pathOf("less"), std::filesystem::perms::owner_all);
  const std::string withLess = "/nonexistent:" + bin.path();
  struct Case {
    const char* pager;
    std::string path;
    std::string command;
  };
  const Case cases[] = {
      {nullptr, withLess, "less -FRX"},
      {nullptr, "/nonexistent", ""},
      {"", withLess, ""},
      {"cat", withLess, ""},
      {"less -S", withLess, "less -S"},
      {"most -s", withLess, ""},  // not installed: the text goes to the terminal, as git does
      {"less -S", "/nonexistent", ""},
      {"/bin/sh -c 'exec cat'", withLess, "/bin/sh -c 'exec cat'"},  // the shell's: as given
      {"cat > paged.txt", "/nonexistent", "cat > paged.txt"},
      {"/nonexistent/less", withLess, ""},
      {"   ", withLess, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pagerCommand(c.pager, c.path.c_str()), c.command)
        << (c.pager ? c.pager : "unset") << " on " << c.path;
}

}  // namespace
}  // namespace talvo::testing
