// The spine of a TALVO run: start-up, the sweep over USER.CTL and the end, with the
// configuration file and the user file missing, unopenable, short or fine.
#include "enforcer/batch_sweep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rules/ratio_config.h"
#include "rules/user_record.h"
#include "tests/support/gt_files.h"
#include "tests/support/run_program.h"
#include "tests/support/test_platform.h"

namespace talvo {
namespace {

using testing::configFileOf;
using testing::FileOperation;
using testing::TestPlatform;

// A record nobody is checked on: basis letter Z decides nothing.
const RatioConfig kQuietConfig{.ratioBasis = 'Z'};

// "CALLER 1" to "CALLER n" at level M, every other field left blank.
std::string userFileOf(int records) {
  std::vector<testing::Caller> callers;
  for (int i = 0; i < records; ++i) callers.push_back({"CALLER " + std::to_string(i + 1), 'M'});
  return testing::userFileOf(callers);
}

// The row's text without the blanks that fill it up to the screen's width. On an all-blank row
// find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is the empty string that the
// tests compare blank rows with. For "TALVO NOW COMPLETE" the last letter is at 17, so 18
// characters stay.
std::string trimmedRow(const VirtualScreen& screen, int row) {
  std::string text(screen.rowText(row));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Searches the log of the file double for an open under exactly this name. The comparison is
// case-sensitive, so an open logged in another spelling does not count.
bool opened(const TestPlatform& p, const std::string& name) {
  for (const auto& event : p.files.log())
    if (event.operation == FileOperation::kOpen && event.name == name) return true;
  return false;
}

// GoogleTest builds a new fixture for each test, so the directory, the screen and the file log in
// p start fresh, and a test writes its files before it calls run().
class BatchSweep : public ::testing::Test {
 protected:
  void writeConfig(const RatioConfig& config, const std::string& name = "TALVO.CFG") {
    p.directory.writeFile(name, configFileOf(config));
  }
  int run() { return runTalvo(p.platform); }

  TestPlatform p;
};

// The transcript keeps both lines in the order written, while the screen shows the last one alone
// in row 1. Going through the other rows proves that the screen was cleared in between.
TEST_F(BatchSweep, CompleteRunEndsWithTheCompleteLineAlone) {
  writeConfig(kQuietConfig);
  std::string users = userFileOf(3);
  p.directory.writeFile("USER.CTL", users);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(p.device.transcript(), "WORKING............\nTALVO NOW COMPLETE\n");
  EXPECT_EQ(trimmedRow(p.screen(), 1), "TALVO NOW COMPLETE");
  for (int row = 2; row <= kScreenRows; ++row) EXPECT_EQ(trimmedRow(p.screen(), row), "") << row;
  EXPECT_EQ(p.directory.readFile("USER.CTL"), users);
}

// Needs a console over a device that starts in an unusual attribute, so it puts a Platform
// together by hand and borrows the files from a TestPlatform. With the usual colours a fixed
// attribute could pass unnoticed.
TEST_F(BatchSweep, LastLineStandsInTheNormalAttributeFoundAtStart) {
  testing::TestPlatform tinted;
  Attribute normal{14, false, 1};
  testing::RecordingConsoleDevice device(normal);
  Console console(device);
  Platform platform{tinted.files, console, nullptr, {}, {}};
  tinted.directory.writeFile("TALVO.CFG", configFileOf(kQuietConfig));
  tinted.directory.writeFile("USER.CTL", userFileOf(1));
  EXPECT_EQ(runTalvo(platform), 0);
  EXPECT_EQ(console.screen().cell(1, 1).attribute, normal);
  // Cells are addressed by column, then row: this is the bottom right corner, far from any text.
  EXPECT_EQ(console.screen().cell(80, 25).attribute, normal);  // cleared in it too
}

// The first record is also the last here. A further read would meet the end of the file, which
// ends a run with 100 as the Empty case of ShortUserFile shows, so 0 means that the sweep stopped
// in time.
TEST_F(BatchSweep, OneRecordFileIsReadOnceAndEndsTheSweep) {
  writeConfig(kQuietConfig);
  p.directory.writeFile("USER.CTL", userFileOf(1));
  EXPECT_EQ(run(), 0);
}

TEST_F(BatchSweep, NoConfigurationFileAsksForInstallAndOpensNothingElse) {
  // An absent USER.CTL gives exit code 1 as well. With the file in place, the code can come from
  // the configuration alone.
  p.directory.writeFile("USER.CTL", userFileOf(1));
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(p.device.transcript(), "Please run INSTALL first\n");
  EXPECT_EQ(trimmedRow(p.screen(), 1), "Please run INSTALL first");
  EXPECT_FALSE(opened(p, "USER.CTL"));
  // For standard error, once the terminal is given back: the directory and what to do.
  EXPECT_EQ(p.notices, std::vector<std::string>{"talvo: no TALVO.CFG in " + p.directory.path() +
                                                ": run talvo-install there first"});
}

// A configuration file that is there but cannot be written gets the same line and code as none at
// all, and again the run stops before USER.CTL.
TEST_F(BatchSweep, ReadOnlyConfigurationFileCountsAsMissing) {
  writeConfig(kQuietConfig);
  p.directory.makeReadOnly("TALVO.CFG");
  p.directory.writeFile("USER.CTL", userFileOf(1));
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(p.device.transcript(), "Please run INSTALL first\n");
  EXPECT_FALSE(opened(p, "USER.CTL"));
}

TEST_F(BatchSweep, ShortConfigurationFileIsTheStandardIoError) {
  p.directory.writeFile("TALVO.CFG", configFileOf(kQuietConfig).substr(0, 13));
  p.directory.writeFile("USER.CTL", userFileOf(1));
  EXPECT_EQ(run(), 100);
  // There is no WORKING line before the error: the configuration is read before the sweep
  // announces itself. A cut USER.CTL, in contrast, fails after that line.
  EXPECT_EQ(p.device.transcript(), "Runtime error 100 at reading TALVO.CFG.\n");
}

TEST_F(BatchSweep, LongerConfigurationFileIsReadByItsFirstRecord) {
  // One byte too many is ignored, where a file too short is an error.
  p.directory.writeFile("TALVO.CFG", configFileOf(kQuietConfig) + "!");
  p.directory.writeFile("USER.CTL", userFileOf(2));
  EXPECT_EQ(run(), 0);
}

TEST_F(BatchSweep, NamesAreFoundInAnyCase) {
  writeConfig(kQuietConfig, "talvo.cfg");
  p.directory.writeFile("User.Ctl", userFileOf(2));
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(p.device.transcript(), "WORKING............\nTALVO NOW COMPLETE\n");
}

// The parameter is true for a read-only USER.CTL and false for none. WithParamInterface adds just
// the parameter, since BatchSweep already brings the Test base, which TestWithParam would bring a
// second time.
class UnopenableUserFile : public BatchSweep, public ::testing::WithParamInterface<bool> {};

TEST_P(UnopenableUserFile, GivesTheTwoLinesInTheirColours) {
  writeConfig(kQuietConfig);
  bool readOnly = GetParam();
  if (readOnly) {
    p.directory.writeFile("USER.CTL", userFileOf(1));
    p.directory.makeReadOnly("USER.CTL");
  }
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(p.device.transcript(),
            "      Unable to locate USER.CTL file \n"
            " please make sure that you are in the GT main directory\n");
  // Six blanks stand before "Unable", so its U is in column 7; the second line has one blank, so
  // its p is in column 2. Colour 140 is 128 + 12: the 12 is the first value here and the 128 the
  // true.
  EXPECT_EQ(p.screen().cell(7, 1).attribute, (Attribute{12, true, 0}));  // colour 140
  EXPECT_EQ(p.screen().cell(2, 2).attribute, (Attribute{7, false, 0}));
}

INSTANTIATE_TEST_SUITE_P(MissingOrReadOnly, UnopenableUserFile, ::testing::Bool());

// One way to cut a file of four records: bytes is the length that is kept. The label becomes part
// of the test's name, so it has to be unique and free of spaces.
struct CutUserFile {
  const char* label;
  std::size_t bytes;
};

class ShortUserFile : public BatchSweep, public ::testing::WithParamInterface<CutUserFile> {};

TEST_P(ShortUserFile, EndsWithTheStandardIoErrorAfterWorking) {
  writeConfig(kQuietConfig);
  // The cut falls before any record (0), inside the first (1), five bytes into the fourth, or one
  // byte before its end. In the last two cases three whole records come first, and the run must
  // still fail.
  std::string users = userFileOf(4).substr(0, GetParam().bytes);
  p.directory.writeFile("USER.CTL", users);
  EXPECT_EQ(run(), 100);
  EXPECT_EQ(p.device.transcript(), "WORKING............\nRuntime error 100 at reading USER.CTL.\n");
  // The screen is not cleared on this path, so WORKING still stands in row 1 although the run has
  // ended.
  EXPECT_EQ(trimmedRow(p.screen(), 1), "WORKING............");
  EXPECT_EQ(p.screen().cell(1, 1).attribute, (Attribute{12, true, 0}));
  EXPECT_EQ(p.directory.readFile("USER.CTL"), users);
  // No backup name appears and USER.CTL keeps its bytes: a sweep that fails does not get as far as
  // swapping files.
  EXPECT_FALSE(p.directory.exists("USER.OLX"));
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, ShortUserFile,
    ::testing::Values(CutUserFile{"Empty", 0}, CutUserFile{"OneByte", 1},
                      CutUserFile{"ThreeRecordsAndFive", 3 * kUserRecordSize + 5},
                      CutUserFile{"ThreeRecordsAndOneShort", 4 * kUserRecordSize - 1}),
    [](const auto& test) { return std::string(test.param.label); });

// The end's line also goes to standard error in the usual form, unless standard error is the
// very file the transcript goes to, which has the console line already: a log of 2>&1 stays
// as it was, byte for byte.
TEST(TalvoProgram, TellsTheEndOnStandardErrorWithTheDirectoryAndWhatToDo) {
  // The steps share one directory and depend on their order: each adds the file whose absence
  // ended the run before, so the next run gets one stage further.
  testing::ScratchDirectory dir;
  // The expected messages hold the path with symbolic links resolved; a scratch directory reached
  // through a link would not match otherwise.
  const std::string here = std::filesystem::canonical(dir.path()).string();
  auto apart = testing::runProgram(TALVO_BINARY, dir.path(), {.errorsApart = true});
  EXPECT_EQ(apart.exitCode, 1);
  EXPECT_EQ(apart.output, "Please run INSTALL first\n");
  EXPECT_EQ(apart.errors, "talvo: no TALVO.CFG in " + here + ": run talvo-install there first\n");
  // Without errorsApart both streams go to the same place, so a repeated message would show up
  // here as a second line.
  auto together = testing::runProgram(TALVO_BINARY, dir.path());
  EXPECT_EQ(together.output, "Please run INSTALL first\n");

  dir.writeFile("TALVO.CFG", configFileOf(kQuietConfig));
  apart = testing::runProgram(TALVO_BINARY, dir.path(), {.errorsApart = true});
  EXPECT_EQ(apart.exitCode, 1);
  EXPECT_EQ(apart.errors, "talvo: no USER.CTL in " + here + ": run talvo in GT's main directory\n");

  dir.writeFile("USER.CTL", userFileOf(2).substr(0, 200));  // cut off in its second record
  apart = testing::runProgram(TALVO_BINARY, dir.path(), {.errorsApart = true});
  EXPECT_EQ(apart.exitCode, 100) << apart.output;
  EXPECT_NE(apart.output.find("Runtime error 100 at "), std::string::npos) << apart.output;
  // Finding "talvo: " from position 0 backwards can succeed only at the very start, so this checks
  // the prefix. The error is checked in pieces, which leaves the wording between them open.
  EXPECT_EQ(apart.errors.rfind("talvo: ", 0), 0u) << apart.errors;
  EXPECT_NE(apart.errors.find(" in " + here + " failed: a record is cut off"), std::string::npos)
      << apart.errors;
  EXPECT_NE(apart.errors.find("(runtime error 100)\n"), std::string::npos) << apart.errors;

  // TALVO.CFG exists by now, yet an installer whose input ends before E must fail and say that it
  // saved nothing.
  auto install = testing::runProgram(TALVO_INSTALL_BINARY, dir.path(), {.errorsApart = true});
  EXPECT_EQ(install.exitCode, 1);
  EXPECT_EQ(install.errors, "talvo-install: the input ended before the settings in " + here +
                                " were saved (E saves them): nothing was changed\n");
}

// The real program, as a scheduled job runs it: output to a pipe.
TEST(TalvoProgram, RunsInTheCurrentDirectoryAndWritesItsTranscript) {
  testing::ScratchDirectory dir;
  auto run = testing::runProgram(TALVO_BINARY, dir.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "Please run INSTALL first\n");

  // The same directory now gets both files, so the second run goes through to the end. The exact
  // comparison also shows that a pipe receives plain lines, without colour or cursor sequences.
  dir.writeFile("TALVO.CFG", configFileOf(kQuietConfig));
  dir.writeFile("USER.CTL", userFileOf(2));
  run = testing::runProgram(TALVO_BINARY, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "WORKING............\nTALVO NOW COMPLETE\n");
}

// An empty USER.CTL differs from an absent one: it opens, so the sweep starts and its first read
// fails with 100 instead of 1. This checks that the code survives as the exit status of a real
// process.
TEST(TalvoProgram, EmptyUserFileEndsWithErrorCode100) {
  testing::ScratchDirectory dir;
  dir.writeFile("TALVO.CFG", configFileOf(kQuietConfig));
  dir.writeFile("USER.CTL", "");
  auto run = testing::runProgram(TALVO_BINARY, dir.path());
  EXPECT_EQ(run.exitCode, 100);
  EXPECT_EQ(run.output, "WORKING............\nRuntime error 100 at reading USER.CTL.\n");
}

}  // namespace
}  // namespace talvo
