/*
 * Runs the whole program, or its two record writers directly, in a scratch directory and checks
 * what USER.CTL, its backup USER.OLX and the working file $$USER!.CTL hold afterwards. In the
 * full-run tests prepare comes first: it writes the configuration and a patterned user file and
 * keeps those bytes as original, from which the expected contents are derived. A test may then
 * plant older files or set a file failure before run, and afterwards compares files, transcript
 * and the log of file calls. RecordWriters skips the full run and fills a TalvoRun by hand, one
 * record at a time.
 */
#include "enforcer/user_file_rewrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "common/console_layout.h"
#include "enforcer/batch_sweep.h"
#include "enforcer/talvo_run.h"
#include "tests/enforcer/automatic_mode_fixture.h"
#include "tests/support/program_end_of.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

constexpr const char* kWritingRecord = "WRITING RECORD......";
// Two records long, while the three-caller user file has three, so it can't be mistaken for the
// old or the new USER.CTL when a test asks which of them a file holds.
const std::string kEarlierBackup(2 * kUserRecordSize, 'B');  // a backup left by an earlier run

class AutomaticRun : public ::testing::Test {
 protected:
  // Call this before run and before planting other files. A test of another mode passes a changed
  // copy of kAutomaticConfig; the others get automatic mode by default.
  void prepare(const std::vector<PatternedCaller>& callers,
               const RatioConfig& config = kAutomaticConfig) {
    original = patternedUserFile(callers);
    disk().writeFile("TALVO.CFG", configFileOf(config));
    disk().writeFile("USER.CTL", original);
  }
  int run() { return runTalvo(test.platform); }
  const ScratchDirectory& disk() const { return test.directory; }
  // A missing file yields a marker text instead of a failed read, so an absent file shows up as an
  // ordinary mismatch. SwapStepFailing::expected returns the same text for kNothing, and the two
  // must stay equal.
  std::string contentOf(const std::string& name) const {
    return disk().exists(name) ? disk().readFile(name) : std::string("(absent)");
  }
  const std::string& transcript() const { return test.device.transcript(); }

  TestPlatform test;
  std::string original;
};

TEST_F(AutomaticRun, LowersTheOffenderAndKeepsTheOldFileAsBackup) {
  prepare(threeCallersSecondOffends());
  EXPECT_EQ(run(), 0);
  // Record indexes count from 0, so 1 is the second caller, the offender. The expected file is the
  // original with that one level replaced by X.
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), withLevel(original, 1, 'X')));
  EXPECT_TRUE(sameBytes(contentOf("USER.OLX"), original));
  EXPECT_FALSE(disk().exists("$$USER!.CTL"));
  // Written at one place for each record: the screen shows it once, and so does the log.
  EXPECT_EQ(occurrences(transcript(), kWritingRecord), 1u);
  EXPECT_EQ(occurrences(transcript(), "AUTODOWNGRADE MODE ACTIVATED"), 1u);
}

TEST_F(AutomaticRun, ReplacesAnEarlierBackup) {
  prepare(threeCallersSecondOffends());
  disk().writeFile("user.olx", kEarlierBackup);  // names are not case sensitive
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(sameBytes(contentOf("user.olx"), original)) << "in the spelling it had";
  // The check goes by exact spelling: the run must have replaced the lower-case file itself and
  // not put a second backup beside it.
  EXPECT_FALSE(disk().exists("USER.OLX"));
}

struct ModeCase {
  const char* name;
  bool autoDowngrade;
  bool autoUpgrade;
  std::uint8_t reinstatedLevelAfter;  // of a caller at X who now meets the ratio
  // GoogleTest finds this friend by argument-dependent lookup and prints the case's name in
  // messages; without it the struct would be shown as raw bytes.
  friend void PrintTo(const ModeCase& mode, std::ostream* out) { *out << mode.name; }
};

