// A run cut off in its level pass (killed, or the disk gone) is told by the next run: on
// standard error, at the top of TALVO.RPT and in the journal, so that the callers it lowered
// are never silently missing from every report; and the run after that tells it no more.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/journal.h"
#include "enforcer/command_line.h"
#include "enforcer/dry_run.h"
#include "enforcer/talvo_run.h"
#include "enforcer/undo.h"
#include "rules/report_entries.h"
#include "tests/enforcer/automatic_mode_fixture.h"
#include "tests/support/gt_files.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

constexpr std::int64_t kNight = 1798772400;  // 2027-01-01T03:00:00Z
constexpr std::int64_t kDay = 86400;
const std::string kNightTime = "2027-01-01T03:00:00Z";

constexpr RatioConfig kAutomatic = kFullyAutomaticConfig;

RatioConfig reportsOnly() {
  RatioConfig config = kAutomatic;
  config.autoDowngrade = config.autoUpgrade = 0;
  return config;
}

// Three offenders lowered and one caller raised: four changes.
constexpr std::uint64_t kChanges = 4;
const std::vector<Caller> kBoard = {
    {.name = "ANN LEE", .level = 'M', .filesUp = 2, .filesDown = 10},
    {.name = "JOHN SMITH", .level = 'M', .filesUp = 0, .filesDown = 50},
    {.name = "BOB BROWN", .level = 'M', .filesUp = 1, .filesDown = 40},
    {.name = "LIZ KING", .level = 'X', .filesUp = 10, .filesDown = 20},
    {.name = "TOM GREEN", .level = 'N', .filesUp = 0, .filesDown = 99},
};

void prepare(TestPlatform& test) {
  test.directory.writeFile("TALVO.CFG", configFileOf(kAutomatic));
  test.directory.writeFile("USER.CTL", userFileOf(kBoard));
  test.directory.writeFile("GTUSER.BBS", "M ANN LEE\r\n");  // within her allowance
  test.platform.environment["GTPATH"] = test.directory.path();
}

int runAt(TestPlatform& test, std::int64_t at, std::vector<std::string> parameters = {}) {
  test.platform.parameters = std::move(parameters);
  test.platform.secondsNow = [at] { return at; };
  return runTalvo(test.platform);
}

int undoAt(TestPlatform& test, std::int64_t at) {
  TalvoCommand command;
  command.action = TalvoAction::kUndo;
  std::ostringstream out, err;
  return runUndo(test.files, command, at, out, err);
}

// The files a killed run left, for the next run on a layer without its faults.
void carryOver(const TestPlatform& from, TestPlatform& to) {
  for (const std::string& name : from.directory.names())
    to.directory.writeFile(name, from.directory.readFile(name));
  to.platform.environment["GTPATH"] = to.directory.path();
}

// The calls from the journal's first write, ahead of the first level, to its last (END).
std::pair<std::size_t, std::size_t> callsOfTheLevelPass(const TestPlatform& test) {
  std::size_t first = 0, last = 0;
  const std::vector<FileEvent>& log = test.files.log();
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].operation != FileOperation::kWrite || log[i].name != kJournalName) continue;
    if (first == 0) first = i;
    last = i;
  }
  return {first, last};
}

std::string toldOf(const TestPlatform& test, const std::string& errors = {}) {
  std::string told = errors;
  for (const std::string& notice : test.notices) told += notice + "\n";
  return told;
}

std::string cutOffNoticeOf(const std::string& run, const std::string& time,
                           const std::string& directory) {
  return "talvo: the " + run + " of " + time + (directory.empty() ? "" : " in " + directory) +
         " was cut off after " + std::to_string(kChanges) +
         " changes (killed or failed before its end): the callers it changed are in no report; "
         "see talvo-users --history\n";
}

std::string lastLineOf(const std::string& text) {
  const std::size_t start = text.rfind('\n', text.size() - 2);
  return text.substr(start == std::string::npos ? 0 : start + 1);
}

// The run after the cut-off one: what it writes, and what it tells on standard error.
struct NextRun {
  const char* name;
  std::function<int(TestPlatform&, std::string& errors)> run;
  bool writesReport;  // TALVO.RPT, and the CUTOFF line that keeps the next night quiet
  friend void PrintTo(const NextRun& c, std::ostream* out) { *out << c.name; }
};

const NextRun kNextRuns[] = {
    {"Automatic", [](TestPlatform& t, std::string&) { return runAt(t, kNight + kDay); }, true},
    {"ReportsOnly",
     [](TestPlatform& t, std::string&) {
       t.directory.writeFile("TALVO.CFG", configFileOf(reportsOnly()));
       const int exitCode = runAt(t, kNight + kDay);
       t.directory.writeFile("TALVO.CFG", configFileOf(kAutomatic));
       return exitCode;
     },
     true},
    {"QuickMode", [](TestPlatform& t, std::string&) { return runAt(t, kNight + 60, {"Q"}); },
     false},
    {"DryRun",
     [](TestPlatform& t, std::string& errors) {
       TalvoCommand command;
       command.dryRun = true;
       std::ostringstream out, err;
       const int exitCode = runDryRun(t.files, command, out, err);
       errors = err.str();
       return exitCode == 1 ? 0 : exitCode;  // 1: it would change levels
     },
     false},
};

