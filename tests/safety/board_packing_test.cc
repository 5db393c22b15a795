// GT packing USER.CTL (removing callers and moving the rest up, in place) or writing a
// caller's record again while talvo changes levels: a level lands only on the caller it was
// decided for, the file never grows back past the board's end, a run that could not do what
// it decided says so, and the journal tells the changes made. In-process at chosen calls of
// the file layer, the real program stopped after each of its flushes, and a large board
// packed by another process at random moments.
#include "tests/safety/board_packing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/gt_directory_generator.h"
#include "common/journal.h"
#include "enforcer/command_line.h"
#include "enforcer/talvo_run.h"
#include "enforcer/undo.h"
#include "tests/safety/safety_scenarios.h"
#include "tests/support/gt_files.h"
#include "tests/support/run_program.h"
#include "tests/support/skip.h"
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
      {.name = "JOHN SMITH", .level = 'M', .filesUp = 0, .filesDown = 12},   // offender
      {.name = "CO SYSOP", .level = 'B', .filesUp = 0, .filesDown = 300},    // exempt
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
              {"AfterTheFirstLevelWrite", FileOperation::kStore, "USER.CTL", 1}};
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
    const std::string kind =
        work == Work::kAutomatic ? "Automatic"
        : work == Work::kQuick
            ? "Quick" + std::string(callerOnLine.substr(0, 4) == "JOHN" ? "John" : "Ken")
            : "Undo";
    for (const Moment& moment : momentsOf(work))
      for (const NamedWork& board : boardWorks())
        cases.push_back(
            {kind + "_" + moment.label + "_" + board.label, work, moment, board, callerOnLine});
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
    return runTalvoAt(
        work == Work::kQuick ? std::vector<std::string>{"Q"} : std::vector<std::string>{}, kNight);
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
    boardWorks(c.board.work, test.directory.pathOf("USER.CTL"), aftermath);
    worked = true;
  });
  aftermath.exitCode = run(c.work);
  ASSERT_TRUE(worked) << "the run made no call " << c.moment.label;
  aftermath.after = test.directory.readFile("USER.CTL");
  aftermath.journaled = changesOfLastRun(journal(), journalKindOf(c.work));
  aftermath.named = namedAstrayOfLastRun(journal(), journalKindOf(c.work));
  expectOnlyDecidedChanges(aftermath, decide);
}

INSTANTIATE_TEST_SUITE_P(InProcess, BoardWorksDuringTheRun, ::testing::ValuesIn(packCases()),
                         [](const auto& param) { return param.param.label; });

// ---- The real program, stopped after a flush while the board works. ----

// strace's path, empty when it is not installed.
std::string straceProgram() {
  for (const char* path : {"/usr/bin/strace", "/bin/strace"})
    if (::access(path, X_OK) == 0) return path;
  return "";
}

// The process id strace names as stopped by the signal it injected, 0 while none is.
pid_t stoppedProcess(const std::string& straceLog) {
  std::ifstream log(straceLog);
  for (std::string line; std::getline(log, line);)
    if (line.find("--- stopped by SIGSTOP ---") != std::string::npos) return std::stoi(line);
  return 0;
}

// The run's environment under strace: the leak checker of a sanitizer build cannot work in
// a traced process (it traces the process itself), so it is off there.
std::map<std::string, std::string> underStrace(const std::string& directory) {
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  return {{"GTPATH", directory},
          {"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0"},
          {"LSAN_OPTIONS", "detect_leaks=0"}};
}

struct StoppedRun {
  int exitCode = -1;
  bool stopped = false;  // false: the run made fewer flushes
};