class AutomaticModeSwitch : public AutomaticRun, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(AutomaticModeSwitch, EitherSettingLowersOffendersOnlyUpgradeRaises) {
  const ModeCase& mode = GetParam();
  RatioConfig config = kAutomaticConfig;
  config.autoDowngrade = mode.autoDowngrade;
  config.autoUpgrade = mode.autoUpgrade;
  // The second caller, with counters 0 and 10, is lowered in all three cases. The third, at X with
  // 3 and 12, goes back to M only with autoUpgrade on. So DowngradeOnly expects one level to
  // differ from the original, and UpgradeOnly and Both expect two.
  prepare({{'M', 2, 11}, {'M', 0, 10}, {'X', 3, 12}}, config);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"),
                        withLevel(withLevel(original, 1, 'X'), 2, mode.reinstatedLevelAfter)));
  EXPECT_TRUE(sameBytes(contentOf("USER.OLX"), original));
  // The banner has the same wording when only autoUpgrade is on, because either setting starts
  // automatic mode.
  EXPECT_EQ(occurrences(transcript(), "AUTODOWNGRADE MODE ACTIVATED"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Settings, AutomaticModeSwitch,
                         ::testing::Values(ModeCase{.name = "DowngradeOnly",
                                                    .autoDowngrade = true,
                                                    .autoUpgrade = false,
                                                    .reinstatedLevelAfter = 'X'},
                                           ModeCase{.name = "UpgradeOnly",
                                                    .autoDowngrade = false,
                                                    .autoUpgrade = true,
                                                    .reinstatedLevelAfter = 'M'},
                                           ModeCase{.name = "Both",
                                                    .autoDowngrade = true,
                                                    .autoUpgrade = true,
                                                    .reinstatedLevelAfter = 'M'}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(AutomaticRun, OutsideAutomaticModeTheUserFileIsOnlyRead) {
  RatioConfig config = kAutomaticConfig;
  // Clearing this one setting leaves automatic mode only while kAutomaticConfig has autoUpgrade
  // off, as either setting alone is enough to turn the mode on.
  config.autoDowngrade = 0;
  prepare(threeCallersSecondOffends(), config);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), original));
  EXPECT_FALSE(disk().exists("USER.OLX"));
  EXPECT_FALSE(disk().exists("$$USER!.CTL"));
  EXPECT_EQ(occurrences(transcript(), kWritingRecord), 0u);
  EXPECT_EQ(occurrences(transcript(), "AUTODOWNGRADE"), 0u);
}

TEST_F(AutomaticRun, TwoRunsInARowKeepTheFirstRunsResultAsBackup) {
  prepare(threeCallersSecondOffends());
  ASSERT_EQ(run(), 0);
  const std::string afterFirst = withLevel(original, 1, 'X');
  ASSERT_TRUE(sameBytes(contentOf("USER.CTL"), afterFirst));
  EXPECT_EQ(run(), 0);
  // Only one generation of backup is kept. The second run changes no level but still replaces
  // USER.OLX, so the bytes from before the first run are gone from the disk.
  EXPECT_TRUE(sameBytes(contentOf("USER.OLX"), afterFirst));
  EXPECT_TRUE(
      sameBytes(contentOf("USER.CTL"), afterFirst));  // at X without uploads: not reinstated
  EXPECT_FALSE(disk().exists("$$USER!.CTL"));
}

TEST_F(AutomaticRun, RecordsNotEvaluatedAreCopiedUnchanged) {
  // Both would be offenders by their counters: status 1, and the level byte 0.
  prepare({{'M', 0, 500, 1}, {0, 0, 500}, {'M', 0, 10}});
  EXPECT_EQ(run(), 0);
  // The third caller is an ordinary offender and shows that the run did change levels; without it,
  // a run that did nothing at all would pass as well.
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), withLevel(original, 2, 'X')));
  EXPECT_EQ(occurrences(transcript(), kWritingRecord), 1u);
}

TEST_F(AutomaticRun, ALeftBehindNewUserFileIsEmptiedNotContinued) {
  prepare({{'M', 2, 11}, {'A', 0, 500}});
  // Five records against the two of the user file: if the run wrote over this file without
  // emptying it, three records of 0x55 would remain at the end and turn up in USER.OLX, which is
  // this file renamed. The caller at level A keeps it despite counters of 0 and 500, so both files
  // are expected to equal the original.
  disk().writeFile("$$USER!.CTL", std::string(5 * kUserRecordSize, '\x55'));
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), original));
  EXPECT_TRUE(sameBytes(contentOf("USER.OLX"), original));
}

