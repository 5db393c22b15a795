// The journal as talvo-users shows it: --history as a table, CSV and JSON, for every caller
// or one, --last-run's line for each way a run ends, and a board with no journal yet.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "common/journal.h"
#include "tests/users/json_reader.h"
#include "tests/users/users_fixture.h"

namespace talvo::testing {
namespace {

using Lines = std::vector<std::string>;

// Builds journals out of journalLine() records, puts their text into the fixture's directory, and
// checks the exit code, standard output and standard error that run() leaves behind. The builders
// fill in the figures a test does not care about, so a case spells out little more than its times,
// records and levels. Records are joined in the order a run writes them: a start, its changes,
// then an end if the run got that far. The journal must be written before run(), and out, err and
// outputLines() show the latest run() alone.
constexpr const char* kMonday = "2027-01-04T03:00:00Z";
// A run is known by its time: an undo names the run it reverses by this string, and a cut-off
// record names the run it tells of in the same way.
constexpr const char* kTuesday = "2027-01-05T03:00:00Z";

// An empty undoes means that the run reverses no other; CSV then shows an empty field and JSON a
// null. The initializers below must keep the order in which JournalRun declares its members.
JournalRun runAt(const char* time, JournalRunKind kind = JournalRunKind::kAutomatic,
                 std::string undoes = {}) {
  return {.time = time, .kind = kind, .settings = sampleConfig(), .undoes = std::move(undoes)};
}

// The counters are the same for every change built here, so the ratio can be fixed too: 14 files
// down / 2 up = 7 for a caller lowered to X. For another new level it is "-", which CSV shows as
// an empty field and JSON as null.
JournalChange change(const char* time, std::uint64_t record, std::string name, char from, char to,
                     std::string why = "offender") {
  return {.time = time,
          .record = record,
          .from = std::uint8_t(from),
          .to = std::uint8_t(to),
          .why = std::move(why),
          .filesUp = 2,
          .filesDown = 14,
          .kbUp = 120,
          .kbDown = 4800,
          .ratio = to == 'X' ? "7" : "-",
          .name = std::move(name)};
}

// The count is written as given and not taken from the change records, so a test has to keep the
// two in step. left is 0 here; tests with callers left over build their JournalEnd themselves.
std::string ended(const char* time, std::uint64_t changes) {
  return journalLine(JournalEnd{.time = time, .changes = changes, .left = 0});
}

class HistoryTest : public UsersTest {
 protected:
  void writeJournal(const std::string& text) { directory.writeFile(kJournalName, text); }

