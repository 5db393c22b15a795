// The journal's end read backwards: which runs it holds without their END and untold, and
// that a journal of millions of lines is read only as far back as its last run.
#include "common/journal_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/journal.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

constexpr const char* kNight = "2027-01-01T03:00:00Z";
constexpr const char* kMorning = "2027-01-01T08:00:00Z";
constexpr const char* kNoon = "2027-01-01T12:00:00Z";
constexpr const char* kNextNight = "2027-01-02T03:00:00Z";

std::string runLine(const char* time, JournalRunKind kind = JournalRunKind::kAutomatic) {
  return journalLine(JournalRun{.time = time, .kind = kind, .undoes = kNight});
}

std::string changeLines(const char* time, std::uint64_t count) {
  std::string lines;
  for (std::uint64_t record = 1; record <= count; ++record)
    lines += journalLine(
        JournalChange{.time = time, .record = record, .from = 'M', .to = 'X', .name = "CALLER"});
  return lines;
}

std::string endLine(const char* time, std::uint64_t changes = 0) {
  return journalLine(JournalEnd{.time = time, .changes = changes});
}

std::string cutOffLine(const char* time, const char* run, std::uint64_t changes) {
  return journalLine(JournalCutOff{.time = time, .run = run, .changes = changes});
}

std::string endedRun(const char* time, std::uint64_t changes,
                     JournalRunKind kind = JournalRunKind::kAutomatic) {
  return runLine(time, kind) + changeLines(time, changes) + endLine(time, changes);
}

struct TailCase {
  const char* name;
  std::string journal;
  CutOffLook look;
  std::vector<CutOffRun> cutOff;
  friend void PrintTo(const TailCase& c, std::ostream* out) { *out << c.name; }
};

class JournalTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(JournalTail, FindsTheRunsCutOffAndNotYetTold) {
  const TailCase& c = GetParam();
  EXPECT_EQ(cutOffRunsIn(c.journal, c.look), c.cutOff);
  // The same through the file layer, whose reads go back a block at a time.
  TestPlatform test;
  test.directory.writeFile(kJournalName, c.journal);
  std::vector<CutOffRun> read;
  ASSERT_EQ(readCutOffRuns(test.files, c.look, read), 0);
  EXPECT_EQ(read, c.cutOff);
}

constexpr auto kSince = CutOffLook::kSinceLastBatchRun;
constexpr auto kLast = CutOffLook::kLastRun;
constexpr auto kAutomatic = JournalRunKind::kAutomatic;
constexpr auto kQuick = JournalRunKind::kQuick;
constexpr auto kUndo = JournalRunKind::kUndo;
const std::string kCutOff = runLine(kNight) + changeLines(kNight, 3);  // killed in its level pass