TEST_F(AutomaticRun, AReadOnlyLeftBehindNewUserFileStopsTheRunAtStartUp) {
  prepare(threeCallersSecondOffends());
  const std::string leftBehind(kUserRecordSize, '\x55');
  disk().writeFile("$$USER!.CTL", leftBehind);
  disk().makeReadOnly("$$USER!.CTL");
  // This failure comes while the files are being opened, so it ends with the plain code 1 and not
  // with an errno value as the failures during the swap do. Neither the mode banner nor the
  // progress text has been printed by then.
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), original));
  EXPECT_TRUE(sameBytes(contentOf("$$USER!.CTL"), leftBehind));
  EXPECT_FALSE(disk().exists("USER.OLX"));
  EXPECT_NE(transcript().find("      Unable to OPEN USER.CTL file \n"), std::string::npos);
  EXPECT_EQ(occurrences(transcript(), "AUTODOWNGRADE"), 0u);
  EXPECT_EQ(occurrences(transcript(), "WORKING"), 0u);

  const VirtualScreen& screen = test.screen();
  // Rows count from 1 and the message's row isn't fixed, so the screen is searched for its 35
  // characters, final blank included. If it isn't found, row ends at kScreenRows + 1, and the
  // assertion below stops the test before cell is asked for a row off the screen.
  int row = 1;
  while (row <= kScreenRows &&
         screen.rowText(row).substr(0, 35) != "      Unable to OPEN USER.CTL file ")
    ++row;
  ASSERT_LE(row, kScreenRows) << "the line is not on the screen";
  // Column 7 is the first letter after the six blanks. 140 is 128 + 12: the 12 is the colour, and
  // the added 128 appears as the true.
  EXPECT_EQ(screen.cell(7, row).attribute, (Attribute{12, true, 0}));  // colour 140
  EXPECT_EQ(screen.attribute(), (Attribute{7, false, 0}));             // then colour 7
}

// What a file holds after a failed swap step.
enum class Holds { kOldUserFile, kNewUserFile, kOldBackup, kNothing };

// One failing call and what the run must leave behind. The exit code isn't always the errno value:
// in WritingALevel, ENOSPC on USER.CTL ends the run with kShortWriteError, 101. By then the backup
// is already the old user file, while USER.CTL still has its old levels.
struct SwapFault {
  const char* name;
  FileOperation operation;
  const char* file;
  int error;
  int exitCode;
  const char* errorLine;  // empty where the file layer words the place
  Holds userFile, newUserFile, backup;
  friend void PrintTo(const SwapFault& fault, std::ostream* out) { *out << fault.name; }
};

class SwapStepFailing : public AutomaticRun, public ::testing::WithParamInterface<SwapFault> {
 protected:
  // Turns a name from the table into bytes. The table is built before a test has its original, so
  // it can only name the contents; call this after prepare.
  std::string expected(Holds holds) const {
    switch (holds) {
      case Holds::kOldUserFile:
        return original;
      case Holds::kNewUserFile:
        return withLevel(original, 1, 'X');
      case Holds::kOldBackup:
        return kEarlierBackup;
      case Holds::kNothing:
        break;
    }
    return "(absent)";
  }
};

TEST_P(SwapStepFailing, LeavesTheFilesAsTheStepBefore) {
  const SwapFault& fault = GetParam();
  prepare(threeCallersSecondOffends());
  disk().writeFile("USER.OLX", kEarlierBackup);
  test.files.failOn(fault.operation, fault.file, fault.error);
  EXPECT_EQ(run(), fault.exitCode);
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), expected(fault.userFile)));
  EXPECT_TRUE(sameBytes(contentOf("$$USER!.CTL"), expected(fault.newUserFile)));
  EXPECT_TRUE(sameBytes(contentOf("USER.OLX"), expected(fault.backup)));
  std::string line = std::string(fault.errorLine).empty()
                         ? "Runtime error " + std::to_string(fault.exitCode) + " at "
                         : std::string(fault.errorLine);
  EXPECT_NE(transcript().find(line), std::string::npos) << transcript();
  // This holds even for RenamingAReport, where USER.CTL already has its new level: the closing
  // line may appear only when the reports are in place too.
  EXPECT_EQ(occurrences(transcript(), "TALVO NOW COMPLETE"), 0u);
}

