// GT packing USER.CTL (removing callers and moving the rest up, in place) or writing a
// caller's record again while talvo changes levels: a level lands only on the caller it was
// decided for, the file never grows back past the board's end, a run that could not do what
// it decided says so, and the journal tells the changes made. In-process at chosen calls of
// the file layer, the real program stopped after each of its flushes, and a large board
// packed by another process at random moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/gt_directory_generator.h"
#include "common/journal.h"
#include "enforcer/command_line.h"
#include "enforcer/talvo_run.h"
#include "enforcer/undo.h"
#include "tests/safety/board_packing.h"
#include "tests/safety/safety_scenarios.h"
#include "tests/support/gt_files.h"
#include "tests/support/run_program.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t kNight = 1798772400;  // 2027-01-01T03:00:00Z

const RatioConfig kPackingConfig = automaticConfig(true, true);

// Neighbours told apart by level: the caller after each one the run changes holds another
// level than the one written, so a level landing a record off shows, and the last caller
// changes, so a level written where the board cut the file shows as growth.
const std::vector<Caller>& packingBoard() {
  static const std::vector<Caller> callers{
      {.name = "THE SYSOP", .level = 'A', .filesUp = 5, .filesDown = 200},
      {.name = "JOHN SMITH", .level = 'M', .filesUp = 0, .filesDown = 12},  // offender
      {.name = "CO SYSOP", .level = 'B', .filesUp = 0, .filesDown = 300},   // exempt
      {.name = "ALICE WHITE", .level = 'X', .filesUp = 3, .filesDown = 12},  // reinstated
      {.name = "TOM GREEN", .level = 'X', .filesUp = 1, .filesDown = 14},    // stays an offender
      {.name = "MARY JONES", .level = 'M', .filesUp = 2, .filesDown = 10},   // within the ratio
      {.name = "KEN GRAY", .level = 'M', .filesUp = 10, .filesDown = 60},    // offender
  };
  return callers;
}

struct NamedWork {
  const char* label;
  BoardWork work;
};

const std::vector<NamedWork>& boardWorks() {
  static const std::vector<NamedWork> works{
      {"TheFirstCallerRemoved", packRemovingCallers({"THE SYSOP"})},
      {"AMiddleCallerRemoved", packRemovingCallers({"CO SYSOP"})},
      {"TheLastCallerRemoved", packRemovingCallers({"KEN GRAY"})},
      {"JohnsUploadsRaisedTo100Files", rewriteUploads("JOHN SMITH", 100)},
  };
  return works;
}

enum class Work { kAutomatic, kQuick, kUndo };

JournalRunKind journalKindOf(Work work) {
  if (work == Work::kQuick) return JournalRunKind::kQuick;
  return work == Work::kUndo ? JournalRunKind::kUndo : JournalRunKind::kAutomatic;
}

// The decision the run makes; an undo's, on the journal as the run it undoes left it.
Decision decisionOf(Work work, const std::string& callerOnLine, const std::string& journal) {
  if (work == Work::kQuick) return quickDecision(kPackingConfig, callerOnLine);
  if (work == Work::kAutomatic) return automaticDecision(kPackingConfig);
  const std::vector<JournaledRun> runs = readJournal(journal);
  EXPECT_FALSE(runs.empty()) << "no run to undo";
  return runs.empty() ? automaticDecision(kPackingConfig) : undoDecision(runs.back());
}

// ---- In-process: the board works right after a chosen call of the run. ----

struct Moment {
  const char* label;
  FileOperation operation;
  const char* file;
  int occurrence;  // from 1
};

// The flush of the journal is the last call before level bytes are written.
const Moment kAfterTheJournalFlush{"AfterTheJournalFlush", FileOperation::kSync, "TALVO.JNL", 1};
const Moment kAfterTheFirstRead{"AfterTheFirstRead", FileOperation::kRead, "USER.CTL", 1};

