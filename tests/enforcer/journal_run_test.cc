// The journal in use: what automatic runs and quick runs write to it, the dry run that
// agrees with it, the limit that holds a run back, and the undo that reads it, over
// generated boards, with the board changing files between the steps.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/journal.h"
#include "enforcer/command_line.h"
#include "enforcer/dry_run.h"
#include "enforcer/talvo_run.h"
#include "enforcer/undo.h"
#include "platform/files/directory_lock.h"
#include "platform/files/posix_dos_files.h"
#include "rules/user_record.h"
#include "tests/enforcer/automatic_mode_fixture.h"
#include "tests/support/files/durability_tracking_files.h"
#include "tests/support/gt_files.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

constexpr std::int64_t kNight = 1798772400;  // 2027-01-01T03:00:00Z

constexpr RatioConfig kFiles = kFullyAutomaticConfig;

RatioConfig kilobytes() {
  RatioConfig c = kFiles;
  c.ratioBasis = 'b';
  c.freeAllowance = 1000;
  c.ratioFactor = 20;
  return c;
}
RatioConfig downgradeOnly() {
  RatioConfig c = kFiles;
  c.autoUpgrade = 0;
  return c;
}
RatioConfig exemptIsOffenderLevel() {  // an odd but possible set-up
  RatioConfig c = kFiles;
  c.exemptLevel = 'X';
  return c;
}

// Callers of every kind the rules tell apart: exempt levels, the offender level, counts
// around the free allowance and the ratio, on both bases.
std::vector<Caller> generatedBoard(unsigned seed, std::size_t size) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  const char levels[] = {'A', 'B', 'M', 'M', 'M', 'X', 'X', 'Q'};
  std::vector<Caller> callers;
  for (std::size_t i = 0; i < size; ++i) {
    Caller c;
    c.name = "CALLER " + std::to_string(i);
    c.level = std::uint8_t(levels[pick(8)]);
    c.filesUp = std::int16_t(pick(4));
    c.filesDown = std::int16_t(pick(3) == 0 ? 10 : pick(40));  // 10: the allowance itself
    c.kbUp = std::int16_t(pick(5) * 50);
    c.kbDown = pick(3) == 0 ? 1000 : pick(8000);
    if (pick(20) == 0) c.status = 1;  // not swept
    callers.push_back(c);
  }
  return callers;
}

class JournaledRuns : public ::testing::Test {
 protected:
  void board(const std::vector<Caller>& callers, const RatioConfig& config) {
    original = userFileOf(callers);
    test.directory.writeFile("TALVO.CFG", configFileOf(config));
    test.directory.writeFile("USER.CTL", original);
  }
  int run(std::vector<std::string> parameters = {}, std::int64_t at = kNight) {
    test.platform.parameters = std::move(parameters);
    test.platform.secondsNow = [at] { return at; };
    return runTalvo(test.platform);
  }
  int undo(bool dryRun = false, std::string which = "", std::int64_t at = kNight + 3600) {
    TalvoCommand command;
    command.action = TalvoAction::kUndo;
    command.dryRun = dryRun;
    command.undoRun = std::move(which);
    out.str("");
    return runUndo(test.files, command, at, out, err);
  }
  int dryRun(std::optional<ChangeLimit> limit = {}) {
    TalvoCommand command;
    command.dryRun = true;
    command.maxChanges = limit;
    out.str("");
    return runDryRun(test.files, command, out, err);
  }
  std::vector<JournaledRun> journal() const {
    return readJournal(test.directory.exists("TALVO.JNL") ? test.directory.readFile("TALVO.JNL")
                                                          : "");
  }
  std::string userFile() const { return test.directory.readFile("USER.CTL"); }

  TestPlatform test;
  std::string original;
  std::ostringstream out, err;
};

using Change = std::tuple<std::uint64_t, char, char>;  // record, from, to

std::vector<Change> changesOf(const JournaledRun& run) {
  std::vector<Change> changes;
  for (const JournalChange& c : run.changes)
    changes.emplace_back(c.record, char(c.from), char(c.to));
  return changes;
}

std::vector<Change> changesShown(const std::string& text) {
  std::vector<Change> changes;
  static const std::regex line(R"(^record (\d+): (.) -> (.) .*$)");
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    if (std::regex_match(l, m, line))
      changes.emplace_back(std::stoull(m[1]), m[2].str()[0], m[3].str()[0]);
  }
  return changes;
}

struct BoardCase {
  const char* what;
  unsigned seed;
  RatioConfig config;
};

class OverGeneratedBoards : public JournaledRuns,
                            public ::testing::WithParamInterface<BoardCase> {};