using enum Holds;
// Before USER.OLX is the new backup nothing has changed; after it, USER.CTL is changed only
// once the new backup is on the disk. A failed run never leaves $$USER!.CTL behind.
INSTANTIATE_TEST_SUITE_P(
    EachStep, SwapStepFailing,
    ::testing::Values(
        SwapFault{.name = "FlushingTheNewFile",
                  .operation = FileOperation::kSync,
                  .file = "$$USER!.CTL",
                  .error = EIO,
                  .exitCode = EIO,
                  .errorLine = "Runtime error 5 at flushing $$USER!.CTL to disk.",
                  .userFile = kOldUserFile,
                  .newUserFile = kNothing,
                  .backup = kOldBackup},
        SwapFault{.name = "RenamingTheNewFile",
                  .operation = FileOperation::kReplace,
                  .file = "$$USER!.CTL",
                  .error = EACCES,
                  .exitCode = EACCES,
                  .errorLine = "Runtime error 13 at renaming $$USER!.CTL to USER.OLX.",
                  .userFile = kOldUserFile,
                  .newUserFile = kNothing,
                  .backup = kOldBackup},
        SwapFault{.name = "FlushingTheDirectory",
                  .operation = FileOperation::kSyncDirectory,
                  .file = "",
                  .error = EIO,
                  .exitCode = EIO,
                  .errorLine = "Runtime error 5 at flushing the directory to disk.",
                  .userFile = kOldUserFile,
                  .newUserFile = kNothing,
                  .backup = kOldUserFile},
        SwapFault{.name = "WritingALevel",
                  .operation = FileOperation::kWrite,
                  .file = "USER.CTL",
                  .error = ENOSPC,
                  .exitCode = kShortWriteError,
                  .errorLine = "Runtime error 101 at writing USER.CTL.",
                  .userFile = kOldUserFile,
                  .newUserFile = kNothing,
                  .backup = kOldUserFile},
        SwapFault{.name = "FlushingTheUserFile",
                  .operation = FileOperation::kSync,
                  .file = "USER.CTL",
                  .error = EIO,
                  .exitCode = EIO,
                  .errorLine = "Runtime error 5 at flushing USER.CTL to disk.",
                  .userFile = kNewUserFile,
                  .newUserFile = kNothing,
                  .backup = kOldUserFile},
        SwapFault{.name = "RenamingAReport",
                  .operation = FileOperation::kReplace,
                  .file = "$$TALVO!.RPT",
                  .error = EIO,
                  .exitCode = EIO,
                  .errorLine = "Runtime error 5 at renaming $$TALVO!.RPT to TALVO.RPT.",
                  .userFile = kNewUserFile,
                  .newUserFile = kNothing,
                  .backup = kOldUserFile}),
    [](const auto& test) { return std::string(test.param.name); });

// A backup that cannot be erased is not replaced, as the erase of it would fail; nothing
// else changes.
TEST_F(AutomaticRun, AReadOnlyBackupEndsTheRunBeforeAnyLevelChanges) {
  prepare(threeCallersSecondOffends());
  disk().writeFile("USER.OLX", kEarlierBackup);
  disk().makeReadOnly("USER.OLX");
  // During the swap the errno value is both the exit code and the number in the message, here 13
  // for EACCES.
  EXPECT_EQ(run(), EACCES);
  EXPECT_NE(transcript().find("Runtime error 13 at erasing USER.OLX."), std::string::npos);
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), original));
  EXPECT_TRUE(sameBytes(contentOf("USER.OLX"), kEarlierBackup));
  EXPECT_FALSE(disk().exists("$$USER!.CTL"));
}

TEST_F(AutomaticRun, TheLookForABackupThatIsNotThereIsSilent) {
  prepare(threeCallersSecondOffends());
  EXPECT_EQ(run(), 0);
  // On a first run there is no USER.OLX to erase. Not finding it is the normal case and must not
  // be reported as a file error.
  EXPECT_EQ(occurrences(transcript(), "Runtime error"), 0u);
  EXPECT_TRUE(sameBytes(contentOf("USER.OLX"), original));
}

// Enough callers that the new user file is written in more than one piece.
// More than two of the new file's write blocks (512 KiB each), so a write can fail mid-sweep.
std::vector<PatternedCaller> manyCallersEveryThirdOffends() {
  // Indexes 1, 4, 7 and so on up to 14998 offend, which makes 5000 of the 15000 callers.
  std::vector<PatternedCaller> callers;
  for (int i = 0; i < 15000; ++i)
    callers.push_back(i % 3 == 1 ? PatternedCaller{'M', 0, 10} : PatternedCaller{'M', 2, 11});
  return callers;
}

