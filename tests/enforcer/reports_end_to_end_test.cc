// The two reports of real batch runs, compared byte for byte with the fixtures, and the runs
// that cannot create a report.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "common/journal.h"
#include "rules/report_entries.h"
#include "tests/enforcer/fixtures/report_fixtures.h"
#include "tests/enforcer/report_callers.h"
#include "tests/support/files/scratch_directory.h"
#include "tests/support/run_program.h"

namespace talvo {
namespace {

using testing::Caller;
using testing::ScratchDirectory;

// What each caller is on the file basis (10 free, 1:5) and on the kilobyte basis (1000 free,
// 1:20); see the fixtures for the reports.
std::vector<Caller> sweepUserFile() {
  return {
      {"THE SYSOP", 'A', 9000, 80, 12000, 200, "01-JAN-27", "10:10 "},  // exempt level
      {"JOHN SMITH", 'M', 0, 0, 4100, 12, "02-JAN-27", "08:05 "},       // offender, no uploads
      {"BOB BROWN", 'M', 120, 2, 4800, 14, "03-JAN-27", "23:59 "},      // 1:7 / 1:40
      {"ALICE WHITE", 'X', 300, 3, 2900, 12, "04-JAN-27", "00:01 "},    // reinstated 1:4 / 1:9
      {"SUE BLACK", 'M', 0, 0, 900, 11, "05-JAN-27", "12:00 "},       // files: offender, no uploads
      {"OLD CALLER", 'X', 0, 0, 1500, 30, "06-JAN-27", "11:11 ", 1},  // status 1: skipped
      {"BIG LEECH", 'M', 1, 1, 65535, 3, "07-JAN-27", "03:33 "},      // kilobytes: 1:65535
      {std::string("PAT LONG") + std::string(23, ' '), 'X', 10, 10, 3, 3, "08-JAN-27",
       "07:45 "},                                                   // reinstated 1:0
      {"NO LEVEL", '\0', 0, 0, 5000, 50, "09-JAN-27", "09:09 "},    // level 0: skipped
      {"TOM GREEN", 'X', 40, 1, 3800, 14, "10-JAN-27", "22:22 "},   // stays at X
      {"KEN GRAY", 'M', 700, 10, 9900, 60, "11-JAN-27", "17:30 "},  // 1:6 / 1:14
  };
}

struct ReportRun {
  const char* label;
  RatioConfig config;
  std::string_view offenders;
  std::string_view reinstated;
};

void PrintTo(const ReportRun& c, std::ostream* out) { *out << c.label; }

class ReportsOfARealRun : public ::testing::TestWithParam<ReportRun> {};

TEST_P(ReportsOfARealRun, MatchTheFixturesByteForByte) {
  ScratchDirectory dir;
  dir.writeFile("TALVO.CFG", testing::configFileOf(GetParam().config));
  dir.writeFile("USER.CTL", testing::reportUserFileOf(sweepUserFile()));
  dir.writeFile("TALVO.RPT", std::string(5000, 'o'));  // an older, longer report: replaced
  auto run = testing::runProgram(TALVO_BINARY, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(dir.readFile("TALVO.RPT"), fixtures::reportBytes(GetParam().offenders));
  EXPECT_EQ(dir.readFile("EXTALVO.RPT"), fixtures::reportBytes(GetParam().reinstated));
}

INSTANTIATE_TEST_SUITE_P(
    Bases, ReportsOfARealRun,
    ::testing::Values(ReportRun{"FilesWithUpgrade", testing::kFilesWithUpgrade,
                                fixtures::kFileBasisOffenders, fixtures::kFileBasisReinstated},
                      ReportRun{"KilobytesWithoutUpgrade", testing::kKilobytesWithoutUpgrade,
                                fixtures::kKilobyteBasisOffenders,
                                fixtures::kKilobyteBasisReinstated}),
    [](const auto& test) { return std::string(test.param.label); });

// A run killed in its level pass left its RUN and CHANGE lines without an END: the next real
// run puts a line above the report and says it on standard error, also where standard error
// is the very pipe of the console's lines; the run after it writes the report of every night.
// Automatic mode is off: a run that journals nothing else still journals that it told it.
TEST(ReportsOfARealRun, TellARunCutOffOnceAboveTheReportAndOnStandardError) {
  const std::string night = "2027-01-01T03:00:00Z";
  std::string journal = journalLine(JournalRun{.time = night});
  for (std::uint64_t record : {2, 3})
    journal += journalLine(
        JournalChange{.time = night, .record = record, .from = 'M', .to = 'X', .name = "CALLER"});
  const std::string notice = "talvo: the run of " + night +
                             " in DIR was cut off after 2 changes (killed or failed before its "
                             "end): the callers it changed are in no report; see talvo-users "
                             "--history\n";
  for (bool errorsApart : {true, false}) {
    ScratchDirectory dir;
    dir.writeFile("TALVO.CFG", testing::configFileOf(testing::kFilesWithoutUpgrade));
    dir.writeFile("USER.CTL", testing::reportUserFileOf(sweepUserFile()));
    dir.writeFile("TALVO.JNL", journal);
    std::string told = notice;
    told.replace(told.find("DIR"), 3, dir.path());
    auto run = testing::runProgram(TALVO_BINARY, dir.path(), {.errorsApart = errorsApart});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE((errorsApart ? run.errors : run.output).find(told), std::string::npos)
        << run.output << run.errors;
    const std::string report = dir.readFile("TALVO.RPT");
    EXPECT_EQ(report, cutOffRunLine("RUN", night, 2) + report.substr(report.find("\r\n") + 2));
    EXPECT_EQ(report.substr(report.find("\r\n") + 2),
              fixtures::reportBytes(fixtures::kFileBasisOffenders));
    auto nextRun = testing::runProgram(TALVO_BINARY, dir.path(), {.errorsApart = true});
    EXPECT_EQ(nextRun.exitCode, 0) << nextRun.output;
    EXPECT_EQ(nextRun.errors, "");
    EXPECT_EQ(dir.readFile("TALVO.RPT"), fixtures::reportBytes(fixtures::kFileBasisOffenders));
  }
}

// A read-only report on disk cannot be created anew: the run ends before any record is read,
// with exit code 1 so that a scheduled job learns that nobody was checked.
TEST(ReportsOfARealRun, ReadOnlyOffenderReportEndsTheRunWithCode1) {
  ScratchDirectory dir;
  const std::string users = testing::reportUserFileOf(sweepUserFile());
  dir.writeFile("TALVO.CFG", testing::configFileOf(testing::kFilesWithoutUpgrade));
  dir.writeFile("USER.CTL", users);
  dir.writeFile("TALVO.RPT", "last week's report\r\n");
  dir.makeReadOnly("TALVO.RPT");
  auto run = testing::runProgram(TALVO_BINARY, dir.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE\n");
  EXPECT_EQ(dir.readFile("USER.CTL"), users);
  EXPECT_EQ(dir.readFile("TALVO.RPT"), "last week's report\r\n");
  EXPECT_FALSE(dir.exists("EXTALVO.RPT"));
}

// Nothing is put in place by a run that did not finish: last week's reports stay whole.
TEST(ReportsOfARealRun, ReadOnlyReinstatementReportLeavesBothReportsAsTheyWere) {
  ScratchDirectory dir;
  const std::string users = testing::reportUserFileOf(sweepUserFile());
  dir.writeFile("TALVO.CFG", testing::configFileOf(testing::kFilesWithoutUpgrade));
  dir.writeFile("USER.CTL", users);
  dir.writeFile("TALVO.RPT", "last week's report\r\n");
  dir.writeFile("EXTALVO.RPT", "last week's reinstated\r\n");
  dir.makeReadOnly("EXTALVO.RPT");
  auto run = testing::runProgram(TALVO_BINARY, dir.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "ERROR OPEN REPORT FILE # 2 PLEASE CK AVAILABLE DISK SPACE\n");
  EXPECT_EQ(dir.readFile("USER.CTL"), users);
  EXPECT_EQ(dir.readFile("TALVO.RPT"), "last week's report\r\n");
  EXPECT_EQ(dir.readFile("EXTALVO.RPT"), "last week's reinstated\r\n");
  EXPECT_FALSE(dir.exists("$$TALVO!.RPT")) << "no temporary file is left";
}

}  // namespace
}  // namespace talvo
