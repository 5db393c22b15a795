// talvo's own options, read the GNU way among the DOS program's words, which stay as given.
#include "enforcer/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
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
      {{"--undo", "2027-01-02"}, TalvoAction::kUndo, false, {}, "2027-01-02"},
      {{"-n", "--undo"}, TalvoAction::kUndo, true, {}, ""},
      {{"--max-changes", "5", "/q"}, TalvoAction::kRun, false, {"/q"}, ""},
      {{"-x", "--dry-run"}, TalvoAction::kRun, true, {"-x"}, ""},
      // Unique prefixes, and the value after = or as the next word.
      {{"--dry"}, TalvoAction::kRun, true, {}, ""},
      {{"--u", "2027-01-02T03:00:00Z"}, TalvoAction::kUndo, false, {}, "2027-01-02T03:00:00Z"},
      {{"--max=5", "Q"}, TalvoAction::kRun, false, {"Q"}, ""},
      {{"Q", "-n"}, TalvoAction::kRun, true, {"Q"}, ""},  // the dry run of quick mode
      // -- ends the options: what follows is the DOS program's, -n and --undo too.
      {{"--"}, TalvoAction::kRun, false, {}, ""},
      {{"--", "-n", "--undo"}, TalvoAction::kRun, false, {"-n", "--undo"}, ""},
      {{"-n", "--", "Q"}, TalvoAction::kRun, true, {"Q"}, ""},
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

// Words of the DOS program that look like short options or clusters of them stay whole and
// in their place, parameter 1 first, as the DOS program always took them.
TEST(TalvoCommand, DosWordsStayWordsWhateverTheyLookLike) {
  const std::vector<Words> cases = {
      {"-Q"},     {"/X"}, {"B"},   {"QUICK"},        {"/"},
      {"-"},      {"-h"}, {"-nQ"}, {"-Qn", "--dry"}, {"/Q", "-x", "Q"},
      {"-m", "5"}};
  for (const Words& given : cases) {
    const TalvoCommand command = parseTalvoCommand(given, std::nullopt);
    SCOPED_TRACE(::testing::PrintToString(given));
    EXPECT_EQ(command.action, TalvoAction::kRun);
    Words dosWords = given;
    std::erase(dosWords, "--dry");
    EXPECT_EQ(command.parameters, dosWords);
    EXPECT_EQ(command.dryRun, given.back() == "--dry");
  }
}

// A near miss of an option is a mistake to say, not a run to start.
TEST(TalvoCommand, AnyOtherDoubleDashParameterIsRefused) {
  for (const Words& given : std::vector<Words>{{"--dryrun"},
                                               {"--dry_run"},
                                               {"--DRY-RUN"},
                                               {"--hepl"},
                                               {"--dry-run=yes"},
                                               {"Q", "--verbose"},
                                               {"--max-changes"},
                                               {"--max-changes", "ten"},
                                               {"--max-changes=101%"},
                                               {"--max-changes", "-3"},
                                               {"--max-changes=10%,5%"},
                                               {"--max-changes=5,"},
                                               {"--undo=yesterday"}}) {
    const TalvoCommand command = parseTalvoCommand(given, std::nullopt);
    EXPECT_EQ(command.action, TalvoAction::kRefused) << ::testing::PrintToString(given);
    EXPECT_FALSE(command.refusal.empty());
  }
}

// Only the journal's own form of a time names a run; a day alone names that day's
// automatic run. Anything else is refused before a file is looked at.
TEST(TalvoCommand, TheUndoTakesTheJournalsTimeOrADayAndNothingElse) {
  for (const char* time : {"2027-01-02T03:00:00Z", "2026-12-31T23:59:59Z", "2027-01-02"})
    EXPECT_EQ(parseTalvoCommand({"--undo", time}, std::nullopt).undoRun, time);
  const char* misses[] = {"yesterday",
                          "2026-12-31T03:00:00",
                          "2026-12-31 03:00:00Z",
                          "2026-12-31t03:00:00z",
                          "2026-12-31T03:00Z",
                          "2026-13-01",
                          "2026-12-32",
                          "2026-12-31T24:00:00Z",
                          "2026-12-31T03:60:00Z",
                          "26-12-31",
                          "2026-1-31",
                          "Q",
                          ""};
  for (const char* miss : misses) {
    SCOPED_TRACE(miss);
    const TalvoCommand apart = parseTalvoCommand({"--undo", miss}, std::nullopt);
    const TalvoCommand joined = parseTalvoCommand({std::string("--undo=") + miss}, std::nullopt);
    EXPECT_EQ(joined.action, TalvoAction::kRefused);
    // "--undo" followed by an empty word is still a value given, and no time.
    EXPECT_EQ(apart.action, TalvoAction::kRefused);
  }
  // The undo takes no DOS parameter: a time split in two is a mistake, not a choice.
  EXPECT_EQ(parseTalvoCommand({"--undo", "2026-12-31", "03:00:00Z"}, std::nullopt).action,
            TalvoAction::kRefused);
  EXPECT_EQ(parseTalvoCommand({"Q", "--undo"}, std::nullopt).action, TalvoAction::kRefused);
}