TEST_F(AutomaticRun, AFullDiskMidSweepLeavesTheUserFileAndWhatWasWritten) {
  prepare(manyCallersEveryThirdOffends());
  test.files.failOn(FileOperation::kWrite, "$$USER!.CTL", ENOSPC, 2);
  // A full disk is reported as the short write error and not as ENOSPC. The swap starts only after
  // the new file is complete, so there is no USER.OLX yet.
  EXPECT_EQ(run(), kShortWriteError);
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), original));
  EXPECT_FALSE(disk().exists("USER.OLX"));
  EXPECT_FALSE(disk().exists("$$USER!.CTL")) << "a failed run gives back the room it took";
  EXPECT_NE(transcript().find("Runtime error 101 at "), std::string::npos);
}

// An empty name matches any file. The loop tests i before lowering it, so a log of three entries
// is visited as 2, 1, 0 and an empty log not at all, without the unsigned index wrapping. When
// nothing matches, the recorded failure is the only sign, since the returned 0 is also a valid
// index.
std::size_t lastIndexOf(const std::vector<FileEvent>& log, FileOperation operation,
                        const std::string& name) {
  for (std::size_t i = log.size(); i-- > 0;)
    if (log[i].operation == operation && (name.empty() || log[i].name == name)) return i;
  ADD_FAILURE() << "no such call on " << name;
  return 0;
}

std::size_t firstIndexOf(const std::vector<FileEvent>& log, FileOperation operation) {
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i].operation == operation) return i;
  ADD_FAILURE() << "no such call";
  return 0;
}

// The backup is safe on the disk before the first level changes, and USER.CTL's new levels
// are on the disk before the reports say what the run did.
TEST_F(AutomaticRun, EachStepReachesTheDiskBeforeTheNext) {
  prepare(threeCallersSecondOffends());
  ASSERT_EQ(run(), 0);
  const auto& log = test.files.log();
  std::size_t written = lastIndexOf(log, FileOperation::kWrite, "$$USER!.CTL");
  std::size_t synced = lastIndexOf(log, FileOperation::kSync, "$$USER!.CTL");
  std::size_t renamed = lastIndexOf(log, FileOperation::kReplace, "$$USER!.CTL");
  // The first directory flush is the one that follows the backup's rename. The run flushes the
  // directory again after renaming the reports, so the last one would not prove that the backup
  // came before the levels.
  std::size_t directorySynced = firstIndexOf(log, FileOperation::kSyncDirectory);
  // Level changes in USER.CTL are logged as kStore, unlike the kWrite of the new file, although a
  // failure of them is set up with kWrite.
  std::size_t levelWritten = lastIndexOf(log, FileOperation::kStore, "USER.CTL");
  std::size_t levelSynced = lastIndexOf(log, FileOperation::kSync, "USER.CTL");
  std::size_t reportRenamed = lastIndexOf(log, FileOperation::kReplace, "$$TALVO!.RPT");
  EXPECT_LT(written, synced);
  EXPECT_LT(synced, renamed);
  EXPECT_LT(renamed, directorySynced);
  EXPECT_LT(directorySynced, levelWritten);
  EXPECT_LT(levelWritten, levelSynced);
  EXPECT_LT(levelSynced, reportRenamed);
  EXPECT_LT(reportRenamed, lastIndexOf(log, FileOperation::kSyncDirectory, ""));
}

// The two writers called directly, as the sweep and quick mode call them.
class RecordWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    original = patternedUserFile(threeCallersSecondOffends());
    test.directory.writeFile("USER.CTL", original);
  }
  // Stands in for the sweep's read: the raw bytes come from original, not from the disk, and only
  // the decoded working copy gets the new level. The two therefore disagree, which lets a test see
  // which of them a writer uses.
  void useRecord(int index, std::uint8_t level) {
    UserRecordBytes& bytes = run.recordRead;
    std::copy_n(original.begin() + index * kUserRecordSize, kUserRecordSize, bytes.begin());
    run.workingCopy = decodeUserRecord(bytes);
    run.workingCopy.accessLevel = level;
  }
  // Columns count from 1 but substr from 0: for column 10, the first nine characters must be blank
  // and the text starts at offset 9. The 21 characters are the 20 of the text and one blank after
  // it. The row is 3 on repeated calls too, because the line is written over in place.
  void expectWritingRecordAt(int column) const {
    const VirtualScreen& screen = test.screen();
    EXPECT_EQ(screen.rowText(3).substr(0, column - 1), std::string(column - 1, ' '));
    EXPECT_EQ(screen.rowText(3).substr(column - 1, 21), std::string(kWritingRecord) + " ");
    EXPECT_EQ(screen.cell(column, 3).attribute, (Attribute{15, true, 0}));  // colour 143
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.cursorRow(), 4);
  }

  // Must stay declared before run, which is constructed from its platform; members are constructed
  // in the order of declaration.
  TestPlatform test;
  TalvoRun run{test.platform};
  std::string original;
};

