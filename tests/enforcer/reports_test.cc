// The report files of in-process batch runs: what a run leaves in them, the order in which
// they are created and closed, and the ends when they cannot be created or written.
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "enforcer/batch_sweep.h"
#include "enforcer/run_outputs.h"
#include "tests/enforcer/report_callers.h"
#include "tests/support/test_platform.h"

namespace talvo {
namespace {

using testing::Caller;
using testing::FileEvent;
using testing::FileOperation;

// Two lines, each ended by CR LF: the title and a rule of 58 underscores. On the file basis this
// is the whole offender report when nobody fails.
const std::string kFileHeading =
    "            THE FOLLOWING IS A LIST OF FILE TALVOS\r\n" + std::string(58, '_') + "\r\n";

// Each test gets its own platform and directory. A fault has to be set on p.files before run(),
// which writes the configuration and the user file and then runs the whole batch in process.
class ReportFiles : public ::testing::Test {
 protected:
  int run(const RatioConfig& config, const std::vector<Caller>& callers) {
    p.directory.writeFile("TALVO.CFG", testing::configFileOf(config));
    users = testing::reportUserFileOf(callers);
    p.directory.writeFile("USER.CTL", users);
    return runTalvo(p.platform);
  }
  // The operations of the log on the files named, in order, as "operation name".
  std::vector<std::string> eventsOn(const std::vector<std::string>& names,
                                    const std::vector<FileOperation>& operations) const {
    std::vector<std::string> events;
    // The result keeps the order of the log, whatever the order of the two filter lists, so a test
    // can compare sequences. An empty result means that none of these operations touched these
    // names.
    for (const FileEvent& e : p.files.log()) {
      for (FileOperation op : operations) {
        if (e.operation != op) continue;
        for (const std::string& name : names)
          if (e.name == name) events.push_back(opName(op) + " " + name);
      }
    }
    return events;
  }
  static std::string opName(FileOperation op) {
    switch (op) {
      case FileOperation::kOpen:
        return "open";
      case FileOperation::kRead:
        return "read";
      case FileOperation::kClose:
        return "close";
      case FileOperation::kSync:
        return "sync";
      case FileOperation::kReplace:
        return "replace";
      // Writes, among others, end up here: a test that asks for them needs its own case to tell
      // them apart.
      default:
        return "other";
    }
  }

