// talvo's own options, taken out before the DOS program's parameter 1 is looked at.
#include "enforcer/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace talvo {
namespace {

using Words = std::vector<std::string>;

TEST(TalvoCommand, OptionsAreTakenOutAndTheRestIsTheDosProgramsOwn) {
  struct Case {
    Words given;
    TalvoAction action;
    bool dryRun;
    Words rest;
    std::string undoRun;
  } cases[] = {
      {{}, TalvoAction::kRun, false, {}, ""},
      {{"Q"}, TalvoAction::kRun, false, {"Q"}, ""},
      {{"--dry-run"}, TalvoAction::kRun, true, {}, ""},
      {{"-n"}, TalvoAction::kRun, true, {}, ""},
      {{"--undo"}, TalvoAction::kUndo, false, {}, ""},
      {{"--undo", "2027-01-02T03:00:00Z"}, TalvoAction::kUndo, false, {}, "2027-01-02T03:00:00Z"},
      {{"--undo=2027-01-02T03:00:00Z", "-n"}, TalvoAction::kUndo, true, {}, "2027-01-02T03:00:00Z"},
      {{"--undo", "Q"}, TalvoAction::kUndo, false, {"Q"}, ""},  // Q is no run's time
      {{"--max-changes", "5", "/q"}, TalvoAction::kRun, false, {"/q"}, ""},
      {{"-x", "--dry-run"},
       TalvoAction::kRun,
       true,
       {"-x"},
       ""},  // the DOS program's unknown parameter
  };
  for (const Case& c : cases) {
    const TalvoCommand command = parseTalvoCommand(c.given, std::nullopt);
    SCOPED_TRACE(::testing::PrintToString(c.given));
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.dryRun, c.dryRun);
    EXPECT_EQ(command.parameters, c.rest);
    EXPECT_EQ(command.undoRun, c.undoRun);
  }
}

// A near miss of an option is a mistake to say, not a run to start.
TEST(TalvoCommand, AnyOtherDoubleDashParameterIsRefused) {
  for (const Words& given : std::vector<Words>{{"--dryrun"},
                                               {"--dry_run"},
                                               {"--DRY-RUN"},
                                               {"--hepl"},
                                               {"--"},
                                               {"Q", "--verbose"},
                                               {"--max-changes"},
                                               {"--max-changes", "ten"},
                                               {"--max-changes=101%"},
                                               {"--max-changes", "-3"},
                                               {"--undo=yesterday"}}) {
    const TalvoCommand command = parseTalvoCommand(given, std::nullopt);
    EXPECT_EQ(command.action, TalvoAction::kRefused) << ::testing::PrintToString(given);
    EXPECT_FALSE(command.refusal.empty());
  }
}

TEST(TalvoCommand, TheLimitComesFromTheOptionOrElseTheEnvironment) {
  EXPECT_EQ(parseTalvoCommand({}, "10%").maxChanges->asGiven, "10%");
  EXPECT_EQ(parseTalvoCommand({"--max-changes=7"}, "10%").maxChanges->asGiven, "7");
  EXPECT_FALSE(parseTalvoCommand({}, std::nullopt).maxChanges);
  EXPECT_EQ(parseTalvoCommand({}, "lots").action, TalvoAction::kRefused);
}

TEST(ChangeLimit, AllowsUpToItsNumberOrShareAndNoMore) {
  const ChangeLimit five = *parseChangeLimit("5");
  EXPECT_TRUE(five.allows(5, 1000));
  EXPECT_FALSE(five.allows(6, 1000));
  const ChangeLimit tenPercent = *parseChangeLimit("10%");
  EXPECT_TRUE(tenPercent.allows(10, 100));
  EXPECT_FALSE(tenPercent.allows(11, 100));
  EXPECT_TRUE(tenPercent.allows(0, 0));
  EXPECT_FALSE(parseChangeLimit("0%")->allows(1, 1000000));
  EXPECT_TRUE(parseChangeLimit("100%")->allows(1000, 1000));
}

}  // namespace
}  // namespace talvo