TEST_F(RecordWriters, AppendingShowsTheLineInPlaceAndCopiesEveryByte) {
  ASSERT_EQ(run.newUserFile.createAnew(), 0);
  run.console.textColor(kWritingRecordColour);
  for (int i = 0; i < 3; ++i) {
    useRecord(i, 'X');  // the backup keeps the record as read, whatever the rules decide
    keepRecordRead(run);
    expectWritingRecordAt(10);
  }
  // The new file is written in large blocks, so these few records may still be in memory until the
  // close.
  run.newUserFile.close();
  EXPECT_TRUE(sameBytes(test.directory.readFile("$$USER!.CTL"), original));
}

TEST_F(RecordWriters, InPlaceWriteChangesOnlyTheLevelAndReachesTheDiskBeforeTheClose) {
  ASSERT_EQ(run.userFile.openExisting(), 0);
  useRecord(1, 'X');
  run.console.textColor(kWritingRecordColour);
  EXPECT_EQ(writeCallerLevel(run, 1, 'X').changes, 1u);
  expectWritingRecordAt(12);
  // The length of the log marks the moment before the close. A flush with a smaller index was made
  // by writeCallerLevel itself, not by close.
  const std::size_t beforeClose = test.files.log().size();
  run.userFile.close();
  EXPECT_TRUE(sameBytes(test.directory.readFile("USER.CTL"), withLevel(original, 1, 'X')));

  const auto& log = test.files.log();
  std::size_t written = lastIndexOf(log, FileOperation::kStore, "USER.CTL");
  std::size_t synced = lastIndexOf(log, FileOperation::kSync, "USER.CTL");
  EXPECT_LT(written, synced);
  EXPECT_LT(synced, beforeClose);
}

TEST_F(RecordWriters, AFailedInPlaceWriteIsTheStandardIoError) {
  ASSERT_EQ(run.userFile.openExisting(), 0);
  test.files.failOn(FileOperation::kWrite, "USER.CTL", ENOSPC);
  useRecord(0, 'X');
  const auto [exitCode, consoleLine] = programEndOf([&] { writeCallerLevel(run, 0, 'X'); });
  EXPECT_EQ(exitCode, kShortWriteError) << "the write did not fail";
  // rfind with position 0 can match only at the start, so this checks the beginning of the line
  // and leaves the wording of the place open.
  EXPECT_EQ(consoleLine.rfind("Runtime error 101 at ", 0), 0u) << consoleLine;
}

// The board wrote the caller's record after it was found: its bytes stay, and the level is
// decided again on what the record now holds.
TEST_F(RecordWriters, InPlaceWriteKeepsWhatTheBoardWroteSinceAndDecidesOnIt) {
  // Deciding again needs the ratio rules, and this fixture loads no configuration file.
  run.config = kAutomaticConfig;
  ASSERT_EQ(run.userFile.openExisting(), 0);
  useRecord(1, 'X');
  std::string byBoard = original;
  // Changes the byte at offset 100 of the second record behind the run's back. If the writer put
  // back the bytes it had read earlier, this one would be lost.
  byBoard[1 * kUserRecordSize + 100] = '\x42';  // a byte the rules do not read
  test.directory.writeFile("USER.CTL", byBoard);
  EXPECT_EQ(writeCallerLevel(run, 1, 'X').changes, 1u);
  EXPECT_TRUE(sameBytes(test.directory.readFile("USER.CTL"), withLevel(byBoard, 1, 'X')));
}

// The board packed its file: another caller stands where the caller was found.
TEST_F(RecordWriters, InPlaceWriteLeavesARecordThatNamesAnotherCaller) {
  ASSERT_EQ(run.userFile.openExisting(), 0);
  useRecord(1, 'X');
  // Drops the second record, so position 1 now holds the third caller. The writer has to compare
  // the record on the disk with the one it was given, count it as left and write nothing.
  const std::string packed =
      original.substr(0, kUserRecordSize) + original.substr(2 * kUserRecordSize);
  test.directory.writeFile("USER.CTL", packed);
  EXPECT_EQ(writeCallerLevel(run, 1, 'X').left, 1u);
  EXPECT_TRUE(sameBytes(test.directory.readFile("USER.CTL"), packed));
}

}  // namespace
}  // namespace talvo::testing