// The real talvo in directory under strace, stopped by a SIGSTOP right after its flush-th
// fsync; whileStopped runs then, and the program goes on with a SIGCONT.
StoppedRun runStoppedAfterFlush(const std::string& directory, const std::string& straceLog,
                                const std::vector<std::string>& parameters, int flush,
                                const std::function<void()>& whileStopped) {
  std::vector<std::string> words{
      "-f", "-qq",         "-o", straceLog,
      "-e", "trace=fsync", "-e", "inject=fsync:signal=SIGSTOP:when=" + std::to_string(flush),
      "--", TALVO_BINARY};
  words.insert(words.end(), parameters.begin(), parameters.end());
  ProgramRun program;
  std::atomic<bool> ended = false;
  std::thread running([&] {
    program = runProgram(straceProgram(), directory,
                         {.parameters = words, .environment = underStrace(directory)});
    ended = true;
  });
  StoppedRun run;
  while (!ended && !run.stopped) {
    if (const pid_t stopped = stoppedProcess(straceLog)) {
      whileStopped();
      ::kill(stopped, SIGCONT);
      run.stopped = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  running.join();
  run.exitCode = program.exitCode;
  return run;
}

struct StopCase {
  std::string label;
  Work work;
  NamedWork board;
  std::string callerOnLine = {};
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.label; }

std::vector<StopCase> stopCases() {
  std::vector<StopCase> cases;
  const std::tuple<const char*, Work, std::string> runs[] = {
      {"Automatic", Work::kAutomatic, ""},
      {"QuickJohn", Work::kQuick, "JOHN SMITH"},
      {"QuickKen", Work::kQuick, "KEN GRAY"},
      {"Undo", Work::kUndo, ""}};
  for (const auto& [kind, work, callerOnLine] : runs)
    for (const NamedWork& board : boardWorks())
      cases.push_back({std::string(kind) + "_" + board.label, work, board, callerOnLine});
  return cases;
}

std::vector<std::string> parametersOf(Work work) {
  if (work == Work::kQuick) return {"Q"};
  if (work == Work::kUndo) return {"--undo"};
  return {};
}

class RealProgramStoppedAfterEachFlush : public ::testing::TestWithParam<StopCase> {
 protected:
  void SetUp() override {
    if (!straceProgram().empty()) return;
    if (std::getenv("TALVO_CI")) FAIL() << "strace is missing: run tools/install-dependencies";
    TALVO_SKIP() << "needs strace (tools/install-dependencies installs it)";
  }
  // A fresh GT directory; for an undo, with the automatic run it undoes done.
  std::string prepare(const ScratchDirectory& scratch) const {
    std::filesystem::create_directory(scratch.pathOf("gt"));
    scratch.writeFile("gt/TALVO.CFG", configFileOf(kPackingConfig));
    scratch.writeFile("gt/USER.CTL", userFileOf(packingBoard()));
    scratch.writeFile("gt/GTUSER.BBS", "M " + GetParam().callerOnLine + "\r\n");
    ageFile(scratch, "gt/USER.CTL");
    if (GetParam().work == Work::kUndo) {
      EXPECT_EQ(runProgram(TALVO_BINARY, scratch.pathOf("gt")).exitCode, 0) << "the run to undo";
    }
    return scratch.pathOf("gt");
  }
};

TEST_P(RealProgramStoppedAfterEachFlush, EveryCallerKeepsItsLevelOrGetsTheOneDecidedForIt) {
  const StopCase& c = GetParam();
  int flushes = 0;
  for (bool stopped = true; stopped && !HasFatalFailure(); ++flushes) {
    SCOPED_TRACE("stopped after flush " + std::to_string(flushes + 1));
    ScratchDirectory scratch;
    const std::string directory = prepare(scratch);
    const std::string userFile = directory + "/USER.CTL";
    RunAftermath aftermath;
    aftermath.before = scratch.readFile("gt/USER.CTL");
    const std::string journalBefore =
        scratch.exists("gt/TALVO.JNL") ? scratch.readFile("gt/TALVO.JNL") : "";
    const Decision decide = decisionOf(c.work, c.callerOnLine, journalBefore);
    const StoppedRun run =
        runStoppedAfterFlush(directory, scratch.pathOf("strace.log"), parametersOf(c.work),
                             flushes + 1, [&] { boardWorks(c.board.work, userFile, aftermath); });
    stopped = run.stopped;
    if (!stopped) break;
    aftermath.exitCode = run.exitCode;
    aftermath.after = scratch.readFile("gt/USER.CTL");
    const std::string journal =
        scratch.exists("gt/TALVO.JNL") ? scratch.readFile("gt/TALVO.JNL") : "";
    aftermath.journaled = changesOfLastRun(journal, journalKindOf(c.work));
    aftermath.named = namedAstrayOfLastRun(journal, journalKindOf(c.work));
    expectOnlyDecidedChanges(aftermath, decide);
  }
  EXPECT_GT(flushes, 1) << "the run flushed nothing";
}

INSTANTIATE_TEST_SUITE_P(UnderStrace, RealProgramStoppedAfterEachFlush,
                         ::testing::ValuesIn(stopCases()),
                         [](const auto& param) { return param.param.label; });

// ---- Random: another process packs a large board at a random moment of the run. ----

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kLargeBoard = 30000;  // the sanitizers' build runs several times slower
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kLargeBoard = 30000;
#else
constexpr std::size_t kLargeBoard = 100000;
#endif
#else
constexpr std::size_t kLargeBoard = 100000;
#endif

// When the board starts its pack: a random time into the sweep, a random time after the
// backup is safe, or in the level pass, once the journal holds a random part of what an
// undisturbed run journals, or once it holds the lines of the last batch of levels.
enum class When { kDuringTheSweep, kBeforeTheLevelPass, kInTheLevelPass, kAtTheLastBatch };
// Which records the board removes.
enum class Where { kTheFirst, kTheMiddleOne, kTheLastThousand, kEveryFiftieth };

struct RandomPack {
  std::string label;
  When when;
  Where where;
  unsigned seed;
};

void PrintTo(const RandomPack& c, std::ostream* out) { *out << c.label; }

bool removedAt(Where where, std::size_t index, unsigned seed) {
  switch (where) {
    case Where::kTheFirst:
      return index == 0;
    case Where::kTheMiddleOne:
      return index == kLargeBoard / 2;
    case Where::kTheLastThousand:
      return index + 1000 >= kLargeBoard;
    case Where::kEveryFiftieth:
      return index % 50 == seed % 50;
  }
  return false;
}

std::size_t recordsLeft(Where where, unsigned seed) {
  std::size_t left = 0;
  for (std::size_t index = 0; index < kLargeBoard; ++index) left += !removedAt(where, index, seed);
  return left;
}

std::uint64_t sizeOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? std::uint64_t(status.st_size) : 0;
}

// A large GT directory made once, with what an undisturbed run journals there.
struct LargeBoard {
  LargeBoard() {
    bench::writeGtDirectory(template_.path(), kLargeBoard);
    users = template_.readFile("USER.CTL");
    settings = template_.readFile("TALVO.CFG");
    ScratchDirectory trial;
    copyTo(trial.path());
    EXPECT_EQ(runProgram(TALVO_BINARY, trial.path()).exitCode, 0) << "an undisturbed run";
    journalBytes = sizeOf(trial.pathOf("TALVO.JNL"));
  }
  void copyTo(const std::string& directory) const {
    std::filesystem::copy(template_.path(), directory, std::filesystem::copy_options::recursive);
  }
  ScratchDirectory template_;
  std::string users, settings;
  std::uint64_t journalBytes = 0;
};

const LargeBoard& largeBoard() {
  static const LargeBoard board;
  return board;
}

// The board's process: waits for its moment, packs, and ends; exit code 0 when it packed.
[[noreturn]] void boardProcess(const RandomPack& c, const std::string& directory) {
  std::mt19937 random(c.seed);
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  auto waitFor = [&](const std::function<bool()>& moment) {
    while (!moment())
      if (Clock::now() > deadline) ::_exit(2);
  };
  const std::string journal = directory + "/TALVO.JNL";
  switch (c.when) {
    case When::kDuringTheSweep:
      waitFor([&] { return ::access((directory + "/$$USER!.CTL").c_str(), F_OK) == 0; });
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
      break;
    case When::kBeforeTheLevelPass:
      waitFor([&] { return ::access((directory + "/USER.OLX").c_str(), F_OK) == 0; });
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 500));
      break;
    case When::kInTheLevelPass: {
      // Before the last batch's lines, so that some levels are still to be written.
      const std::uint64_t part = largeBoard().journalBytes * (5 + random() % 70) / 100;
      waitFor([&] { return sizeOf(journal) >= part; });
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 1000));
      break;
    }
    case When::kAtTheLastBatch:
      // The last batch may be small: only its lines and the END line are missing then.
      waitFor([&] { return sizeOf(journal) >= largeBoard().journalBytes * 995 / 1000; });
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
      break;
  }
  packUserFile(directory + "/USER.CTL", [&](std::size_t index, const UserRecord&) {
    return removedAt(c.where, index, c.seed);
  });
  ::_exit(::testing::Test::HasFailure() ? 1 : 0);
}

