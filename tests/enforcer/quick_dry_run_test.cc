// talvo Q --dry-run: what quick mode would do for the caller on line, shown without
// writing, and the same as quick mode then does.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "common/journal.h"
#include "enforcer/command_line.h"
#include "enforcer/dry_run.h"
#include "enforcer/talvo_run.h"
#include "tests/support/gt_files.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

// With these numbers ANN LEE's 10 / 2 = 5 is not above the factor 5, so she stays. JOHN SMITH's 50
// downloads without an upload are past the 10 free ones, so he is lowered. ALICE WHITE's 12 / 5 =
// 2 lets her leave level X for M.
const RatioConfig kFiles{.ratioBasis = 'F',
                         .freeAllowance = 10,
                         .ratioFactor = 5,
                         .autoDowngrade = 0,  // quick mode changes levels all the same
                         .createBulletin = 1,
                         .offenderLevel = 'X',
                         .autoUpgrade = 0,
                         .downgradeLevel = 'X',
                         .reinstateLevel = 'M',
                         .exemptLevel = 'B'};

TEST(QuickModeDryRun, ShowsWhatQuickModeThenDoesAndWritesNothing) {
  // An exit code of 1 stands for a change that quick mode would make and 0 for none, whatever the
  // reason for leaving the level alone.
  struct Case {
    // The level letter comes first, then the name. It is judged apart from the level in USER.CTL:
    // Z stops JOHN SMITH although his record says M.
    const char* dropLine;
    int exitCode;
    std::string shown;  // the start of the line shown
  } cases[] = {
      {"M JOHN SMITH", 1, "record 2: M -> X (offender; files 0 up, 50 down; ratio -): JOHN SMITH"},
      {"X ALICE WHITE", 1, "record 3: X -> M (reinstated; files 5 up, 12 down"},
      {"M ANN LEE", 0, "quick mode would keep the level of record 1: ANN LEE"},
      {"M NOBODY HERE", 0, "NOBODY HERE is not in USER.CTL"},
      {"Z JOHN SMITH", 0, "the caller on line, JOHN SMITH, is above the offender level"},
      {"M SYSOP", 0, "the caller on line is the SYSOP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropLine);
    // Each case needs a fresh directory, because quick mode really writes at the end of the loop
    // body.
    TestPlatform test;
    test.directory.writeFile("TALVO.CFG", configFileOf(kFiles));
    const std::string users =
        userFileOf({{.name = "ANN LEE", .level = 'M', .filesUp = 2, .filesDown = 10},
                    {.name = "JOHN SMITH", .level = 'M', .filesUp = 0, .filesDown = 50},
                    {.name = "ALICE WHITE", .level = 'X', .filesUp = 5, .filesDown = 12}});
    test.directory.writeFile("USER.CTL", users);
    test.directory.writeFile("GTUSER.BBS", std::string(c.dropLine) + "\r\n");
    // The listing is taken after the last input file is written, so a file left by the dry run
    // would show as a difference.
    const std::vector<std::string> names = test.directory.names();
    std::ostringstream out, err;
    // The limit is no part of quick mode, a bad one neither.
    const TalvoCommand command = parseTalvoCommand({"Q", "-n"}, "foo");
    ASSERT_EQ(command.action, TalvoAction::kRun);
    EXPECT_EQ(runDryRun(test.files, command, test.directory.path(), out, err), c.exitCode)
        << err.str();
    // substr stops at the end of a shorter text, so missing output fails the comparison instead of
    // throwing.
    EXPECT_EQ(out.str().substr(0, c.shown.size()), c.shown) << out.str();
    // Opening and reading are allowed. A write, a directory lock or a newly created file would be
    // a trace that the board could notice.
    for (const FileEvent& event : test.files.log()) {
      EXPECT_NE(event.operation, FileOperation::kWrite) << event.name;
      EXPECT_NE(event.operation, FileOperation::kLockDirectory);
      EXPECT_NE(event.mode, OpenMode::kCreateAnew) << event.name;
    }
    EXPECT_EQ(test.directory.names(), names);
    EXPECT_EQ(test.directory.readFile("USER.CTL"), users);

    // Quick mode itself changes exactly what was shown.
    test.platform.parameters = {"Q"};
    // The same untouched directory now serves as GTPATH, so both runs decide on identical input.
    test.platform.environment["GTPATH"] = test.directory.path();
    ASSERT_EQ(runTalvo(test.platform), 0) << test.device.transcript();
    const bool changed = test.directory.readFile("USER.CTL") != users;
    EXPECT_EQ(changed, c.exitCode == 1);
  }
}

TEST(QuickModeDryRun, WithoutTheDropFileEndsAsQuickModeWould) {
  TestPlatform test;
  test.directory.writeFile("TALVO.CFG", configFileOf(kFiles));
  test.directory.writeFile("USER.CTL", userFileOf({{.name = "ANN LEE", .level = 'M'}}));
  std::ostringstream out, err;
  const TalvoCommand command = parseTalvoCommand({"/q", "--dry-run"}, std::nullopt);
  // A directory that does not exist gives the exit code for a run that would fail, which is
  // distinct from the answers "change" and "no change". The message goes to the error stream.
  EXPECT_EQ(runDryRun(test.files, command, test.directory.pathOf("nowhere"), out, err),
            kRunWouldFailExitCode);
  EXPECT_NE(err.str().find("CANNOT LOCATE    GTUSER.BBS  GTPATH INVALID"), std::string::npos)
      << err.str();
}

}  // namespace
}  // namespace talvo::testing
