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

// Every line is counted once it is skipped: cut off by a kill apart from the lines talvo could
// not have written, each of which leaves the run's other lines as they were. Every kind of
// line talvo writes is skipped by none.
TEST(JournalReader, CountsTheLinesItSkipsByWhy) {
  const std::string time = "2027-01-02T03:00:00Z";
  const std::string run = journalLine(JournalRun{.time = time, .settings = kSettings});
  const std::string written =
      run + journalLine(johnSmith()) +
      journalLine(JournalNotMade{
          .time = time, .record = 2, .to = 'X', .why = kNotMadeGone, .name = "JOHN SMITH"}) +
      journalLine(JournalAstray{.time = time,
                                .record = 3,
                                .level = 'X',
                                .meantFor = "A B",
                                .name = "C D",
                                .setBack = 'M'}) +
      journalLine(JournalMoved{.time = time, .record = 3, .now = 4, .name = "C D"}) +
      journalLine(JournalHeld{.time = time, .changes = 9, .limit = "10%"}) +
      journalLine(JournalEnd{.time = time, .changes = 1}) +
      journalLine(JournalCutOff{.time = time, .run = "2027-01-01T03:00:00Z", .changes = 1});
  JournalSkipped none;
  readJournal(written, &none);
  EXPECT_EQ(none.total(), 0u);

  const std::string change = journalLine(johnSmith());
  const std::string cases[] = {
      "CHANGE 2027-01-02T03:00:00Z record=2 from=M to=X why=offender\x1b[2J files=0/10 kb=0/35 "
      "ratio=- name=JOHN SMITH\n",
      "CHANGE 2027-01-02T03:00:00Z record=2 from=M to=X why=offender files=0/10 kb=0/35 ratio=- "
      "name=JOHN \x9b"
      "31mSMITH\n",
      "CHANGE 2027-01-02T03:00:00Z record=2 from=M to=X why=%1B files=0/10 kb=0/35 ratio=- "
      "name=JOHN SMITH\n",
      "CHANGE 2027-01-02T03:00:00Z record=2 from=M to=X why=offender files=0/10 kb=0/35 ratio=x "
      "name=JOHN SMITH\n",
      "CHANGE 2027-01-02T03:00:00Z record=two from=M to=X why=offender files=0/10 kb=0/35 "
      "ratio=- name=JOHN SMITH\n",
      "CHANGE 2027-01-02T03:00:00Z record=2 from=MM to=X why=offender files=0/10 kb=0/35 "
      "ratio=- name=JOHN SMITH\n",
      "CHANGE 2027-01-02T03:00:00Z record=2 from=M to=X why=offender files=0-10 kb=0/35 "
      "ratio=- name=JOHN SMITH\n",
      "CHANGE 2027-01-02T03:00:00Z record=2 from=M to=X why=offender files=0/10 kb=0/35 "
      "ratio=- name=JOHN %1\n",
      "CHANGE 2027-01-02T03:00:00Z record=2 from=M to=X why=offender files=0/10 kb=0/35 ratio=-\n",
      "CHANGE 2027-01-02T03:00:00Z OOPS record=2 from=M to=X why=offender files=0/10 kb=0/35 "
      "ratio=- name=JOHN SMITH\n",
      "NOTMADE 2027-01-02T03:00:00Z record=2 to=X why=%1B[2J name=JOHN SMITH\n",
      "END 2027-01-02T03:00:00Z changes=\x1b left=0\n",
      "CUTOFF 2027-01-02T03:00:00Z run=yesterday changes=1\n",
      "BEEP 2027-01-02T03:00:00Z\n",
      "END 2027-01-02 changes=1 left=0\n",
  };
  for (const std::string& foreign : cases) {
    JournalSkipped skipped;
    const auto runs = readJournal(run + change + foreign + change, &skipped);
    EXPECT_EQ(skipped.foreign, 1u) << foreign;
    EXPECT_EQ(skipped.cutOff, 0u) << foreign;
    ASSERT_EQ(runs.size(), 1u) << foreign;
    EXPECT_EQ(runs[0].changes.size(), 2u) << foreign;
    EXPECT_FALSE(runs[0].end.has_value()) << foreign;
  }
  JournalSkipped cutOff;
  readJournal(run + change.substr(0, 30) + kCutOffLineEnd + change.substr(0, 30), &cutOff);
  EXPECT_EQ(cutOff.cutOff, 2u);
  EXPECT_EQ(cutOff.foreign, 0u);
  EXPECT_EQ(skippedLinesNotice({.cutOff = 2, .foreign = 1}, "/srv/gt"),
            "skipped 3 lines of TALVO.JNL in /srv/gt: 2 cut off by a run killed as it wrote, 1 "
            "that talvo could not have written; what is shown leaves them out");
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
