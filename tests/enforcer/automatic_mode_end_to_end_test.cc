// The real TALVO in a GT main directory, as a sysop's scheduled event runs it. Time runs a
// thousand times faster so the title screen's pause does not slow the test.

#include <gtest/gtest.h>

#include "tests/enforcer/automatic_mode_fixture.h"
#include "tests/support/files/scratch_directory.h"
#include "tests/support/run_program.h"

namespace talvo::testing {
namespace {

ProgramRun runTalvoIn(const ScratchDirectory& directory, bool outputReaderGone = false) {
  return runProgram(TALVO_BINARY, directory.path(), {.outputReaderGone = outputReaderGone});
}

TEST(AutomaticModeEndToEnd, LowersTheOffenderAndSwapsTheFiles) {
  ScratchDirectory gt;
  const std::string original = patternedUserFile(threeCallersSecondOffends());
  gt.writeFile("TALVO.CFG", configFileOf(kAutomaticConfig));
  gt.writeFile("USER.CTL", original);

  ProgramRun first = runTalvoIn(gt);
  EXPECT_EQ(first.exitCode, 0) << first.output;
  const std::string lowered = withLevel(original, 1, 'X');
  EXPECT_TRUE(sameBytes(gt.readFile("USER.CTL"), lowered));
  EXPECT_TRUE(sameBytes(gt.readFile("USER.OLX"), original));
  EXPECT_FALSE(gt.exists("$$USER!.CTL"));
  EXPECT_EQ(occurrences(first.output, "AUTODOWNGRADE MODE ACTIVATED"), 1u);
  EXPECT_EQ(occurrences(first.output, "WRITING RECORD......"), 1u) << "the log says it once";

  ProgramRun second = runTalvoIn(gt);
  EXPECT_EQ(second.exitCode, 0) << second.output;
  EXPECT_TRUE(sameBytes(gt.readFile("USER.OLX"), lowered));
  EXPECT_TRUE(sameBytes(gt.readFile("USER.CTL"), lowered));
}

// The console is only a display: a log reader that went away (`talvo | head -1`) must not
// stop the run halfway, with the sweep undone and $$USER!.CTL left behind.
TEST(AutomaticModeEndToEnd, ARunWhoseOutputNobodyReadsStillCompletes) {
  ScratchDirectory gt;
  const std::string original = patternedUserFile(threeCallersSecondOffends());
  gt.writeFile("TALVO.CFG", configFileOf(kAutomaticConfig));
  gt.writeFile("USER.CTL", original);

  ProgramRun run = runTalvoIn(gt, true);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(sameBytes(gt.readFile("USER.CTL"), withLevel(original, 1, 'X')));
  EXPECT_TRUE(sameBytes(gt.readFile("USER.OLX"), original));
  EXPECT_FALSE(gt.exists("$$USER!.CTL"));
}

TEST(AutomaticModeEndToEnd, AReadOnlyLeftBehindNewUserFileEndsTheRunWithCode1) {
  ScratchDirectory gt;
  const std::string original = patternedUserFile(threeCallersSecondOffends());
  gt.writeFile("TALVO.CFG", configFileOf(kAutomaticConfig));
  gt.writeFile("USER.CTL", original);
  gt.writeFile("$$USER!.CTL", "");
  gt.makeReadOnly("$$USER!.CTL");

  ProgramRun run = runTalvoIn(gt);
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("      Unable to OPEN USER.CTL file "), std::string::npos)
      << run.output;
  EXPECT_TRUE(sameBytes(gt.readFile("USER.CTL"), original));
  EXPECT_FALSE(gt.exists("USER.OLX"));
}

}  // namespace
}  // namespace talvo::testing
