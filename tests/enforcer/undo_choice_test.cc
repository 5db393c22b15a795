// Which run an undo sets back: a bare --undo after nights of every kind under a pinned
// clock, --undo with a time, a day and what only looks like one, and a run already undone.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/journal.h"
#include "enforcer/command_line.h"
#include "enforcer/talvo_run.h"
#include "enforcer/undo.h"
#include "rules/user_record.h"
#include "tests/enforcer/automatic_mode_fixture.h"
#include "tests/support/files/scratch_directory.h"
#include "tests/support/gt_files.h"
#include "tests/support/gzip.h"
#include "tests/support/run_program.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

constexpr std::int64_t kNight = 1798772400;  // 2027-01-01T03:00:00Z
constexpr std::int64_t kDay = 86400;

constexpr RatioConfig kFiles = kFullyAutomaticConfig;

// Callers who all keep their level until one downloads too much.
std::vector<Caller> boardOfGoodCallers() {
  std::vector<Caller> callers;
  for (int i = 0; i < 8; ++i)
    callers.push_back(
        {.name = "CALLER " + std::to_string(i), .level = 'M', .filesUp = 4, .filesDown = 10});
  return callers;
}

bool writesAnything(const std::vector<FileEvent>& log) {
  for (const FileEvent& event : log) {
    switch (event.operation) {
      case FileOperation::kWrite:
      case FileOperation::kStore:
      case FileOperation::kRename:
      case FileOperation::kReplace:
      case FileOperation::kErase:
      case FileOperation::kSync:
        return true;
      case FileOperation::kOpen:
        if (event.mode == OpenMode::kCreateAnew) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

enum class Step { kChanging, kUnchanged, kQuickChanging, kQuickUnchanged, kHeldBack, kUndo };

const char* nameOf(Step step) {
  switch (step) {
    case Step::kChanging:
      return "changing";
    case Step::kUnchanged:
      return "unchanged";
    case Step::kQuickChanging:
      return "quick logon that lowers";
    case Step::kQuickUnchanged:
      return "quick logon that keeps";
    case Step::kHeldBack:
      return "held back";
    case Step::kUndo:
      return "undo";
  }
  return "?";
}

// A board of good callers in automatic mode, its nights taken one by one on a pinned clock.
class Board {
 public:
  Board() {
    test.directory.writeFile("TALVO.CFG", configFileOf(kFiles));
    test.directory.writeFile("USER.CTL", userFileOf(boardOfGoodCallers()));
    test.platform.environment["GTPATH"] = test.directory.path();
    test.directory.writeFile("GTUSER.BBS", "M CALLER 7\r\n");
  }

  // The next good caller downloads far beyond the ratio; returns the caller's name.
  std::string makeAnOffender() {
    std::string file = test.directory.readFile("USER.CTL");
    const std::size_t at = nextOffender_++ * kUserRecordSize;
    UserRecordBytes bytes;
    std::copy_n(file.begin() + std::ptrdiff_t(at), kUserRecordSize, bytes.begin());
    UserRecord record = decodeUserRecord(bytes);
    record.filesDownloaded = 50;
    bytes = encodeUserRecord(record);
    std::copy(bytes.begin(), bytes.end(), file.begin() + std::ptrdiff_t(at));
    test.directory.writeFile("USER.CTL", file);
    return journalName(textOf(record.userName));
  }

  int run(std::vector<std::string> parameters, std::int64_t at) {
    test.platform.parameters = std::move(parameters);
    test.platform.secondsNow = [at] { return at; };
    return runTalvo(test.platform);
  }

  int undo(const std::string& which, std::int64_t at) {
    TalvoCommand command;
    command.action = TalvoAction::kUndo;
    command.undoRun = which;
    out.str("");
    err.str("");
    return runUndo(test.files, command, at, out, err);
  }

  // The step's run, at the step's night; its exit code.
  int take(Step step, std::int64_t at) {
    switch (step) {
      case Step::kChanging:
        makeAnOffender();
        return run({}, at);
      case Step::kUnchanged:
        return run({}, at);
      case Step::kQuickChanging:
        test.directory.writeFile("GTUSER.BBS", "M " + makeAnOffender() + "\r\n");
        return run({"Q"}, at);
      case Step::kQuickUnchanged:
        test.directory.writeFile("GTUSER.BBS", "M CALLER 7\r\n");
        return run({"Q"}, at);
      case Step::kHeldBack:
        makeAnOffender();
        return run({"--max-changes=0"}, at);
      case Step::kUndo:
        return undo("", at);
    }
    return -1;
  }

  std::string levels() const {
    std::string file = test.directory.readFile("USER.CTL"), levels;
    for (std::size_t at = kAccessLevelOffset; at < file.size(); at += kUserRecordSize)
      levels += file[at];
    return levels;
  }

  std::vector<JournaledRun> journal() const {
    return readJournal(test.directory.readFile("TALVO.JNL"));
  }

  TestPlatform test;
  std::ostringstream out, err;

 private:
  std::size_t nextOffender_ = 0;
};

class UndoChoice : public ::testing::Test, public Board {};

// After nights of every kind in a row, a bare undo sets back the last run that changed
// levels, says which, and gives the levels of before it; a second undo is told it was done
// and writes nothing.
TEST(NightsInARow, ABareUndoSetsBackTheLastRunThatChangedLevelsAndASecondIsToldItWasDone) {
  struct Case {
    std::vector<Step> nights;
    std::size_t undone;    // the night whose run the bare undo sets back
    std::string kindSaid;  // as the undo names it
  } cases[] = {
      {{Step::kChanging, Step::kUnchanged}, 0, "automatic, 1 change"},
      {{Step::kChanging, Step::kHeldBack}, 0, "automatic, 1 change"},
      {{Step::kChanging, Step::kQuickUnchanged}, 0, "automatic, 1 change"},
      {{Step::kChanging, Step::kQuickChanging}, 1, "quick, 1 change"},
      {{Step::kChanging, Step::kChanging, Step::kUnchanged, Step::kHeldBack},
       1,
       "automatic, 1 change"},
      // The night after the undo lowers the first offender again, and the second.
      {{Step::kChanging, Step::kUndo, Step::kChanging, Step::kUnchanged},
       2,
       "automatic, 2 changes"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (Step step : c.nights) trace += std::string(nameOf(step)) + ", ";
    SCOPED_TRACE(trace);
    Board board;
    std::vector<std::string> levelsBefore;
    for (std::size_t night = 0; night < c.nights.size(); ++night) {
      levelsBefore.push_back(board.levels());
      const int exit = board.take(c.nights[night], kNight + std::int64_t(night) * kDay);
      ASSERT_EQ(exit, c.nights[night] == Step::kHeldBack ? kHeldBackExitCode : 0)
          << board.test.device.transcript() << board.err.str();
    }
    const std::string undoneTime = journalTime(kNight + std::int64_t(c.undone) * kDay);
    const std::int64_t undoAt = kNight + std::int64_t(c.nights.size()) * kDay;

    ASSERT_EQ(board.undo("", undoAt), 0) << board.err.str();
    EXPECT_EQ(board.out.str().substr(0, board.out.str().find('\n')),
              "undoing the run of " + undoneTime + " (" + c.kindSaid + ")");
    EXPECT_EQ(board.journal().back().run.undoes, undoneTime);
    EXPECT_EQ(board.levels(), levelsBefore[c.undone]);

    const std::string userFile = board.test.directory.readFile("USER.CTL");
    const std::string journalText = board.test.directory.readFile("TALVO.JNL");
    board.test.files.clearLog();
    EXPECT_EQ(board.undo("", undoAt + 60), kAlreadyUndoneExitCode);
    EXPECT_NE(
        board.err.str().find("the run of " + undoneTime + " was undone at " + journalTime(undoAt)),
        std::string::npos)
        << board.err.str();
    EXPECT_FALSE(writesAnything(board.test.files.log()));
    EXPECT_EQ(board.test.directory.readFile("USER.CTL"), userFile);
    EXPECT_EQ(board.test.directory.readFile("TALVO.JNL"), journalText);
  }
}

// An undo named by its time is undone in turn: the levels are back as the night wrote them,
// and the night, in force again, is what the next bare undo sets back.
TEST_F(UndoChoice, UndoingAnUndoPutsTheNightsLevelsBack) {
  ASSERT_EQ(take(Step::kChanging, kNight), 0);
  const std::string afterNight = levels();
  ASSERT_EQ(undo("", kNight + 3600), 0) << err.str();
  ASSERT_NE(levels(), afterNight);
  const std::string undoTime = journalTime(kNight + 3600);
  ASSERT_EQ(undo(undoTime, kNight + 7200), 0) << err.str();
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
            "undoing the run of " + undoTime + " (undo of " + journalTime(kNight) + ", 1 change)");
  EXPECT_EQ(levels(), afterNight);
  EXPECT_EQ(undo(undoTime, kNight + 7300), kAlreadyUndoneExitCode);
  EXPECT_EQ(undo("", kNight + 10800), 0) << err.str();
  EXPECT_EQ(journal().back().run.undoes, journalTime(kNight));
  EXPECT_EQ(undo("", kNight + 14400), kAlreadyUndoneExitCode);
}

// Two nights; then --undo with each kind of word. Only the journal's own form of a time and
// a day act; the rest end with the usage (64) or the list of runs (1), and write nothing.
TEST_F(UndoChoice, OnlyTheJournalsTimeOrADayActsEveryOtherWordWritesNothing) {
  struct Case {
    std::vector<std::string> words;  // after "talvo"
    int exitCode;
    std::string undone;  // the run set back, when one is
  } cases[] = {
      {{"--undo", "2027-01-01T03:00:00Z"}, 0, "2027-01-01T03:00:00Z"},
      {{"--undo=2027-01-02"}, 0, "2027-01-02T03:00:00Z"},
      {{"--undo", "2027-01-01T03:00:00"}, kUsageExitCode, ""},
      {{"--undo", "2027-01-01 03:00:00Z"}, kUsageExitCode, ""},
      {{"--undo", "2027-01-01", "03:00:00Z"}, kUsageExitCode, ""},
      {{"--undo=2027-01-01t03:00:00z"}, kUsageExitCode, ""},
      {{"--undo", "2027-1-1"}, kUsageExitCode, ""},
      {{"--undo", "1798772400"}, kUsageExitCode, ""},
      {{"--undo", "yesterday"}, kUsageExitCode, ""},
      {{"--undo", "last"}, kUsageExitCode, ""},
      {{"--undo", "Q"}, kUsageExitCode, ""},
      {{"--undo", "2027-01-01T04:00:00Z"}, 1, ""},  // no run started then
      {{"--undo", "2027-01-05"}, 1, ""},            // no run that day
  };
  ASSERT_EQ(take(Step::kChanging, kNight), 0);
  ASSERT_EQ(take(Step::kChanging, kNight + kDay), 0);
  const std::string userFile = test.directory.readFile("USER.CTL");
  const std::string journalText = test.directory.readFile("TALVO.JNL");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    test.directory.writeFile("USER.CTL", userFile);
    test.directory.writeFile("TALVO.JNL", journalText);
    test.files.clearLog();
    out.str("");
    err.str("");
    const TalvoCommand command = parseTalvoCommand(c.words, std::nullopt);
    const int exit = command.action == TalvoAction::kRefused
                         ? kUsageExitCode
                         : runUndo(test.files, command, kNight + 3 * kDay, out, err);
    EXPECT_EQ(exit, c.exitCode) << err.str();
    if (!c.undone.empty()) {
      EXPECT_EQ(journal().back().run.undoes, c.undone);
      continue;
    }
    EXPECT_FALSE(writesAnything(test.files.log()));
    EXPECT_EQ(test.directory.readFile("USER.CTL"), userFile);
    EXPECT_EQ(test.directory.readFile("TALVO.JNL"), journalText);
    if (exit == 1) {
      // The runs the journal holds, newest first, for the sysop to name one.
      const std::string said = err.str();
      const std::size_t second = said.find("  2027-01-02T03:00:00Z  automatic, 1 change");
      const std::size_t first = said.find("  2027-01-01T03:00:00Z  automatic, 1 change");
      EXPECT_NE(second, std::string::npos) << said;
      EXPECT_LT(second, first) << said;
    }
  }
}

// A day with two automatic runs that changed levels names neither: both are listed.
TEST_F(UndoChoice, ADayOfTwoRunsThatChangedLevelsIsRefusedWithBoth) {
  ASSERT_EQ(take(Step::kChanging, kNight), 0);
  ASSERT_EQ(take(Step::kUnchanged, kNight + 3600), 0);  // the same day, no change: not counted
  ASSERT_EQ(take(Step::kChanging, kNight + 7200), 0);
  const std::string journalText = test.directory.readFile("TALVO.JNL");
  test.files.clearLog();
  EXPECT_EQ(undo("2027-01-01", kNight + kDay), 1);
  EXPECT_NE(err.str().find("more than one automatic run of 2027-01-01"), std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("2027-01-01T05:00:00Z  automatic, 1 change"), std::string::npos);
  EXPECT_NE(err.str().find("2027-01-01T03:00:00Z  automatic, 1 change"), std::string::npos);
  EXPECT_EQ(err.str().find("2027-01-01T04:00:00Z"), std::string::npos) << err.str();
  EXPECT_FALSE(writesAnything(test.files.log()));
  EXPECT_EQ(test.directory.readFile("TALVO.JNL"), journalText);
}

// The real program refuses a word that is no run's time with the usage and exit 64 before
// it opens anything; a bad TALVO_MAX_CHANGES does not stop the undo.
TEST(UndoCommandLine, TheRealProgramRefusesAWordThatIsNoTimeAndIgnoresTheLimitsVariable) {
  ScratchDirectory gt;
  gt.writeFile("TALVO.CFG", configFileOf(kFiles));
  std::vector<Caller> callers = boardOfGoodCallers();
  callers[0].filesDown = 50;
  gt.writeFile("USER.CTL", userFileOf(callers));
  ASSERT_EQ(runProgram(TALVO_BINARY, gt.path()).exitCode, 0);
  const std::string userFile = gt.readFile("USER.CTL");
  const std::string journalText = gt.readFile("TALVO.JNL");
  const std::vector<std::string> names = gt.names();

  const ProgramRun refused = runProgram(
      TALVO_BINARY, gt.path(), {.parameters = {"--undo", "yesterday"}, .errorsApart = true});
  EXPECT_EQ(refused.exitCode, kUsageExitCode);
  EXPECT_NE(refused.errors.find("Usage: talvo"), std::string::npos) << refused.errors;
  EXPECT_EQ(gt.names(), names);
  EXPECT_EQ(gt.readFile("USER.CTL"), userFile);
  EXPECT_EQ(gt.readFile("TALVO.JNL"), journalText);

  const ProgramRun undone = runProgram(TALVO_BINARY, gt.path(),
                                       {.parameters = {"--undo"},
                                        .environment = {{kMaxChangesVariable, "foo"}},
                                        .errorsApart = true});
  EXPECT_EQ(undone.exitCode, 0) << undone.errors;
  EXPECT_NE(undone.output.find("undoing the run of "), std::string::npos) << undone.output;
  EXPECT_TRUE(sameBytes(gt.readFile("USER.CTL"), userFileOf(callers)));
}

}  // namespace
}  // namespace talvo::testing