  testing::TestPlatform p;
  // The bytes run() wrote to USER.CTL, kept so that a test can show the run left them unchanged.
  std::string users;
};

// Nobody is at level X, so nobody can be reinstated either. MARY JONES is the close case: her 11
// downloads exceed the 10 free ones, but 11 / 2 is cut to 5, which the factor of 5 still allows.
const std::vector<Caller> kNobodyFails = {
    {"THE SYSOP", 'A', 0, 0, 900, 900},     // exempt level
    {"MARY JONES", 'M', 150, 2, 3300, 11},  // 1:5
    {"SUE BLACK", 'M', 0, 0, 900, 5},       // within the free allowance
};

TEST_F(ReportFiles, RunWithoutOffendersLeavesTheHeadingAlone) {
  EXPECT_EQ(run(testing::kFilesWithUpgrade, kNobodyFails), 0);
  EXPECT_EQ(p.directory.readFile("TALVO.RPT"), kFileHeading);
  EXPECT_EQ(p.directory.readFile("EXTALVO.RPT"), "");
}

TEST_F(ReportFiles, AnotherBasisLeavesBothReportsEmpty) {
  // On the file basis the first would be an offender (300 downloads, no uploads) and the second
  // reinstated (3 / 30 gives 0), so the empty reports come from the basis letter alone.
  const std::vector<Caller> callers = {{"JOHN SMITH", 'M', 0, 0, 30000, 300},
                                       {"ALICE WHITE", 'X', 300, 30, 3, 3}};
  EXPECT_EQ(run(testing::kOtherBasisWithUpgrade, callers), 0);
  EXPECT_EQ(p.directory.readFile("TALVO.RPT"), "");
  EXPECT_EQ(p.directory.readFile("EXTALVO.RPT"), "");
}

// Written under temporary names, they take their own names whole once USER.CTL is done.
TEST_F(ReportFiles, CreatedBeforeTheFirstReadAndPutInPlaceAfterTheUserFile) {
  EXPECT_EQ(run(testing::kFilesWithoutUpgrade, kNobodyFails), 0);
  // The two reports are put in place one after the other, not together: the first is synced,
  // closed and renamed before the second is synced. Syncing before the rename keeps a report's own
  // name from standing for unsaved data.
  EXPECT_EQ(eventsOn({"USER.CTL", "$$TALVO!.RPT", "$$EXTALV.RPT"},
                     {FileOperation::kOpen, FileOperation::kSync, FileOperation::kClose,
                      FileOperation::kReplace}),
            (std::vector<std::string>{"open USER.CTL", "open $$TALVO!.RPT", "open $$EXTALV.RPT",
                                      "close USER.CTL", "sync $$TALVO!.RPT", "close $$TALVO!.RPT",
                                      "replace $$TALVO!.RPT", "sync $$EXTALV.RPT",
                                      "close $$EXTALV.RPT", "replace $$EXTALV.RPT"}));
  EXPECT_FALSE(p.directory.exists("$$TALVO!.RPT"));
  EXPECT_FALSE(p.directory.exists("$$EXTALV.RPT"));
}

TEST_F(ReportFiles, OffenderReportThatCannotBeCreatedStopsBeforeAnyRead) {
  p.files.failOn(FileOperation::kOpen, "$$TALVO!.RPT", ENOSPC);
  EXPECT_EQ(run(testing::kFilesWithoutUpgrade, kNobodyFails), 1);
  EXPECT_EQ(p.device.transcript(), "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE\n");
  // The one event left shows two things: no record was read, and the second report was not even
  // tried.
  EXPECT_EQ(eventsOn({"USER.CTL", "$$EXTALV.RPT"}, {FileOperation::kRead, FileOperation::kOpen}),
            (std::vector<std::string>{"open USER.CTL"}));
  EXPECT_FALSE(p.directory.exists("TALVO.RPT"));
  EXPECT_EQ(p.directory.readFile("USER.CTL"), users);
}

TEST_F(ReportFiles, ReinstatementReportThatCannotBeCreatedLeavesNeitherReport) {
  p.files.failOn(FileOperation::kOpen, "$$EXTALV.RPT", EACCES);
  EXPECT_EQ(run(testing::kFilesWithoutUpgrade, kNobodyFails), 1);
  // The text speaks of disk space although the fault here is EACCES: it does not depend on the
  // cause.
  EXPECT_EQ(p.device.transcript(), "ERROR OPEN REPORT FILE # 2 PLEASE CK AVAILABLE DISK SPACE\n");
  EXPECT_EQ(eventsOn({"USER.CTL"}, {FileOperation::kRead}), std::vector<std::string>{});
  EXPECT_FALSE(p.directory.exists("TALVO.RPT"));
  // The first temporary file was already open when the second failed, so the run has to remove it.
  EXPECT_FALSE(p.directory.exists("$$TALVO!.RPT"));
  EXPECT_EQ(p.directory.readFile("USER.CTL"), users);
}

struct FullDisk {
  const char* label;
  const char* report;
  const char* writtenAs;  // its temporary name
};

void PrintTo(const FullDisk& c, std::ostream* out) { *out << c.report; }

// ReportFiles already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ReportOnAFullDisk : public ReportFiles, public ::testing::WithParamInterface<FullDisk> {};

// Somebody is in each report, so each has something to write.
TEST_P(ReportOnAFullDisk, EndsWithTheStandardIoError) {
  p.files.failOn(FileOperation::kWrite, GetParam().writtenAs, ENOSPC);
  // One caller for each report: 12 downloads without an upload make an offender, and 12 / 3 = 4 is
  // within 1:5 for a caller at X.
  const std::vector<Caller> callers = {{"JOHN SMITH", 'M', 0, 0, 4100, 12},
                                       {"ALICE WHITE", 'X', 300, 3, 2900, 12}};
  // A failed write ends with the number of the runtime error, unlike the code 1 of a report that
  // cannot be created.
  EXPECT_EQ(run(testing::kFilesWithoutUpgrade, callers), 101);
  const std::string& transcript = p.device.transcript();
  EXPECT_NE(transcript.find("Runtime error 101 at "), std::string::npos) << transcript;
  // The error names the report by its final name, though the write failed under the temporary one.
  EXPECT_NE(transcript.find(GetParam().report), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("TALVO NOW COMPLETE"), std::string::npos);
  EXPECT_EQ(p.directory.readFile("USER.CTL"), users);
  EXPECT_FALSE(p.directory.exists(GetParam().report));
  EXPECT_FALSE(p.directory.exists(GetParam().writtenAs));
}

// The labels serve as test names because googletest does not accept the dots and dollar signs of
// the file names there.
INSTANTIATE_TEST_SUITE_P(EitherReport, ReportOnAFullDisk,
                         ::testing::Values(FullDisk{"Offenders", "TALVO.RPT", "$$TALVO!.RPT"},
                                           FullDisk{"Reinstated", "EXTALVO.RPT", "$$EXTALV.RPT"}),
                         [](const auto& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace talvo
