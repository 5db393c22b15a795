// A level lands only on the caller it was decided for: the board packs USER.CTL, rewrites a
// record or cuts the file at the moments around a level's store, and afterwards every record
// holds exactly what the board left with no level but the run's own on its own caller; the
// journal tells the changes made and no other, and a run that left a change undone says so.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/journal.h"
#include "enforcer/command_line.h"
#include "enforcer/talvo_run.h"
#include "enforcer/undo.h"
#include "tests/enforcer/automatic_mode_fixture.h"
#include "tests/support/gt_files.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

constexpr std::int64_t kNight = 1798772400;  // 2027-01-01T03:00:00Z

constexpr RatioConfig kConfig = kFullyAutomaticConfig;

const Caller kAnn{.name = "ANN LEE", .level = 'M', .filesUp = 5, .filesDown = 10};
const Caller kJohn{.name = "JOHN SMITH", .level = 'M', .filesUp = 0, .filesDown = 50};
const Caller kBob{.name = "BOB BROWN", .level = 'M', .filesUp = 1, .filesDown = 40};
const Caller kMary{.name = "MARY JONES", .level = 'M', .filesUp = 9, .filesDown = 12};

Caller at(Caller caller, std::uint8_t level) {
  caller.level = level;
  return caller;
}

class BoardAtTheStore : public ::testing::Test {
 protected:
  void board(const std::vector<Caller>& callers) {
    test.directory.writeFile("TALVO.CFG", configFileOf(kConfig));
    test.directory.writeFile("USER.CTL", userFileOf(callers));
  }
  // The board writes USER.CTL in place (a pack: the kept records from the start, the file
  // cut after them), as GT does through a handle of its own.
  void boardWrites(const std::vector<Caller>& callers) {
    test.directory.writeFile("USER.CTL", userFileOf(callers));
  }
  // The action runs once, at the occurrence-th call of operation on name.
  void atCall(FileOperation operation, const std::string& name, int occurrence,
              std::function<void()> action) {
    auto seen = std::make_shared<int>(0);
    test.files.afterCall(operation, name, [seen, occurrence, action] {
      if (++*seen == occurrence) action();
    });
  }
  int run(std::vector<std::string> parameters = {}) {
    test.platform.parameters = std::move(parameters);
    test.platform.secondsNow = [] { return kNight; };
    return runTalvo(test.platform);
  }
  int undo() {
    TalvoCommand command;
    command.action = TalvoAction::kUndo;
    return runUndo(test.files, command, kNight + 3600, out, err);
  }
  JournaledRun lastRun() const {
    const std::vector<JournaledRun> runs = readJournal(test.directory.readFile("TALVO.JNL"));
    EXPECT_FALSE(runs.empty());
    return runs.empty() ? JournaledRun{} : runs.back();
  }
  std::string userFile() const { return test.directory.readFile("USER.CTL"); }
  std::string notices() const {
    std::string all;
    for (const std::string& notice : test.notices) all += notice + "\n";
    return all;
  }

  TestPlatform test;
  std::ostringstream out, err;
};

std::vector<std::string> namesOf(const std::vector<JournalChange>& changes) {
  std::vector<std::string> names;
  for (const JournalChange& change : changes) names.push_back(change.name);
  return names;
}

std::vector<std::string> namesOf(const std::vector<JournalNotMade>& notMade) {
  std::vector<std::string> names;
  for (const JournalNotMade& change : notMade) names.push_back(change.name + " " + change.why);
  return names;
}

using Names = std::vector<std::string>;

struct Moment {
  const char* what;
  FileOperation operation;
  const char* file;
  int occurrence;
  std::vector<Caller> boardLeaves;  // what the board writes at that moment
  std::vector<Caller> after;        // USER.CTL after the run
  int exitCode;
  Names made, notMade;
  friend void PrintTo(const Moment& moment, std::ostream* out) { *out << moment.what; }
};

class AutomaticRunWithTheBoard : public BoardAtTheStore,
                                 public ::testing::WithParamInterface<Moment> {};