TEST(TalvoCommand, TheLimitComesFromTheOptionOrElseTheEnvironment) {
  EXPECT_EQ(parseTalvoCommand({}, "10%").maxChanges->asGiven, "10%");
  EXPECT_EQ(parseTalvoCommand({"--max-changes=7"}, "10%").maxChanges->asGiven, "7");
  EXPECT_EQ(parseTalvoCommand({"--max-changes=7"}, "lots").maxChanges->asGiven, "7");
  EXPECT_FALSE(parseTalvoCommand({}, std::nullopt).maxChanges);
}

// Only a batch run is held back by the limit, so only a batch run (and its dry run) refuses
// a bad one from the environment: a logon check or an undo goes ahead without it.
TEST(TalvoCommand, ABadLimitInTheEnvironmentStopsOnlyABatchRun) {
  struct Case {
    Words given;
    bool batch;
  } cases[] = {{{}, true},           {{"-n"}, true},      {{"/X"}, true},
               {{"-Q"}, true},       {{"Q"}, false},      {{"/q"}, false},
               {{"q", "-n"}, false}, {{"--undo"}, false}, {{"--undo", "-n"}, false}};
  for (const Case& c : cases) {
    for (const char* bad : {"foo", "", "10", "10%"}) {
      const bool valid = std::string(bad).starts_with("10");
      const TalvoCommand command = parseTalvoCommand(c.given, bad);
      SCOPED_TRACE(::testing::PrintToString(c.given) + " with " + bad);
      EXPECT_EQ(command.action == TalvoAction::kRefused, c.batch && !valid);
      EXPECT_EQ(command.maxChanges.has_value(), c.batch && valid);
    }
  }
  // Given on the command line, a bad limit is a usage mistake whatever the run.
  EXPECT_EQ(parseTalvoCommand({"--max-changes=foo", "Q"}, std::nullopt).action,
            TalvoAction::kRefused);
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

// A count and a share together: held back only when over both, so that a small board's
// ordinary night passes on the count and a big board's on the share.
TEST(ChangeLimit, ACountAndAShareTogetherHoldBackOnlyWhenOverBoth) {
  struct Case {
    const char* limit;
    std::uint64_t changes, callers;
    bool allowed;
  } cases[] = {
      {"50,10%", 4, 12, true},       {"50,10%", 50, 60, true},     {"50,10%", 51, 60, false},
      {"50,10%", 100, 1000, true},   {"50,10%", 101, 1000, false}, {"10%,50", 51, 60, false},
      {"10%,50", 100, 1000, true},   {"0,0%", 1, 1000, false},     {"0,0%", 0, 1000, true},
      {"50,100%", 1000, 1000, true},
  };
  for (const Case& c : cases) {
    const std::optional<ChangeLimit> limit = parseChangeLimit(c.limit);
    ASSERT_TRUE(limit) << c.limit;
    EXPECT_EQ(limit->allows(c.changes, c.callers), c.allowed)
        << c.limit << ": " << c.changes << " of " << c.callers;
    EXPECT_EQ(limit->asGiven, c.limit);
  }
  for (const char* bad :
       {"50,60", "5%,6%", "50,", ",10%", "50,10%,5", "50;10%", "5 ,10%", "50,101%", "-5,10%"})
    EXPECT_FALSE(parseChangeLimit(bad)) << bad;
}

}  // namespace
}  // namespace talvo