class AfterACutOffRun : public ::testing::TestWithParam<NextRun> {};

TEST_P(AfterACutOffRun, TheNextRunTellsItAtAKillAtEachCallOfTheLevelPass) {
  const NextRun& next = GetParam();
  TestPlatform whole;
  prepare(whole);
  ASSERT_EQ(runAt(whole, kNight), 0);
  ASSERT_EQ(readJournal(whole.directory.readFile(kJournalName)).back().end->changes, kChanges);
  const auto [first, last] = callsOfTheLevelPass(whole);
  ASSERT_LT(first, last) << "the journal is written ahead of the levels, then ended";
  ASSERT_GT(whole.files.count(FileOperation::kStore, "USER.CTL"), 0);

  for (std::size_t kill = first; kill <= last; ++kill) {
    const std::string at = "killed at call " + std::to_string(kill);
    TestPlatform killed;
    prepare(killed);
    killed.files.failAtIndex(kill, EIO, true);  // nothing after it reaches the disk
    ASSERT_NE(runAt(killed, kNight), 0) << at;
    // Before the first line reached the journal no level was written, and there is nothing
    // to tell; from then on the run is cut off after every change it journaled.
    const bool cutOff = kill != first;

    TestPlatform nextNight;
    carryOver(killed, nextNight);
    const std::string journalBefore =
        nextNight.directory.exists(kJournalName) ? nextNight.directory.readFile(kJournalName) : "";
    std::string errors;
    ASSERT_EQ(next.run(nextNight, errors), 0) << at << "\n" << nextNight.device.transcript();
    const std::string told = toldOf(nextNight, errors);
    const std::string notice = cutOffNoticeOf(
        "run", kNightTime, std::string(next.name) == "DryRun" ? "" : nextNight.directory.path());
    EXPECT_EQ(told.find(notice) != std::string::npos, cutOff) << at << ": " << told;
    const std::string heading = offenderHeading(kAutomatic);
    if (next.writesReport) {
      const std::string report = nextNight.directory.readFile("TALVO.RPT");
      const std::string top = cutOff ? cutOffRunLine("RUN", kNightTime, kChanges) : "";
      EXPECT_EQ(report.rfind(top + heading, 0), 0u) << at << ":\n" << report;
      if (cutOff) {
        EXPECT_EQ(lastLineOf(nextNight.directory.readFile(kJournalName)),
                  "CUTOFF 2027-01-02T03:00:00Z run=" + kNightTime + " changes=4\n")
            << at;
      }
    } else if (nextNight.directory.exists(kJournalName)) {
      EXPECT_EQ(nextNight.directory.readFile(kJournalName), journalBefore) << at;
    }

    // The night after: told by a report once, it is told no more; told on standard error
    // alone, the report still tells it.
    TestPlatform nightAfter;
    carryOver(nextNight, nightAfter);
    ASSERT_EQ(runAt(nightAfter, kNight + 2 * kDay), 0) << at;
    const bool stillTold = cutOff && !next.writesReport;
    EXPECT_EQ(toldOf(nightAfter).find("was cut off") != std::string::npos, stillTold)
        << at << ": " << toldOf(nightAfter);
    EXPECT_EQ(nightAfter.directory.readFile("TALVO.RPT").rfind(heading, 0) == 0, !stillTold) << at;
  }
}

INSTANTIATE_TEST_SUITE_P(NextRuns, AfterACutOffRun, ::testing::ValuesIn(kNextRuns),
                         [](const auto& param) { return std::string(param.param.name); });

// An undo cut off after its levels, before its END: the callers it set back are told too.
TEST(ACutOffUndo, IsToldByTheNextBatchRun) {
  TestPlatform whole;
  prepare(whole);
  ASSERT_EQ(runAt(whole, kNight), 0);
  whole.files.clearLog();
  ASSERT_EQ(undoAt(whole, kNight + 3600), 0);
  const std::size_t undoEnd = callsOfTheLevelPass(whole).second;

  TestPlatform killed;
  prepare(killed);
  ASSERT_EQ(runAt(killed, kNight), 0);
  killed.files.failAtIndex(killed.files.callCount() + undoEnd, EIO, true);
  ASSERT_NE(undoAt(killed, kNight + 3600), 0);

  TestPlatform next;
  carryOver(killed, next);
  ASSERT_EQ(runAt(next, kNight + kDay), 0);
  EXPECT_EQ(next.directory.readFile("TALVO.RPT")
                .rfind(cutOffRunLine("UNDO", "2027-01-01T04:00:00Z", kChanges), 0),
            0u);
  EXPECT_NE(
      toldOf(next).find(cutOffNoticeOf("undo", "2027-01-01T04:00:00Z", next.directory.path())),
      std::string::npos)
      << toldOf(next);
}

}  // namespace
}  // namespace talvo::testing