// ANN keeps her level, JOHN and BOB are offenders; the board acts once during the run.
TEST_P(AutomaticRunWithTheBoard, LevelsLandOnlyOnTheirCallersAndTheJournalTellsWhatWasDone) {
  const Moment& moment = GetParam();
  board({kAnn, kJohn, kBob, kMary});
  atCall(moment.operation, moment.file, moment.occurrence,
         [&] { boardWrites(moment.boardLeaves); });
  EXPECT_EQ(run(), moment.exitCode) << test.device.transcript();
  EXPECT_TRUE(sameBytes(userFile(), userFileOf(moment.after)));
  const JournaledRun night = lastRun();
  EXPECT_EQ(namesOf(night.changes), moment.made);
  EXPECT_EQ(namesOf(night.notMade), moment.notMade);
  ASSERT_TRUE(night.end.has_value());
  EXPECT_EQ(night.end->changes, moment.made.size());
  if (moment.exitCode == kUserFileKeptChangingExitCode) {
    EXPECT_NE(test.device.transcript().find("USER.CTL WAS PACKED DURING THE RUN - " +
                                            std::to_string(night.end->left) + " CALLERS KEEP"),
              std::string::npos)
        << test.device.transcript();
    EXPECT_NE(notices().find(std::to_string(night.end->left) + " callers keep their level"),
              std::string::npos)
        << notices();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, AutomaticRunWithTheBoard,
    ::testing::Values(
        // Right after the journal's flush, before any level is in: ANN packed out, the
        // others moved up. JOHN's and BOB's places now hold other callers.
        Moment{"PackedAfterTheJournalsFlush",
               FileOperation::kSync,
               "TALVO.JNL",
               1,
               {kJohn, kBob, kMary},
               {kJohn, kBob, kMary},
               kUserFileKeptChangingExitCode,
               {},
               {"JOHN SMITH moved", "BOB BROWN moved"}},
        // The last caller packed out: nobody moves, both levels land.
        Moment{"LastCallerPackedOut",
               FileOperation::kSync,
               "TALVO.JNL",
               1,
               {kAnn, kJohn, kBob},
               {kAnn, at(kJohn, 'X'), at(kBob, 'X')},
               0,
               {"JOHN SMITH", "BOB BROWN"},
               {}},
        // JOHN uploaded 100 files in the same gap: decided again, he keeps M; BOB is lowered.
        Moment{"RecordRewrittenWithNewFigures",
               FileOperation::kSync,
               "TALVO.JNL",
               1,
               {kAnn, Caller{.name = "JOHN SMITH", .level = 'M', .filesUp = 100, .filesDown = 50},
                kBob, kMary},
               {kAnn, Caller{.name = "JOHN SMITH", .level = 'M', .filesUp = 100, .filesDown = 50},
                at(kBob, 'X'), kMary},
               0,
               {"BOB BROWN"},
               {"JOHN SMITH changed"}},
        // Between the sweep and the level pass the board cut USER.CTL before BOB's record:
        // JOHN is lowered, BOB is gone, and nothing is written past the file's end.
        Moment{"CutBeforeAnOffenderBeforeTheLevelPass",
               FileOperation::kReplace,
               "$$USER!.CTL",
               1,
               {kAnn, kJohn},
               {kAnn, at(kJohn, 'X')},
               kUserFileKeptChangingExitCode,
               {"JOHN SMITH"},
               {}},
        // Right after JOHN's level went in, the board wrote his record back as it had read it
        // before: the level is not his, and the journal says so.
        Moment{"RecordWrittenOverTheLevel",
               FileOperation::kStore,
               "USER.CTL",
               1,
               {kAnn, kJohn, kBob, kMary},
               {kAnn, kJohn, at(kBob, 'X'), kMary},
               kUserFileKeptChangingExitCode,
               {"BOB BROWN"},
               {"JOHN SMITH overwritten"}}),
    [](const auto& moment) { return std::string(moment.param.what); });

// The board moved BOB into JOHN's record in the very moment JOHN's level went in, its copy
// writing BOB's record around the stored byte, so that BOB holds JOHN's new level. BOB's own
// level, from the backup, is given back to him, and both are named on standard error and in
// the journal.
TEST_F(BoardAtTheStore, ALevelThatLandedOnAnotherCallerIsSetBackAndNamesBoth) {
  board({kAnn, kJohn, kBob, kMary});
  atCall(FileOperation::kStore, "USER.CTL", 1, [&] { boardWrites({kAnn, at(kBob, 'X'), kMary}); });
  EXPECT_EQ(run(), kUserFileKeptChangingExitCode);
  EXPECT_TRUE(sameBytes(userFile(), userFileOf({kAnn, kBob, kMary})));
  const JournaledRun night = lastRun();
  EXPECT_EQ(namesOf(night.changes), Names{});
  EXPECT_EQ(namesOf(night.notMade), (Names{"BOB BROWN moved", "JOHN SMITH astray"}));
  ASSERT_EQ(night.astray.size(), 1u);
  EXPECT_EQ(night.astray[0].meantFor, "JOHN SMITH");
  EXPECT_EQ(night.astray[0].name, "BOB BROWN");
  EXPECT_EQ(night.astray[0].record, 2u);
  EXPECT_EQ(night.astray[0].setBack, std::optional<std::uint8_t>('M'));
  EXPECT_NE(notices().find("the level X meant for JOHN SMITH (record 2) landed on BOB BROWN, "
                           "whom the board moved there as it was written; he was given his own "
                           "level M back"),
            std::string::npos)
      << notices();
}

// A caller the board moved into the place who holds that level as his own (he was lowered
// before): no level went astray, and none is set back.
TEST_F(BoardAtTheStore, ACallerMovedInWhoHoldsTheLevelAsHisOwnKeepsIt) {
  board({kAnn, kJohn, at(kBob, 'X'), kMary});
  atCall(FileOperation::kStore, "USER.CTL", 1, [&] { boardWrites({kAnn, at(kBob, 'X'), kMary}); });
  EXPECT_EQ(run(), kUserFileKeptChangingExitCode);
  EXPECT_TRUE(sameBytes(userFile(), userFileOf({kAnn, at(kBob, 'X'), kMary})));
  const JournaledRun night = lastRun();
  EXPECT_EQ(namesOf(night.notMade), (Names{"JOHN SMITH moved"}));
  EXPECT_TRUE(night.astray.empty());
}

// Quick mode keeps no backup to tell the level of a caller the board moved into the place:
// the level that may have landed on him is named, not set back.
TEST_F(BoardAtTheStore, QuickModeNamesALevelThatMayHaveLandedOnAnotherCaller) {
  board({kAnn, kJohn, kBob});
  test.directory.writeFile("GTUSER.BBS", "M JOHN SMITH\r\n");
  test.platform.environment["GTPATH"] = test.directory.path();
  atCall(FileOperation::kStore, "USER.CTL", 1, [&] { boardWrites({kAnn, at(kBob, 'X')}); });
  EXPECT_EQ(run({"Q"}), kUserFileKeptChangingExitCode);
  EXPECT_TRUE(sameBytes(userFile(), userFileOf({kAnn, at(kBob, 'X')})));
  const JournaledRun logon = lastRun();
  ASSERT_EQ(logon.astray.size(), 1u);
  EXPECT_FALSE(logon.astray[0].setBack.has_value());
  EXPECT_NE(notices().find("may have landed on BOB BROWN, whom the board moved there as it was "
                           "written: check both callers' levels"),
            std::string::npos)
      << notices();
}

// Quick mode: the board packed out the first caller after the journal's flush, so JOHN's
// place holds BOB now. BOB keeps his level, and the journal shows no change made.
TEST_F(BoardAtTheStore, QuickModeLeavesTheCallerWhoMovedIntoThePlace) {
  board({kAnn, kJohn, kBob});
  test.directory.writeFile("GTUSER.BBS", "M JOHN SMITH\r\n");
  test.platform.environment["GTPATH"] = test.directory.path();
  atCall(FileOperation::kSync, "TALVO.JNL", 1, [&] { boardWrites({kJohn, kBob}); });
  EXPECT_EQ(run({"Q"}), kUserFileKeptChangingExitCode);
  EXPECT_TRUE(sameBytes(userFile(), userFileOf({kJohn, kBob})));
  const JournaledRun logon = lastRun();
  EXPECT_EQ(logon.run.kind, JournalRunKind::kQuick);
  EXPECT_EQ(namesOf(logon.changes), Names{});
  EXPECT_EQ(namesOf(logon.notMade), Names{"JOHN SMITH moved"});
  ASSERT_TRUE(logon.end.has_value());
  EXPECT_EQ(logon.end->changes, 0u);
  EXPECT_EQ(logon.end->left, 1u);
}

// The undo: the board packed out ANN after the undo's journal flush. Nobody gets the level
// the undo meant for another, and the undo does not end 0.
TEST_F(BoardAtTheStore, TheUndoLeavesCallersWhoMovedIntoThePlaces) {
  board({kAnn, kJohn, kBob, kMary});
  ASSERT_EQ(run(), 0);
  ASSERT_TRUE(sameBytes(userFile(), userFileOf({kAnn, at(kJohn, 'X'), at(kBob, 'X'), kMary})));
  atCall(FileOperation::kSync, "TALVO.JNL", 1, [&] {
    boardWrites({at(kJohn, 'X'), at(kBob, 'X'), kMary});
  });
  EXPECT_EQ(undo(), kUserFileKeptChangingExitCode) << out.str() << err.str();
  EXPECT_TRUE(sameBytes(userFile(), userFileOf({at(kJohn, 'X'), at(kBob, 'X'), kMary})));
  const JournaledRun undone = lastRun();
  EXPECT_EQ(undone.run.kind, JournalRunKind::kUndo);
  EXPECT_EQ(namesOf(undone.changes), Names{});
  EXPECT_NE(out.str().find("left alone, another caller stands there now: record 2"),
            std::string::npos)
      << out.str();
  EXPECT_NE(err.str().find("2 callers keep the level the run gave them"), std::string::npos)
      << err.str();
}

}  // namespace
}  // namespace talvo::testing