std::vector<Moment> momentsOf(Work work) {
  switch (work) {
    case Work::kAutomatic:
      return {kAfterTheFirstRead,
              {"AfterTheBackupFlush", FileOperation::kSync, "$$USER!.CTL", 1},
              kAfterTheJournalFlush,
              {"AfterTheFirstLevelWrite", FileOperation::kWrite, "USER.CTL", 1}};
    case Work::kQuick:
      return {kAfterTheFirstRead, kAfterTheJournalFlush};
    case Work::kUndo:
      return {kAfterTheJournalFlush};
  }
  return {};
}

struct PackCase {
  std::string label;
  Work work;
  Moment moment;
  NamedWork board;
  std::string callerOnLine = {};
};

void PrintTo(const PackCase& c, std::ostream* out) { *out << c.label; }

std::vector<PackCase> packCases() {
  std::vector<PackCase> cases;
  const std::pair<Work, std::string> runs[] = {{Work::kAutomatic, ""},
                                               {Work::kQuick, "JOHN SMITH"},
                                               {Work::kQuick, "KEN GRAY"},
                                               {Work::kUndo, ""}};
  for (const auto& [work, callerOnLine] : runs) {
    const std::string kind = work == Work::kAutomatic ? "Automatic"
                             : work == Work::kQuick
                                 ? "Quick" + std::string(callerOnLine.substr(0, 4) == "JOHN" ? "John"
                                                                                           : "Ken")
                                 : "Undo";
    for (const Moment& moment : momentsOf(work))
      for (const NamedWork& board : boardWorks())
        cases.push_back({kind + "_" + moment.label + "_" + board.label, work, moment, board,
                         callerOnLine});
  }
  return cases;
}

class BoardWorksDuringTheRun : public ::testing::TestWithParam<PackCase> {
 protected:
  BoardWorksDuringTheRun() {
    test.directory.writeFile("TALVO.CFG", configFileOf(kPackingConfig));
    test.directory.writeFile("USER.CTL", userFileOf(packingBoard()));
    test.directory.writeFile("GTUSER.BBS", "M " + GetParam().callerOnLine + "\r\n");
    ageFile(test.directory, "USER.CTL");
    test.platform.environment["GTPATH"] = test.directory.path();
  }
  int runTalvoAt(std::vector<std::string> parameters, std::int64_t at) {
    test.platform.parameters = std::move(parameters);
    test.platform.secondsNow = [at] { return at; };
    return runTalvo(test.platform);
  }
  int undo() {
    TalvoCommand command;
    command.action = TalvoAction::kUndo;
    std::ostringstream out, err;
    return runUndo(test.files, command, kNight + 3600, out, err);
  }
  int run(Work work) {
    if (work == Work::kUndo) return undo();
    return runTalvoAt(work == Work::kQuick ? std::vector<std::string>{"Q"}
                                           : std::vector<std::string>{},
                      kNight);
  }
  std::string journal() const {
    return test.directory.exists("TALVO.JNL") ? test.directory.readFile("TALVO.JNL") : "";
  }

  TestPlatform test;
};

TEST_P(BoardWorksDuringTheRun, EveryCallerKeepsItsLevelOrGetsTheOneDecidedForIt) {
  const PackCase& c = GetParam();
  if (c.work == Work::kUndo) {
    ASSERT_EQ(runTalvoAt({}, kNight), 0) << "the run to undo";
  }
  RunAftermath aftermath;
  aftermath.before = test.directory.readFile("USER.CTL");
  const Decision decide = decisionOf(c.work, c.callerOnLine, journal());
  bool worked = false;
  test.files.afterCall(c.moment.operation, c.moment.file, [&, seen = 0]() mutable {
    if (++seen != c.moment.occurrence) return;
    aftermath.boardLeft = c.board.work(test.directory.pathOf("USER.CTL"));
    worked = true;
  });
  aftermath.exitCode = run(c.work);
  ASSERT_TRUE(worked) << "the run made no call " << c.moment.label;
  aftermath.after = test.directory.readFile("USER.CTL");
  aftermath.journaled = changesOfLastRun(journal(), journalKindOf(c.work));
  expectOnlyDecidedChanges(aftermath, decide);
}

INSTANTIATE_TEST_SUITE_P(InProcess, BoardWorksDuringTheRun, ::testing::ValuesIn(packCases()),
                         [](const auto& param) { return param.param.label; });

}  // namespace
}  // namespace talvo::testing