// The dry run says exactly what the run then does, and touches nothing doing so.
TEST_P(OverGeneratedBoards, TheDryRunAgreesWithTheJournalOfTheNextRun) {
  board(generatedBoard(GetParam().seed, 300), GetParam().config);
  const std::vector<std::string> before = test.directory.names();
  const int dryExit = dryRun();
  const std::vector<Change> shown = changesShown(out.str());
  EXPECT_EQ(test.directory.names(), before);
  EXPECT_EQ(userFile(), original);
  for (const FileEvent& event : test.files.log()) {
    EXPECT_NE(event.operation, FileOperation::kWrite) << event.name;
    EXPECT_NE(event.operation, FileOperation::kLockDirectory);
    EXPECT_NE(event.operation, FileOperation::kReplace);
    EXPECT_NE(event.mode, OpenMode::kCreateAnew) << event.name;
  }
  ASSERT_EQ(run(), 0) << test.device.transcript();
  const auto runs = journal();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(shown, changesOf(runs[0]));
  EXPECT_EQ(dryExit, shown.empty() ? 0 : 1);
  EXPECT_FALSE(shown.empty()) << "a board where nothing changes shows little";
}

// Undone, the run leaves USER.CTL as it found it, byte for byte; a second undo of the same
// run is told it was done and writes nothing.
TEST_P(OverGeneratedBoards, RunThenUndoGivesTheOriginalBackAndASecondUndoChangesNothing) {
  board(generatedBoard(GetParam().seed, 300), GetParam().config);
  ASSERT_EQ(run(), 0);
  ASSERT_NE(userFile(), original);
  EXPECT_EQ(undo(), 0) << err.str();
  EXPECT_TRUE(sameBytes(userFile(), original));
  const auto runs = journal();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].run.kind, JournalRunKind::kUndo);
  EXPECT_EQ(runs[1].run.undoes, runs[0].run.time);
  EXPECT_EQ(runs[1].changes.size(), runs[0].changes.size());
  const std::string journalUndone = test.directory.readFile("TALVO.JNL");
  EXPECT_EQ(undo(false, runs[0].run.time, kNight + 7200), kAlreadyUndoneExitCode);
  EXPECT_TRUE(sameBytes(userFile(), original));
  EXPECT_EQ(test.directory.readFile("TALVO.JNL"), journalUndone);
}

// After the undo the reports and bulletins are those of a run with automatic mode off over
// the user file the undo gave back: a caller set back to the offender level is listed again.
TEST_P(OverGeneratedBoards, AfterAnUndoTheOutputsAreThoseOfARunThatOnlyReports) {
  board(generatedBoard(GetParam().seed, 300), GetParam().config);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(undo(), 0) << err.str();
  TestPlatform reportsOnly;
  RatioConfig off = GetParam().config;
  off.autoDowngrade = off.autoUpgrade = 0;
  reportsOnly.directory.writeFile("TALVO.CFG", configFileOf(off));
  reportsOnly.directory.writeFile("USER.CTL", userFile());
  ASSERT_EQ(runTalvo(reportsOnly.platform), 0);
  for (const char* name : {"TALVO.RPT", "EXTALVO.RPT", "TALVO.BBS", "TALVO.CBS"})
    EXPECT_TRUE(sameBytes(test.directory.readFile(name), reportsOnly.directory.readFile(name)))
        << name;
  for (const std::string& name : test.directory.names())
    EXPECT_FALSE(name.starts_with("$$")) << name;
}

INSTANTIATE_TEST_SUITE_P(
    BoardsAndSettings, OverGeneratedBoards,
    ::testing::Values(BoardCase{"Files", 1, kFiles}, BoardCase{"Kilobytes", 2, kilobytes()},
                      BoardCase{"DowngradeOnly", 3, downgradeOnly()},
                      BoardCase{"ExemptIsTheOffenderLevel", 4, exemptIsOffenderLevel()},
                      BoardCase{"AnotherBoard", 5, kFiles}),
    [](const auto& board) { return std::string(board.param.what); });

