// TALVO.JNL's lines: written as documented, read back the same, a cut-off line skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/journal.h"

namespace talvo {
namespace {

const RatioConfig kSettings{.ratioBasis = 'F',
                            .freeAllowance = 10,
                            .ratioFactor = 5,
                            .autoDowngrade = 1,
                            .offenderLevel = 'X',
                            .reinstateLevel = 'M',
                            .exemptLevel = 'B'};

JournalChange johnSmith() {
  return {.time = "2027-01-02T03:00:00Z",
          .record = 2,
          .from = 'M',
          .to = 'X',
          .why = "offender",
          .filesUp = 0,
          .filesDown = 10,
          .kbUp = 0,
          .kbDown = 35,
          .ratio = "-",
          .name = "JOHN SMITH"};
}

TEST(JournalLines, AreOneGreppableLineEach) {
  EXPECT_EQ(journalLine(JournalRun{.time = "2027-01-02T03:00:00Z", .settings = kSettings}),
            "RUN 2027-01-02T03:00:00Z AUTOMATIC basis=F allowance=10 ratio=5 offender=X "
            "reinstate=M exempt=B downgrade=1 upgrade=0 bulletin=0 limit=-\n");
  EXPECT_EQ(journalLine(johnSmith()),
            "CHANGE 2027-01-02T03:00:00Z record=2 from=M to=X why=offender files=0/10 kb=0/35 "
            "ratio=- name=JOHN SMITH\n");
  EXPECT_EQ(journalLine(JournalEnd{.time = "2027-01-02T03:00:00Z", .changes = 1}),
            "END 2027-01-02T03:00:00Z changes=1 left=0\n");
}

// A name or level may hold any byte: each comes back as it was, and no line can be broken
// or forged by a name.
TEST(JournalLines, AnyByteOfANameOrLevelComesBackAsItWas) {
  JournalChange odd = johnSmith();
  odd.name = std::string("A%B\nCHANGE x name=\x1b[2J\x7f\xc9 ", 24);
  odd.from = '\r';
  odd.to = '%';
  const std::string line = journalLine(odd);
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  const auto runs = readJournal(journalLine(JournalRun{.time = odd.time}) + line);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].changes.size(), 1u);
  EXPECT_EQ(runs[0].changes[0].name, odd.name);
  EXPECT_EQ(runs[0].changes[0].from, '\r');
  EXPECT_EQ(runs[0].changes[0].to, '%');
  EXPECT_EQ(runs[0].changes[0].filesDown, 10);
}

// A CHANGE line is put together in place after what the journal's buffer holds: every field
// at its widest (each byte of the texts written as three, the numbers at their longest)
// comes out whole, and what was there before stays.
TEST(JournalLines, AChangeAtItsWidestIsAppendedWhole) {
  const std::string name(31, '\x01');
  const JournalChangeFields change{.time = "2027-01-02T03:00:00Z",
                                   .record = UINT64_MAX,
                                   .from = '%',
                                   .to = '\n',
                                   .why = "a b%",
                                   .filesUp = INT32_MIN,
                                   .filesDown = INT32_MIN,
                                   .kbUp = INT32_MIN,
                                   .kbDown = INT32_MAX,
                                   .ratio = "\x7f\x7f",
                                   .name = name};
  std::string out = "END 2027-01-01T03:00:00Z changes=0 left=0\n";
  const std::string before = out;
  appendJournalLine(out, change);
  std::string encodedName;
  for (int i = 0; i < 31; ++i) encodedName += "%01";
  EXPECT_EQ(out, before +
                     "CHANGE 2027-01-02T03:00:00Z record=18446744073709551615 from=%25 to=%0A "
                     "why=a%20b%25 files=-2147483648/-2147483648 kb=-2147483648/2147483647 "
                     "ratio=%7F%7F name=" +
                     encodedName + "\n");
  std::string alone;
  appendJournalLine(alone, {.time = "T",
                            .record = 0,
                            .from = 'A',
                            .to = 'B',
                            .why = "",
                            .filesUp = 0,
                            .filesDown = 0,
                            .kbUp = 0,
                            .kbDown = 0,
                            .ratio = "",
                            .name = " "});
  EXPECT_EQ(alone, "CHANGE T record=0 from=A to=B why= files=0/0 kb=0/0 ratio= name= \n");
}