  // Monday's automatic run lowered two callers; Tuesday's undo set one of them back.
  void writeTwoRuns() {
    // Oldest first, as runs are appended. The second name has 31 characters, the longest GT
    // stores, so that a cut name would show. Tuesday's undo carries kMonday as the run it
    // reverses.
    writeJournal(
        journalLine(runAt(kMonday)) + journalLine(change(kMonday, 4, "BOB BROWN", 'M', 'X')) +
        journalLine(change(kMonday, 12, "THE CALLER WITH THE LONGEST NAM", 'M', 'X')) +
        ended(kMonday, 2) + journalLine(runAt(kTuesday, JournalRunKind::kUndo, kMonday)) +
        journalLine(change(kTuesday, 4, "BOB BROWN", 'X', 'M', "undo")) + ended(kTuesday, 1));
  }
};

TEST_F(HistoryTest, TheTableShowsTheNewestRunFirstAndWholeNames) {
  writeTwoRuns();
  EXPECT_EQ(run({"--history"}), 0) << err.text;
  // Runs are turned round but the rows within a run are not: Tuesday's undo comes first, then
  // Monday's records 4 and 12 in journal order. The closing 3 counts changes (1 + 2), not runs.
  EXPECT_EQ(outputLines(),
            (Lines{
                "Run time             Kind       # Name                            Level  Why    "
                "  Files u/d kB up/down Ratio",
                "2027-01-05T03:00:00Z undo       4 BOB BROWN                       X -> M undo   "
                "       2/14   120/4800     -",
                "2027-01-04T03:00:00Z automatic  4 BOB BROWN                       M -> X offende"
                "r      2/14   120/4800     7",
                "2027-01-04T03:00:00Z automatic 12 THE CALLER WITH THE LONGEST NAM M -> X offende"
                "r      2/14   120/4800     7",
                "",
                "3 changes in TALVO.JNL, the newest run first.",
            }));
  EXPECT_EQ(err.text, "");
}

// NAME is one whole name, compared as GT compares names; --name finds a part of names.
TEST_F(HistoryTest, OneCallersHistoryByWholeNameOrByPattern) {
  writeTwoRuns();
  struct Case {
    std::vector<std::string> args;
    std::vector<int> records;  // of the rows shown, in order
  };
  // BOB BROWN changed in both runs, so a match on him gives record 4 twice; record 12 changed on
  // Monday alone. A search that finds nobody gives no rows and still exits with 0.
  const Case cases[] = {
      {{"--history", "bob brown"}, {4, 4}},
      {{"--history", "BOB BROWN"}, {4, 4}},
      {{"--history", "BOB"}, {}},         // a whole name, not a part of one
      {{"--history", "BOB BROWN "}, {}},  // the trailing space is part of the name
      {{"--history", "--name", "brown"}, {4, 4}},
      {{"--history", "--name", "the*longest n?m"}, {12}},
      {{"--history", "--name", "caller"}, {12}},
      {{"--history", "--name", "nobody"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--format", "json"});
    ASSERT_EQ(run(args), 0) << err.text;
    std::vector<int> records;
    // A line that does not parse adds no record, so a broken row shows up as a missing number in
    // the comparison below.
    for (const std::string& line : outputLines())
      if (auto value = JsonReader::parse(line)) records.push_back(int((*value)["record"].number()));
    EXPECT_EQ(records, c.records) << c.args.back();
  }
}

TEST_F(HistoryTest, CsvAndJsonCarryEveryFigure) {
  // The first name holds a comma, quotes and the byte 0x82, which is é in code page 437, so one
  // row tests both the quoting and the conversion to UTF-8. The second change goes to M and
  // therefore has the ratio "-".
  writeJournal(journalLine(runAt(kMonday)) +
               journalLine(change(kMonday, 7, "JOS\x82, \"JO\"", 'M', 'X')) +
               journalLine(change(kMonday, 8, "ANN", 'X', 'M', "reinstated")) + ended(kMonday, 2));
  ASSERT_EQ(run({"--history", "--format", "csv"}), 0);
  EXPECT_EQ(
      out.text,
      "run_time,kind,undoes,record,name,old_level,new_level,why,files_up,files_down,kb_up,"
      "kb_down,ratio\r\n"
      "2027-01-04T03:00:00Z,automatic,,7,\"JOS\u00e9, \"\"JO\"\"\",M,X,offender,2,14,120,4800,"
      "7\r\n"
      "2027-01-04T03:00:00Z,automatic,,8,ANN,X,M,reinstated,2,14,120,4800,\r\n");
  ASSERT_EQ(run({"--history", "--format", "json"}), 0);
  Lines lines = outputLines();
  // Stops the test here if a row is missing, since lines[0] and lines[1] are read below.
  ASSERT_EQ(lines.size(), 2u);
  std::optional<JsonValue> first = JsonReader::parse(lines[0]);
  ASSERT_TRUE(first) << lines[0];
  EXPECT_EQ((*first)["name"].text(), "JOS\u00e9, \"JO\"");
  EXPECT_EQ((*first)["old_level"].text(), "M");
  EXPECT_EQ((*first)["new_level"].text(), "X");
  // The journal holds the ratio as the text "7". number() throws on a JSON string, so this also
  // checks that the value is written as a number.
  EXPECT_EQ((*first)["ratio"].number(), 7);
  EXPECT_TRUE((*first)["undoes"].isNull());
  EXPECT_EQ((*first)["kb_down"].number(), 4800);
  std::optional<JsonValue> second = JsonReader::parse(lines[1]);
  ASSERT_TRUE(second) << lines[1];
  EXPECT_TRUE((*second)["ratio"].isNull());
  EXPECT_EQ((*second)["why"].text(), "reinstated");
}

// BOB's change was written ahead and then not made: the board moved MARY into his record as
// his level went in. The listing shows no change of BOB's, and names both callers.
TEST_F(HistoryTest, TheLastRunTakesBackAChangeNotMadeAndNamesALevelThatMayHaveGoneAstray) {
  // The change comes first because it was journaled ahead of the write; the not-made record
  // repeats its time, record and level. The end then counts 0 changes and 1 caller left. MARY's
  // name carries an escape sequence to check how names from the journal are printed.
  writeJournal(
      journalLine(runAt(kMonday)) + journalLine(change(kMonday, 4, "BOB BROWN", 'M', 'X')) +
      journalLine(JournalNotMade{
          .time = kMonday, .record = 4, .to = 'X', .why = kNotMadeAstray, .name = "BOB BROWN"}) +
      journalLine(JournalAstray{.time = kMonday,
                                .record = 4,
                                .level = 'X',
                                .meantFor = "BOB BROWN",
                                .name = "MARY\x1b[2J JONES"}) +
      journalLine(JournalEnd{.time = kMonday, .changes = 0, .left = 1}));
  ASSERT_EQ(run({"--last-run"}), 0) << err.text;
  const Lines lines = outputLines();
  ASSERT_GE(lines.size(), 2u) << out.text;
  EXPECT_EQ(lines[0],
            "Last run: 2027-01-04T03:00:00Z, automatic: 0 callers changed, 1 caller the board "
            "moved meanwhile keeps their level until the next run.");
  // rfind() from position 0 can match at the start alone, so this is a prefix test. It stops at
  // MARY because the byte after her first name is the escape, which is printed as something else.
  EXPECT_EQ(lines[1].rfind("The level X meant for BOB BROWN (record 4) may have landed on MARY", 0),
            0u)
      << lines[1];
  EXPECT_EQ(out.text.find('\x1b'), std::string::npos) << "no escape reaches the terminal";
  ASSERT_EQ(run({"--history"}), 0) << err.text;
  EXPECT_EQ(out.text.find("BOB BROWN"), std::string::npos) << out.text;
}

TEST_F(HistoryTest, TheLastRunSaysHowItEnded) {
  const std::string start = journalLine(runAt(kMonday));
  const std::string bob = journalLine(change(kMonday, 4, "BOB BROWN", 'M', 'X'));
  struct Case {
    std::string journal;
    std::string firstLine;
    bool listsBob;
  };
  // The end record decides the wording: without one the run counts as cut short, even where a
  // later run has added a cut-off record, whose time is that later run's own. In the last case the
  // undo is the latest run, so BOB's change from Monday is not listed. The held case keeps its
  // 186000 apart from the end's count of 0, because none of those changes was made.
  const Case cases[] = {
      {start + bob + ended(kMonday, 1),
       "Last run: 2027-01-04T03:00:00Z, automatic: 1 caller changed.", true},
      {start + ended(kMonday, 0),
       "Last run: 2027-01-04T03:00:00Z, automatic: no level was changed.", false},
      {start + journalLine(JournalHeld{.time = kMonday, .changes = 186000, .limit = "10%"}) +
           ended(kMonday, 0),
       "Last run: 2027-01-04T03:00:00Z, automatic: held back, it would have changed 186000 "
       "callers, more than its limit of 10%; no level was changed.",
       false},
      {start + bob,
       "Last run: 2027-01-04T03:00:00Z, automatic: it did not reach its end (killed or failed); "
       "1 caller journaled, not all of them may have been written.",
       true},
      {start + bob + journalLine(JournalCutOff{.time = kTuesday, .run = kMonday, .changes = 1}),
       "Last run: 2027-01-04T03:00:00Z, automatic: it did not reach its end (killed or failed); "
       "1 caller journaled, not all of them may have been written; the run of "
       "2027-01-05T03:00:00Z told it.",
       true},
      {start + bob + journalLine(JournalEnd{.time = kMonday, .changes = 1, .left = 2}),
       "Last run: 2027-01-04T03:00:00Z, automatic: 1 caller changed, 2 callers the board moved "
       "meanwhile keep their level until the next run.",
       true},
      {start + bob + ended(kMonday, 1) +
           journalLine(runAt(kTuesday, JournalRunKind::kUndo, kMonday)) + ended(kTuesday, 0),
       "Last run: 2027-01-05T03:00:00Z, undo of the run of 2027-01-04T03:00:00Z: no level was "
       "changed.",
       false},
  };
  for (const Case& c : cases) {
    writeJournal(c.journal);
    ASSERT_EQ(run({"--last-run"}), 0) << err.text;
    Lines lines = outputLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.firstLine);
    // Compares two truth values, so BOB is required where he should be listed and refused where he
    // should not.
    EXPECT_EQ(out.text.find("BOB BROWN") != std::string::npos, c.listsBob) << out.text;
  }
}

TEST_F(HistoryTest, NoJournalIsNoRunYetAndNoError) {
  for (const char* action : {"--history", "--last-run"}) {
    // A board where no run has changed a level is a normal state, hence exit code 0 and, in the
    // table format, a message on standard output.
    EXPECT_EQ(run({action}), 0);
    EXPECT_EQ(out.text, "no TALVO.JNL here: no run has changed a level yet\n");
    EXPECT_EQ(err.text, "");
    // The machine formats keep standard output for data; the line goes to standard error.
    EXPECT_EQ(run({action, "--format", "json"}), 0);
    EXPECT_EQ(out.text, "");
    EXPECT_EQ(err.text, "talvo-users: no TALVO.JNL here: no run has changed a level yet\n");
  }
}

TEST_F(HistoryTest, TheJournalIsOnlyReadAndAFailedReadIsAnError) {
  writeTwoRuns();
  ASSERT_EQ(run({"--history"}), 0);
  for (const FileEvent& event : files.log()) {
    // A list of what is allowed, not of what is forbidden: an operation of a kind not named here,
    // such as a write, fails the test.
    const FileOperation looks[] = {FileOperation::kOpen,   FileOperation::kRead,
                                   FileOperation::kSeek,   FileOperation::kSize,
                                   FileOperation::kStatus, FileOperation::kClose};
    EXPECT_NE(std::find(std::begin(looks), std::end(looks), event.operation), std::end(looks))
        << files.logLines().front();
    // The operation alone does not tell whether a file was opened for writing, so the mode is
    // checked as well.
    if (event.operation == FileOperation::kOpen) {
      EXPECT_EQ(event.mode, OpenMode::kReadRegularFile);
    }
  }
  // Set after the good run above, which would otherwise fail too. An unreadable journal must end
  // in 2 and not pass for a missing one, which ends in 0.
  files.failOn(FileOperation::kRead, kJournalName, EIO);
  EXPECT_EQ(run({"--last-run"}), 2);
  EXPECT_EQ(err.text, "talvo-users: TALVO.JNL: Input/output error\n");
}

TEST_F(HistoryTest, MisusedJournalOptionsAreRefused) {
  // A name of two words without quotes arrives as two arguments, --last-run takes no name, and the
  // other options belong to the list of callers or to a change of levels, not to the journal.
  const std::vector<std::string> misuses[] = {
      {"--history", "BOB", "BROWN"},       {"--last-run", "BOB BROWN"},
      {"--history", "--file", "USER.CTL"}, {"--history", "--changes"},
      {"--last-run", "--only", "changed"},
  };
  for (const auto& args : misuses) {
    EXPECT_EQ(run(args), 2) << args.back();
    EXPECT_NE(err.text.find("see talvo-users --help"), std::string::npos) << err.text;
  }
}

}  // namespace
}  // namespace talvo::testing