INSTANTIATE_TEST_SUITE_P(
    Journals, JournalTail,
    ::testing::Values(
        TailCase{"Empty", "", kSince, {}},
        TailCase{"LastRunEnded", endedRun(kNight, 3), kSince, {}},
        TailCase{"LastRunHeldBack",
                 runLine(kNight) + journalLine(JournalHeld{.time = kNight, .changes = 9}) +
                     endLine(kNight),
                 kSince,
                 {}},
        TailCase{"LastRunWithoutItsEnd", kCutOff, kSince, {{kNight, kAutomatic, 3}}},
        TailCase{"KilledBeforeAnyChange", runLine(kNight), kSince, {{kNight, kAutomatic, 0}}},
        TailCase{"AnUndoWithoutItsEnd",
                 endedRun(kNight, 3) + runLine(kMorning, kUndo) + changeLines(kMorning, 2),
                 kSince,
                 {{kMorning, kUndo, 2}}},
        // Killed while writing a line: only its whole lines count, also once the next run
        // has ended the line it cut off.
        TailCase{"KilledInALine",
                 kCutOff + changeLines(kNight, 1).substr(0, 30),
                 kSince,
                 {{kNight, kAutomatic, 3}}},
        TailCase{"ALineEndedAsCutOff",
                 kCutOff + changeLines(kNight, 1).substr(0, 30) + kCutOffLineEnd,
                 kSince,
                 {{kNight, kAutomatic, 3}}},
        TailCase{"ChangesNotMadeAreNotCounted",
                 kCutOff + "NOTMADE " + kNight + " record=2 name=CALLER\n",
                 kSince,
                 {{kNight, kAutomatic, 2}}},
        TailCase{"LinesOfNoRunOfThisSystem",
                 kCutOff + "RUN \x1b[2J AUTOMATIC\nnoise\n\n",
                 kSince,
                 {{kNight, kAutomatic, 3}}},
        // Told by the next run: with automatic mode off its CUTOFF line stands alone; an
        // automatic run's stands after its own END.
        TailCase{
            "ToldByARunThatOnlyReports", kCutOff + cutOffLine(kNextNight, kNight, 3), kSince, {}},
        TailCase{"ToldByAnAutomaticRun",
                 kCutOff + endedRun(kNextNight, 2) + cutOffLine(kNextNight, kNight, 3),
                 kSince,
                 {}},
        TailCase{"OnlyTheLastBatchRunCounts", kCutOff + endedRun(kNextNight, 2), kSince, {}},
        // The logons of the day do not hide the night's run from the next night's report;
        // quick mode itself looks at the last run only.
        TailCase{"BehindTheQuickRunsOfTheDay",
                 kCutOff + endedRun(kMorning, 1, kQuick) + endedRun(kNoon, 1, kQuick),
                 kSince,
                 {{kNight, kAutomatic, 3}}},
        TailCase{
            "QuickModeLooksAtTheLastRunOnly", kCutOff + endedRun(kMorning, 1, kQuick), kLast, {}},
        TailCase{"AQuickRunCutOffToo",
                 kCutOff + runLine(kMorning, kQuick) + changeLines(kMorning, 1),
                 kSince,
                 {{kNight, kAutomatic, 3}, {kMorning, kQuick, 1}}},
        TailCase{"AQuickRunCutOffSeenByQuickMode",
                 kCutOff + runLine(kMorning, kQuick) + changeLines(kMorning, 1),
                 kLast,
                 {{kMorning, kQuick, 1}}},
        TailCase{"ABatchRunEndsTheLookBack",
                 kCutOff + endedRun(kMorning, 2) + endedRun(kNoon, 1, kQuick),
                 kSince,
                 {}}),
    [](const auto& param) { return std::string(param.param.name); });

// A journal of millions of lines: its end tells whether the last run ended, and only a last
// run without its END is read back, to its RUN line, the lines before never.
TEST(JournalTailOfALongJournal, IsReadFromItsEndOnly) {
  const std::string earlier = endedRun(kMorning, 60000);
  const std::string lastRun = runLine(kNight) + changeLines(kNight, 20000);
  ASSERT_GT(earlier.size(), 4 * 1024 * 1024u);
  struct Case {
    std::string journal;
    std::vector<CutOffRun> cutOff;
    std::size_t bytesRead;  // at most
  };
  for (const Case& c : {Case{earlier + lastRun, {{kNight, kAutomatic, 20000}}, lastRun.size()},
                        Case{earlier + lastRun + endLine(kNight), {}, 1}}) {
    TestPlatform test;
    test.directory.writeFile(kJournalName, c.journal);
    std::vector<CutOffRun> read;
    ASSERT_EQ(readCutOffRuns(test.files, kSince, read), 0);
    EXPECT_EQ(read, c.cutOff);
    const std::size_t blocks = (c.bytesRead + kJournalTailBlock - 1) / kJournalTailBlock;
    EXPECT_LE(std::size_t(test.files.count(FileOperation::kRead, kJournalName)), blocks + 1);
  }
}

TEST(JournalTailOfNoJournal, IsNoRunAndAFailedReadItsError) {
  TestPlatform test;
  std::vector<CutOffRun> read{{kNight, kAutomatic, 1}};
  EXPECT_EQ(readCutOffRuns(test.files, kSince, read), 0);
  EXPECT_TRUE(read.empty());
  test.directory.writeFile(kJournalName, kCutOff);
  test.files.failOn(FileOperation::kRead, kJournalName, EIO);
  EXPECT_EQ(readCutOffRuns(test.files, kSince, read), EIO);
  EXPECT_FALSE(test.files.holdsOpen(kJournalName));
}

}  // namespace
}  // namespace talvo::testing