namespace talvo::testing {
namespace {

// Nights rotated away as logrotate leaves them: the last night in TALVO.JNL.1, the one
// before in TALVO.JNL.2.gz, and no TALVO.JNL since. A bare undo finds the last night in the
// rotation, an undo by time the night compressed; a corrupt rotation is told, nothing set back.
class RotatedUndo : public UndoChoice {
 protected:
  void rotate() {
    const auto path = [this](const char* name) {
      return std::filesystem::path(test.directory.path()) / name;
    };
    if (std::filesystem::exists(path("TALVO.JNL.1"))) {
      test.directory.writeFile("TALVO.JNL.2.gz", gzipped(test.directory.readFile("TALVO.JNL.1")));
      std::filesystem::remove(path("TALVO.JNL.1"));
    }
    std::filesystem::rename(path("TALVO.JNL"), path("TALVO.JNL.1"));
  }
};

TEST_F(RotatedUndo, TheRunsOfRotatedJournalsAreUndoneByTheirTimeOrAsTheLastRun) {
  const std::string before = levels();
  ASSERT_EQ(take(Step::kChanging, kNight), 0);
  rotate();
  const std::string afterFirst = levels();
  ASSERT_EQ(take(Step::kChanging, kNight + kDay), 0);
  rotate();

  ASSERT_EQ(undo("", kNight + 2 * kDay), 0) << err.str();
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
            "undoing the run of " + journalTime(kNight + kDay) + " (automatic, 1 change)");
  EXPECT_EQ(levels(), afterFirst);

  ASSERT_EQ(undo(journalTime(kNight), kNight + 2 * kDay + 60), 0) << err.str();
  EXPECT_EQ(levels(), before);
  EXPECT_EQ(undo(journalTime(kNight), kNight + 2 * kDay + 120), kAlreadyUndoneExitCode);

  std::string compressed = test.directory.readFile("TALVO.JNL.2.gz");
  compressed.resize(compressed.size() / 2);
  test.directory.writeFile("TALVO.JNL.2.gz", compressed);
  const std::string userFile = test.directory.readFile("USER.CTL");
  EXPECT_EQ(undo(journalTime(kNight), kNight + 3 * kDay), 1);
  EXPECT_NE(err.str().find("the runs older than " + journalTime(kNight + kDay) +
                           " are in TALVO.JNL.2.gz, which could not be read: it is not a whole "
                           "gzip file"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(test.directory.readFile("USER.CTL"), userFile);
}

}  // namespace
}  // namespace talvo::testing