// Between the run and the undo the board went on: the sysop set one lowered caller's level
// by hand, the last caller was removed, a new caller appended. Exactly those are left and
// listed; every other caller gets its level back.
TEST_F(JournaledRuns, UndoLeavesWhatTheBoardChangedSinceAndListsIt) {
  std::vector<Caller> callers = generatedBoard(7, 200);
  callers.back() = {.name = "LAST CALLER", .level = 'M', .filesUp = 0, .filesDown = 50};
  board(callers, kFiles);
  ASSERT_EQ(run(), 0);
  const JournaledRun night = journal()[0];
  ASSERT_GE(night.changes.size(), 3u);
  std::string file = userFile();
  const JournalChange byHand = night.changes[0];
  file[(byHand.record - 1) * kUserRecordSize + kAccessLevelOffset] = 'Q';
  ASSERT_EQ(night.changes.back().name, "LAST CALLER");
  file.resize(file.size() - kUserRecordSize);
  const std::string newcomer = userFileOf({{.name = "NEW CALLER", .level = 'X'}});
  file += newcomer;
  test.directory.writeFile("USER.CTL", file);

  EXPECT_EQ(undo(), 0) << err.str();
  std::string expected = original;
  expected[(byHand.record - 1) * kUserRecordSize + kAccessLevelOffset] = 'Q';
  expected.resize(expected.size() - kUserRecordSize);
  expected += newcomer;
  EXPECT_TRUE(sameBytes(userFile(), expected));
  EXPECT_NE(
      out.str().find("left alone, level changed since: record " + std::to_string(byHand.record)),
      std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("left alone, another caller stands there now: record 200"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find(std::to_string(night.changes.size() - 2) + " set back, 2 left alone"),
            std::string::npos)
      << out.str();
}

// The undo works under the directory's lock as a run does: while another program holds it,
// the undo says so and ends with the busy exit code, USER.CTL and TALVO.JNL as they were.
TEST_F(JournaledRuns, AnUndoFindingTheLockTakenChangesNothing) {
  board(generatedBoard(11, 100), kFiles);
  ASSERT_EQ(run(), 0);
  const std::string lowered = userFile();
  ASSERT_NE(lowered, original);
  const std::string journalBefore = test.directory.readFile("TALVO.JNL");
  PosixDosFiles other(test.directory.path());
  DirectoryLock held(other);
  ASSERT_EQ(held.take(0), 0);
  EXPECT_EQ(undo(), kDirectoryBusyExitCode);
  EXPECT_EQ(err.str(), "talvo: another run of talvo holds .: try again once it has ended\n");
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(userFile(), lowered);
  EXPECT_EQ(test.directory.readFile("TALVO.JNL"), journalBefore);
  held.release();
  EXPECT_EQ(undo(), 0) << "the lock is free again";
  EXPECT_TRUE(sameBytes(userFile(), original));
}

// A level set back is told only once USER.CTL is flushed to the disk: a flush that fails
// tells none. A journal the undo cannot write, or a report it could not make anew, stops it
// before any level, with the run's notice.
TEST_F(JournaledRuns, AnUndoTellsOnlyLevelsOnTheDiskAndStopsBeforeAnyAtAnOutputItCannotWrite) {
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    int exitCode;
    const char* line;
  } cases[] = {
      {"USER.CTL's flush fails",
       [this] { test.files.failOn(FileOperation::kSync, "USER.CTL", EIO); }, EIO,
       "talvo: flushing USER.CTL to disk in . failed: Input/output error (runtime error 5)"},
      {"read-only journal", [this] { test.directory.makeReadOnly("TALVO.JNL"); }, EACCES,
       "talvo: TALVO.JNL in . is read-only: talvo writes every level it changes to its journal "
       "first"},
      {"read-only report", [this] { test.directory.makeReadOnly("TALVO.RPT"); }, 1,
       "talvo: cannot create TALVO.RPT in .: Permission denied; no level was changed"},
      {"read-only bulletin", [this] { test.directory.makeReadOnly("TALVO.BBS"); }, EACCES,
       "talvo: creating TALVO.bbs in . failed: Permission denied (runtime error 13)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test.directory.writeFile("TALVO.JNL", "");
    for (const char* name : {"TALVO.JNL", "TALVO.RPT", "TALVO.BBS"})
      ::chmod(test.directory.pathOf(name).c_str(), 0644);
    board(generatedBoard(12, 100), kFiles);
    ASSERT_EQ(run(), 0);
    const std::string lowered = userFile();
    const std::string report = test.directory.readFile("TALVO.RPT");
    c.breakIt();
    err.str("");
    EXPECT_EQ(undo(), c.exitCode);
    EXPECT_EQ(out.str().find("set back record"), std::string::npos) << out.str();
    EXPECT_NE(err.str().find(c.line), std::string::npos) << err.str();
    EXPECT_EQ(test.directory.readFile("TALVO.RPT"), report);
    if (c.exitCode != EIO) {
      EXPECT_EQ(userFile(), lowered);
    }
  }
}

TEST_F(JournaledRuns, AnUndoThatOnlyShowsWritesNothing) {
  board(generatedBoard(8, 100), kFiles);
  ASSERT_EQ(run(), 0);
  const std::string lowered = userFile();
  const std::string journalBefore = test.directory.readFile("TALVO.JNL");
  EXPECT_EQ(undo(true), 0);
  EXPECT_EQ(userFile(), lowered);
  EXPECT_EQ(test.directory.readFile("TALVO.JNL"), journalBefore);
  EXPECT_NE(out.str().find("would set back record "), std::string::npos) << out.str();
}

TEST_F(JournaledRuns, QuickModeJournalsTheOneChangeItMakes) {
  board({{.name = "ANN LEE", .level = 'M', .filesUp = 2, .filesDown = 10},
         {.name = "JOHN SMITH", .level = 'M', .filesUp = 0, .filesDown = 50}},
        kFiles);
  test.directory.writeFile("GTUSER.BBS", "M JOHN SMITH\r\n");
  test.platform.environment["GTPATH"] = test.directory.path();
  ASSERT_EQ(run({"Q"}), 0);
  const auto runs = journal();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].run.kind, JournalRunKind::kQuick);
  EXPECT_EQ(changesOf(runs[0]), (std::vector<Change>{{2, 'M', 'X'}}));
  EXPECT_EQ(runs[0].changes[0].name, "JOHN SMITH");
  EXPECT_EQ(runs[0].changes[0].filesDown, 50);
  EXPECT_EQ(undo(), 0);
  EXPECT_TRUE(sameBytes(userFile(), original));
}