TEST(JournalReader, TellsEachRunWithItsChangesAndEnd) {
  const std::string text =
      journalLine(JournalRun{.time = "2027-01-01T03:00:00Z", .settings = kSettings}) +
      journalLine(JournalHeld{.time = "2027-01-01T03:00:00Z", .changes = 9, .limit = "5"}) +
      journalLine(JournalEnd{.time = "2027-01-01T03:00:00Z"}) +
      journalLine(JournalRun{.time = "2027-01-02T03:00:00Z", .settings = kSettings}) +
      journalLine(johnSmith()) +
      journalLine(JournalEnd{.time = "2027-01-02T03:00:00Z", .changes = 1});
  const auto runs = readJournal(text);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].held->changes, 9u);
  EXPECT_TRUE(runs[0].changes.empty());
  EXPECT_EQ(runs[1].run.settings, kSettings);
  ASSERT_EQ(runs[1].changes.size(), 1u);
  EXPECT_EQ(runs[1].changes[0].record, 2u);
  EXPECT_EQ(runs[1].end->changes, 1u);
}

// A run killed as it wrote: the line without its end is not read, nor a CHANGE of no run.
TEST(JournalReader, SkipsACutOffLineAndChangesOfNoRun) {
  const std::string run = journalLine(JournalRun{.time = "2027-01-02T03:00:00Z"});
  const std::string change = journalLine(johnSmith());
  EXPECT_EQ(readJournal(run + change.substr(0, change.size() - 1))[0].changes.size(), 0u);
  EXPECT_EQ(readJournal(change).size(), 0u);
  EXPECT_EQ(readJournal("RUN 2027-01-02T03:00:00Z AUTOM\n").size(), 0u);
  EXPECT_EQ(readJournal(run.substr(0, 40) + kCutOffLineEnd).size(), 0u);
}

// A CUTOFF line belongs to the run it names, whichever run wrote it and wherever it stands,
// and takes no line from the runs around it.
TEST(JournalReader, GivesACutOffLineToTheRunItNames) {
  const JournalCutOff told{
      .time = "2027-01-03T03:00:00Z", .run = "2027-01-02T03:00:00Z", .changes = 1};
  EXPECT_EQ(journalLine(told), "CUTOFF 2027-01-03T03:00:00Z run=2027-01-02T03:00:00Z changes=1\n");
  const std::string cutOffRun =
      journalLine(JournalRun{.time = "2027-01-02T03:00:00Z"}) + journalLine(johnSmith());
  const std::string tellingRun =
      journalLine(JournalRun{.time = told.time}) + journalLine(JournalEnd{.time = told.time});
  for (const std::string& text :
       {cutOffRun + tellingRun + journalLine(told), cutOffRun + journalLine(told)}) {
    const auto runs = readJournal(text);
    ASSERT_GE(runs.size(), 1u);
    EXPECT_EQ(runs[0].changes.size(), 1u);
    EXPECT_FALSE(runs[0].end);
    ASSERT_TRUE(runs[0].toldCutOff);
    EXPECT_EQ(runs[0].toldCutOff->time, told.time);
    EXPECT_EQ(runs[0].toldCutOff->changes, 1u);
    if (runs.size() == 2) {
      EXPECT_FALSE(runs[1].toldCutOff);
      EXPECT_TRUE(runs[1].end);
    }
  }
  EXPECT_EQ(readJournal(journalLine(told)).size(), 0u);  // the run named is rotated away
}

// A line belongs to the run whose RUN line it follows only when it bears that run's time: a
// killed run's RUN followed by another run's lines (whose own RUN was lost) gets none of
// them, so that neither --history nor --undo takes another run's change for its own.
TEST(JournalReader, TakesOnlyTheLinesOfTheRunsOwnTime) {
  const std::string run = journalLine(JournalRun{.time = "2027-01-02T03:00:00Z"});
  JournalChange later = johnSmith();
  later.time = "2027-01-03T03:00:00Z";
  struct Case {
    const char* what;
    std::string line;
  };
  const Case cases[] = {
      {"CHANGE", journalLine(later)},
      {"HELD", journalLine(JournalHeld{.time = later.time, .changes = 9, .limit = "5"})},
      {"END", journalLine(JournalEnd{.time = later.time, .changes = 1})},
  };
  for (const Case& c : cases) {
    const auto runs = readJournal(run + c.line);
    ASSERT_EQ(runs.size(), 1u) << c.what;
    EXPECT_TRUE(runs[0].changes.empty()) << c.what;
    EXPECT_FALSE(runs[0].held.has_value()) << c.what;
    EXPECT_FALSE(runs[0].end.has_value()) << c.what;
  }
  const auto runs = readJournal(run + journalLine(johnSmith()) + journalLine(later));
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].changes.size(), 1u) << "its own change only";
  EXPECT_EQ(runs[0].changes[0].time, johnSmith().time);
}

TEST(JournalTime, IsUtcToTheSecond) {
  EXPECT_EQ(journalTime(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(journalTime(1798772400), "2027-01-01T03:00:00Z");
}

}  // namespace
}  // namespace talvo