class BoardPacksALargeBoardAtRandom : public ::testing::TestWithParam<RandomPack> {};

TEST_P(BoardPacksALargeBoardAtRandom, NoCallerAtALevelThatIsNeitherAndNoGrowth) {
  const RandomPack& c = GetParam();
  const LargeBoard& board = largeBoard();
  ASSERT_GT(board.journalBytes, 0u) << "the undisturbed run journaled nothing";
  ScratchDirectory gt;
  board.copyTo(gt.path());
  ageFile(gt, "USER.CTL");
  const pid_t packer = ::fork();
  if (packer == 0) boardProcess(c, gt.path());
  ASSERT_GT(packer, 0);
  const ProgramRun run = runProgram(TALVO_BINARY, gt.path());
  int status = 0;
  ASSERT_EQ(::waitpid(packer, &status, 0), packer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the board did not pack during the run (exit " << WEXITSTATUS(status)
      << "); talvo: " << run.exitCode;
  RunAftermath aftermath;
  aftermath.before = board.users;
  aftermath.after = gt.readFile("USER.CTL");
  aftermath.exitCode = run.exitCode;
  if (gt.exists("TALVO.JNL"))  // none when the run ended before its levels (a cut-off file)
    aftermath.named = namedAstrayOfLastRun(gt.readFile("TALVO.JNL"), JournalRunKind::kAutomatic);
  RatioConfigBytes settings{};
  std::copy_n(board.settings.begin(), std::min(settings.size(), board.settings.size()),
              settings.begin());
  const RatioConfig config = unpackRatioConfig(settings);
  EXPECT_TRUE(everyCallerAtAnAllowedLevel(aftermath, automaticDecision(config)))
      << "talvo ended " << run.exitCode;
  EXPECT_LE(aftermath.after.size(), recordsLeft(c.where, c.seed) * kUserRecordSize)
      << "USER.CTL grew past the end the board left";
}

std::vector<RandomPack> randomPacks() {
  const std::pair<const char*, When> moments[] = {{"DuringTheSweep", When::kDuringTheSweep},
                                                  {"BeforeTheLevelPass", When::kBeforeTheLevelPass},
                                                  {"InTheLevelPass", When::kInTheLevelPass},
                                                  {"AtTheLastBatch", When::kAtTheLastBatch}};
  const std::pair<const char*, Where> places[] = {{"TheFirst", Where::kTheFirst},
                                                  {"TheMiddleOne", Where::kTheMiddleOne},
                                                  {"TheLastThousand", Where::kTheLastThousand},
                                                  {"EveryFiftieth", Where::kEveryFiftieth}};
  std::vector<RandomPack> packs;
  unsigned seed = 1;
  for (const auto& [moment, when] : moments) {
    for (const auto& [place, where] : places) {
      // The level pass, where the board does the most harm, at more moments than the rest.
      for (int draw = 0; draw < (when == When::kInTheLevelPass ? 3 : 1); ++draw, ++seed)
        packs.push_back({std::string(moment) + "_" + place + "_Seed" + std::to_string(seed), when,
                         where, seed});
    }
  }
  return packs;
}

INSTANTIATE_TEST_SUITE_P(Moments, BoardPacksALargeBoardAtRandom, ::testing::ValuesIn(randomPacks()),
                         [](const auto& param) { return param.param.label; });

}  // namespace
}  // namespace talvo::testing