// Over the limit a run writes no level byte, keeps no backup, and its reports are those of a
// run with automatic mode off; at the limit it runs.
TEST_F(JournaledRuns, TheLimitHoldsBackARunOverItAndLetsOneAtItRun) {
  board(generatedBoard(9, 300), kFiles);
  ASSERT_EQ(dryRun(), 1);
  const std::size_t changes = changesShown(out.str()).size();
  test.directory.writeFile("USER.OLX", "last night's backup");

  EXPECT_EQ(run({"--max-changes", std::to_string(changes - 1)}), kHeldBackExitCode);
  for (const FileEvent& event : test.files.log())
    EXPECT_FALSE(event.operation == FileOperation::kWrite && event.name == "USER.CTL");
  EXPECT_EQ(userFile(), original);
  EXPECT_EQ(test.directory.readFile("USER.OLX"), "last night's backup");
  EXPECT_FALSE(test.directory.exists("$$USER!.CTL"));
  EXPECT_NE(test.device.transcript().find("TALVO HELD BACK - " + std::to_string(changes) +
                                          " CALLERS WOULD CHANGE LEVEL"),
            std::string::npos)
      << test.device.transcript();
  const auto held = journal();
  ASSERT_EQ(held.size(), 1u);
  ASSERT_TRUE(held[0].held);
  EXPECT_EQ(held[0].held->changes, changes);
  EXPECT_TRUE(held[0].changes.empty());

  TestPlatform reportsOnly;
  RatioConfig off = kFiles;
  off.autoDowngrade = off.autoUpgrade = 0;
  reportsOnly.directory.writeFile("TALVO.CFG", configFileOf(off));
  reportsOnly.directory.writeFile("USER.CTL", original);
  ASSERT_EQ(runTalvo(reportsOnly.platform), 0);
  for (const char* name : {"TALVO.RPT", "EXTALVO.RPT", "TALVO.BBS", "TALVO.CBS"})
    EXPECT_EQ(test.directory.readFile(name), reportsOnly.directory.readFile(name)) << name;

  EXPECT_EQ(run({"--max-changes", std::to_string(changes)}, kNight + 60), 0);
  EXPECT_NE(userFile(), original);
  EXPECT_EQ(journal().back().changes.size(), changes);
}

TEST_F(JournaledRuns, TheLimitAlsoComesFromTheEnvironmentAndAsAShare) {
  board(generatedBoard(10, 300), kFiles);
  test.platform.environment[kMaxChangesVariable] = "1%";
  EXPECT_EQ(run(), kHeldBackExitCode);
  EXPECT_EQ(userFile(), original);
  test.platform.environment[kMaxChangesVariable] = "100%";
  EXPECT_EQ(run({}, kNight + 60), 0);
  EXPECT_NE(userFile(), original);
}

// A run killed while it wrote the journal left a line without its end: the next run ends it
// first, so that its own lines stand whole and are read.
TEST_F(JournaledRuns, ALineACrashCutOffIsEndedBeforeTheNextRunAppends) {
  board(generatedBoard(11, 50), kFiles);
  test.directory.writeFile("TALVO.JNL", "RUN 2026-12-31T03:00:00Z AUTOMATIC basis=F allow");
  ASSERT_EQ(run(), 0);
  const std::string text = test.directory.readFile("TALVO.JNL");
  EXPECT_EQ(text.rfind("RUN 2026-12-31T03:00:00Z AUTOMATIC basis=F allow\t(cut off)\nRUN ", 0), 0u);
  ASSERT_EQ(journal().size(), 1u);
  EXPECT_FALSE(journal()[0].changes.empty());
}

// A power loss at any step of a run or of an undo: every level on the disk that is not the
// one before is in the journal on the disk, and an undo after the reboot sets every one back.
TEST(JournalAheadOfTheLevels, APowerLossAtAnyStepLeavesNoLevelTheJournalDoesNotTell) {
  const std::string users = userFileOf(generatedBoard(12, 60));
  auto levelsOutsideTheJournal = [](const std::string& before,
                                    const std::map<std::string, std::string>& disk) {
    const auto found = disk.find("USER.CTL");
    if (found == disk.end()) return std::string("no USER.CTL");
    const std::string& now = found->second;
    const auto journal = disk.contains("TALVO.JNL") ? readJournal(disk.at("TALVO.JNL"))
                                                    : std::vector<JournaledRun>{};
    for (std::size_t i = 0; i * kUserRecordSize < now.size(); ++i) {
      const char was = before[i * kUserRecordSize + kAccessLevelOffset];
      const char is = now[i * kUserRecordSize + kAccessLevelOffset];
      if (was == is) continue;
      bool told = false;
      for (const JournaledRun& run : journal)
        for (const JournalChange& c : run.changes) told |= c.record == i + 1 && char(c.to) == is;
      if (!told) return "record " + std::to_string(i + 1);
    }
    return std::string();
  };
  struct Crash {
    std::string before;
    std::size_t calls;
    std::map<std::string, std::string> disk;
  };
  auto attempt = [&](bool undoing, std::optional<std::size_t> at) {
    TestPlatform test;
    test.directory.writeFile("TALVO.CFG", configFileOf(kFiles));
    test.directory.writeFile("USER.CTL", users);
    test.platform.secondsNow = [] { return kNight; };
    if (undoing) {
      EXPECT_EQ(runTalvo(test.platform), 0);
    }
    Crash crash{test.directory.readFile("USER.CTL"), 0, {}};
    DurabilityTrackingFiles disk(test.files, test.directory.path());
    const std::size_t start = test.files.callCount();
    if (at) test.files.failAtIndex(start + *at, EIO, true);
    std::ostringstream out, err;
    if (undoing) {
      TalvoCommand command;
      command.action = TalvoAction::kUndo;
      runUndo(disk, command, kNight + 60, out, err);
    } else {
      Platform platform{disk, test.console, &test.graphics, {}, {}};
      platform.secondsNow = [] { return kNight; };
      runTalvo(platform);
    }
    crash.calls = test.files.callCount() - start;
    crash.disk = disk.afterPowerLoss();
    return crash;
  };
  for (bool undoing : {false, true}) {
    const Crash complete = attempt(undoing, std::nullopt);
    ASSERT_NE(complete.disk.at("USER.CTL"), complete.before) << "the work changes levels";
    for (std::size_t at = 0; at < complete.calls; ++at) {
      const Crash crash = attempt(undoing, at);
      const std::string where = std::string(undoing ? "an undo" : "a run") +
                                " losing power at call " + std::to_string(at);
      EXPECT_EQ(levelsOutsideTheJournal(crash.before, crash.disk), "") << where;
      // After the reboot, an undo gives the board back its levels of before the night.
      TestPlatform rebooted;
      for (const auto& [name, bytes] : crash.disk) rebooted.directory.writeFile(name, bytes);
      TalvoCommand command;
      command.action = TalvoAction::kUndo;
      std::ostringstream out, err;
      const int undone = runUndo(rebooted.files, command, kNight + 120, out, err);
      const auto journaled = crash.disk.contains("TALVO.JNL")
                                 ? readJournal(crash.disk.at("TALVO.JNL"))
                                 : std::vector<JournaledRun>{};
      // An undo whose END reached the disk is done: the next is told so.
      const bool undoneWhole = !journaled.empty() &&
                               journaled.back().run.kind == JournalRunKind::kUndo &&
                               journaled.back().end.has_value();
      if (crash.disk.contains("TALVO.JNL")) {
        EXPECT_EQ(undone, undoneWhole ? kAlreadyUndoneExitCode : 0) << where << ": " << err.str();
      }
      EXPECT_TRUE(sameBytes(rebooted.directory.readFile("USER.CTL"), users)) << where;
    }
  }
}

}  // namespace
}  // namespace talvo::testing
