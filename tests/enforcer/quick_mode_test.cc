// TALVO run by the BBS at logon as "talvo Q": the caller named in GT's drop file is found in
// USER.CTL and that one record is lowered or raised in place.
#include "enforcer/quick_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "enforcer/batch_sweep.h"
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

// Levels compare as letters. A caller whose drop line says F, J or K is looked at, while L, being
// above K, ends the run at once.
constexpr char kOffenderLevel = 'K';
constexpr char kReinstateLevel = 'F';

// Files basis, ratio 1:5, no free allowance; automatic mode off, which quick mode ignores.
const RatioConfig kQuickConfig{.ratioBasis = 'F',
                               .freeAllowance = 0,
                               .ratioFactor = 5,
                               .offenderLevel = kOffenderLevel,
                               .downgradeLevel = kOffenderLevel,
                               .reinstateLevel = kReinstateLevel,
                               .exemptLevel = 'B'};

// A record whose every uninterpreted byte is set, so a stray write would show: only the
// status, name, level and file counters are written over the pattern; even the kilobyte
// counters keep it.
std::string record(const std::string& name, char level, int filesUp, int filesDown,
                   std::uint8_t status = 0) {
  UserRecordBytes bytes;
  // The step of 7 makes neighbouring bytes differ, so a write at a shifted offset shows as well as
  // one of a wrong value.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 7 + 3);
  // Going through decode and encode puts the fields at the offsets that the program itself uses,
  // so the tests need no layout of their own.
  UserRecord r = decodeUserRecord(bytes);
  r.statusByte = status;
  // The name is padded with NUL, not blanks. The cases that tell "JOHN" from "JOHN " depend on
  // this.
  testing::putText(r.userName, name, '\0');
  r.accessLevel = std::uint8_t(level);
  r.filesUploaded = std::int16_t(filesUp);
  r.filesDownloaded = std::int16_t(filesDown);
  bytes = encodeUserRecord(r);
  return std::string(bytes.begin(), bytes.end());
}

std::string offender(const std::string& name, std::uint8_t status = 0) {
  return record(name, kReinstateLevel, 1, 12, status);  // 12 downloads per upload
}
// 10 / 2 = 5 is not above the factor 5, and the record stands at the offender level K, so the
// caller is due to go back to F.
std::string reinstated(const std::string& name) {
  return record(name, kOffenderLevel, 2, 10);  // back at 5 per upload
}
// The counters are those of reinstated(), but the level is already F, so there is nothing to
// change.
std::string withinRatio(const std::string& name) { return record(name, kReinstateLevel, 2, 10); }

// Records follow one another without header or separator, so record i, counted from 0, starts at i
// * kUserRecordSize.
std::string joined(const std::vector<std::string>& records) {
  std::string file;
  for (const auto& r : records) file += r;
  return file;
}

// The 31 bytes of a stored name or callerName as the console shows them: NUL as a blank.
std::string shown(const std::string& name) { return name + std::string(31 - name.size(), ' '); }

// The offsets at which two files of one size differ, the first few.
std::vector<std::size_t> differingBytes(const std::string& a, const std::string& b) {
  // Bytes of b are read at the indices of a, so callers first assert that the sizes are equal.
  // Stopping at 8 offsets keeps the failure message short when the files differ everywhere.
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < a.size() && offsets.size() < 8; ++i) {
    if (a[i] != b[i]) offsets.push_back(i);
  }
  return offsets;
}

constexpr const char* kQuickModeLine = "...............TALVO IN QUICK MODE....................\n";

// Gives each test a scratch directory holding TALVO.CFG and a subdirectory gt that GTPATH names. A
// test adds its drop file and user file, calls run(), then compares USER.CTL with what users()
// stored.
class QuickMode : public ::testing::Test {
 protected:
  QuickMode() {
    std::filesystem::create_directory(p.directory.pathOf("gt"));
    p.platform.parameters = {"Q"};
    p.platform.environment["GTPATH"] = p.directory.pathOf("gt");
    p.directory.writeFile("TALVO.CFG", configFileOf(kQuickConfig));
  }
  void dropFile(const std::string& content) { p.directory.writeFile("gt/GTUSER.BBS", content); }
  void users(const std::string& file) {
    // The copy is what the expect functions compare with, so a test that uses them has to set the
    // file through users() and not write it directly.
    usersBefore = file;
    p.directory.writeFile("USER.CTL", file);
  }
  int run() { return runTalvo(p.platform); }
  std::string usersAfter() const { return p.directory.readFile("USER.CTL"); }
  // USER.CTL kept its size and differs from what it was in the level of record index (from
  // 0) alone, which is now level.
  void expectOnlyLevelChanged(std::size_t index, char level) const {
    const std::string after = usersAfter();
    ASSERT_EQ(after.size(), usersBefore.size());
    // For index 1 this is kUserRecordSize + kAccessLevelOffset, the level byte of the second
    // record.
    const std::size_t levelByte = index * kUserRecordSize + kAccessLevelOffset;
    // The list must hold exactly this offset. A level that was not written gives an empty list,
    // and a stray byte gives a longer one.
    EXPECT_EQ(differingBytes(usersBefore, after), std::vector<std::size_t>{levelByte});
    EXPECT_EQ(after[levelByte], level);
  }
  void expectUnchanged() const {
    const std::string after = usersAfter();
    ASSERT_EQ(after.size(), usersBefore.size());
    EXPECT_EQ(differingBytes(usersBefore, after), std::vector<std::size_t>{});
  }
  // Looks for a read in the log, not for an open, so it tells whether any content of the file was
  // fetched.
  bool userFileRead() const {
    return std::any_of(p.files.log().begin(), p.files.log().end(), [](const auto& event) {
      return event.operation == FileOperation::kRead && event.name == "USER.CTL";
    });
  }

  TestPlatform p;
  std::string usersBefore;
};

struct QuickCase {
  const char* label;
  std::vector<std::string> parameters;
  std::string dropFile;
  std::vector<std::string> records;
  int changedRecord;  // from 0; -1 when USER.CTL must stay byte for byte as it was
  char level = kOffenderLevel;
};

// Google Test finds this overload by its argument and prints the label, where it would otherwise
// dump whole binary records into the failure message.
void PrintTo(const QuickCase& c, std::ostream* out) { *out << c.label; }

class QuickModeCases : public QuickMode, public ::testing::WithParamInterface<QuickCase> {};

TEST_P(QuickModeCases, ChangesOnlyTheCallersLevelByteOrNothing) {
  const QuickCase& c = GetParam();
  // Replaces the {"Q"} that the fixture's constructor set, so the row decides how quick mode is
  // asked for.
  p.platform.parameters = c.parameters;
  dropFile(c.dropFile);
  users(joined(c.records));
  EXPECT_EQ(run(), 0) << p.device.transcript();
  if (c.changedRecord < 0) {
    expectUnchanged();
  } else {
    expectOnlyLevelChanged(std::size_t(c.changedRecord), c.level);
  }
  // No report, bulletin or new user file: the batch run was never reached. A change is in
  // the journal.
  std::vector<std::string> names{"TALVO.CFG", "USER.CTL", "gt"};
  // The comparison below heeds order. TALVO.JNL belongs between TALVO.CFG and USER.CTL, and the
  // lower-case gt sorts after the capitals.
  if (c.changedRecord >= 0) names.insert(names.begin() + 1, "TALVO.JNL");
  EXPECT_EQ(p.directory.names(), names);
}

// A drop line is cut at single spaces into level, first and second word, and the name sought is
// first word, one space, second word. "F JOHN  SMITH" thus has an empty second word and seeks
// "JOHN ", and " JOHN SMITH" has an empty level, which sorts below "K" and passes. "KK" sorts
// above "K" and does not. In the last row the name has 32 bytes; its first 31 end in 1234, so the
// second record matches and not the one ending in 1235.
const QuickCase kQuickCases[] = {
    {"UpperQ", {"Q"}, "F JOHN SMITH\r\n", {offender("JOHN SMITH")}, 0},
    {"LowerQ", {"q"}, "F JOHN SMITH\r\n", {offender("JOHN SMITH")}, 0},
    {"SlashUpperQ", {"/Q"}, "F JOHN SMITH\r\n", {offender("JOHN SMITH")}, 0},
    {"SlashLowerQ", {"/q"}, "F JOHN SMITH\r\n", {offender("JOHN SMITH")}, 0},
    {"SecondParameterIgnored", {"Q", "QUICK"}, "F JOHN SMITH\r\n", {offender("JOHN SMITH")}, 0},
    {"LineEndedByLfAlone", {"Q"}, "F JOHN SMITH\nB SYSOP\n", {offender("JOHN SMITH")}, 0},
    {"LastLineWithoutEnd", {"Q"}, "F JOHN SMITH", {offender("JOHN SMITH")}, 0},
    {"TwoSpacesLeaveWordThreeEmpty",
     {"Q"},
     "F JOHN  SMITH\r\n",
     {offender("JOHN SMITH"), offender("JOHN ")},
     1},
    {"LeadingSpaceEmptiesTheLevelWhichPasses",
     {"Q"},
     " JOHN SMITH\r\n",
     {offender("JOHN SMITH")},
     0},
    {"OneWordNameDoesNotMatchNulPadding", {"Q"}, "F JOHN\r\n", {offender("JOHN")}, -1},
    {"OneWordNameMatchesNameAndSpace",
     {"Q"},
     "F JOHN\r\n",
     {offender("JOHN"), offender("JOHN ")},
     1},
    {"ThirdNameWordIgnored",
     {"Q"},
     "F JOHN SMITH JR\r\n",
     {offender("JOHN SMITH JR"), offender("JOHN SMITH")},
     1},
    {"NameComparedWithCase", {"Q"}, "F John Smith\r\n", {offender("JOHN SMITH")}, -1},
    {"LevelAboveOffenderLevelPasses", {"Q"}, "J JOHN SMITH\r\n", {offender("JOHN SMITH")}, 0},
    {"OffenderLevelPasses", {"Q"}, "K JOHN SMITH\r\n", {offender("JOHN SMITH")}, 0},
    {"LevelBelowOffenderLevelEndsSilently",
     {"Q"},
     "L JOHN SMITH\r\n",
     {offender("JOHN SMITH")},
     -1},
    {"LongerLevelEndsSilently", {"Q"}, "KK JOHN SMITH\r\n", {offender("JOHN SMITH")}, -1},
    {"FirstOfTwoRecordsWithTheNameIsWritten",
     {"Q"},
     "F JOHN SMITH\r\n",
     {withinRatio("JANE DOE"), offender("JOHN SMITH"), offender("JOHN SMITH")},
     1},
    {"NonZeroStatusByteIsStillEvaluated",
     {"Q"},
     "F JOHN SMITH\r\n",
     {withinRatio("JANE DOE"), offender("JOHN SMITH", 1)},
     1},
    {"ReinstatedCallerRaised",
     {"Q"},
     "K JOHN SMITH\r\n",
     {reinstated("JOHN SMITH")},
     0,
     kReinstateLevel},
    {"CallerWithinTheRatioUnchanged", {"Q"}, "F JOHN SMITH\r\n", {withinRatio("JOHN SMITH")}, -1},
    {"CallerNotInTheFile",
     {"Q"},
     "F JOHN SMITH\r\n",
     {offender("JANE DOE"), offender("JOHN SMITHS")},
     -1},
    {"EmptyDropFileMatchesNobody", {"Q"}, "", {offender("JOHN SMITH")}, -1},
    {"NamesDifferingOnlyInTheirLastByteDoNotMatch",
     {"Q"},
     "F ABCDEFGHIJKLMNO PQRSTUVWXYZ12345\r\n",
     {offender("ABCDEFGHIJKLMNO PQRSTUVWXYZ1235"), offender("ABCDEFGHIJKLMNO PQRSTUVWXYZ1234")},
     1},
};

// The labels become test names, so they have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(DropLinesAndUserFiles, QuickModeCases, ::testing::ValuesIn(kQuickCases),
                         [](const auto& test) { return std::string(test.param.label); });

// Bulletin and automatic mode on: quick mode still writes only the one record.
const RatioConfig kEverythingOn{.ratioBasis = 'F',
                                .freeAllowance = 0,
                                .ratioFactor = 5,
                                .autoDowngrade = 1,
                                .createBulletin = 1,
                                .offenderLevel = kOffenderLevel,
                                .autoUpgrade = 1,
                                .downgradeLevel = kOffenderLevel,
                                .reinstateLevel = kReinstateLevel,
                                .exemptLevel = 'B'};

TEST(QuickModeSwitch, OnlyTheFourExactSpellingsStartQuickMode) {
  for (const char* yes : {"Q", "q", "/Q", "/q"}) EXPECT_TRUE(isQuickModeSwitch(yes)) << yes;
  // Neither trimming nor prefix matching takes place: one blank more, a second slash or a whole
  // word is enough to be refused.
  for (const char* no : {"-Q", "QUICK", "/QUICK", "", " Q", "Q ", "\\Q", "//Q"}) {
    EXPECT_FALSE(isQuickModeSwitch(no)) << no;
  }
}

TEST_F(QuickMode, LoweringShowsItsLinesInOrderAndTheFirstRecordAsNumberOne) {
  p.directory.writeFile("TALVO.CFG", configFileOf(kEverythingOn));
  dropFile("F JOHN SMITH\r\n");
  users(joined({offender("JOHN SMITH"), offender("JANE DOE")}));
  EXPECT_EQ(run(), 0);
  // The order shows the steps: the check is announced once the record is found, the write next,
  // and the two names with the record number last. Index 0 is shown as record 1.
  EXPECT_EQ(p.device.transcript(), std::string(kQuickModeLine) +
                                       "CHECKING RATIO ON :" + shown("JOHN SMITH") + "\n" +
                                       "WRITING RECORD......\n" + shown("JOHN SMITH") + "    " +
                                       shown("JOHN SMITH") + " record # 1\n");
  // The transcript proves only what was sent and in which order. This checks the place on the
  // screen: row 3, the 20 characters from column 11.
  EXPECT_EQ(std::string(p.screen().rowText(3).substr(11, 20)), "WRITING RECORD......");
  expectOnlyLevelChanged(0, kOffenderLevel);
  // The configuration asks for a bulletin and automatic changes, yet the journal is the only file
  // added.
  EXPECT_EQ(p.directory.names(),
            (std::vector<std::string>{"TALVO.CFG", "TALVO.JNL", "USER.CTL", "gt"}));
  EXPECT_TRUE(p.graphics.calls().empty()) << "quick mode shows no title";
  // The caller is waiting to log on, and no simulated time may pass.
  EXPECT_EQ(p.device.elapsedMilliseconds(), 0);
}

// The caller's name is shown on the board's console: an escape sequence in it arrives as
// spaces and text, never as a command to the terminal.
TEST_F(QuickMode, ControlBytesOfTheNameAreShownAsSpaces) {
  p.directory.writeFile("TALVO.CFG", configFileOf(kEverythingOn));
  dropFile("F JOHN\x1b[2J SMITH\r\n");
  // The stored name holds the same raw escape byte as the drop line. The match is made on the raw
  // bytes, since the checking line appears only for a caller who was found; the cleaning applies
  // to what is displayed.
  users(joined({offender("JOHN\x1b[2J SMITH")}));
  EXPECT_EQ(run(), 0);
  const std::string& transcript = p.device.transcript();
  EXPECT_EQ(transcript.find('\x1b'), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("CHECKING RATIO ON :JOHN [2J SMITH"), std::string::npos) << transcript;
}

TEST_F(QuickMode, RaisingShowsUpgradingBeforeTheWrite) {
  p.directory.writeFile("TALVO.CFG", configFileOf(kEverythingOn));
  dropFile("K JOHN SMITH\r\n");
  users(joined({withinRatio("JANE DOE"), reinstated("JOHN SMITH")}));
  EXPECT_EQ(run(), 0);
  // Raising differs from lowering in two ways: " upgrading " comes before the write, and no line
  // with names and record number follows it.
  EXPECT_EQ(p.device.transcript(), std::string(kQuickModeLine) +
                                       "CHECKING RATIO ON :" + shown("JOHN SMITH") + "\n" +
                                       " upgrading \n" + "WRITING RECORD......\n");
  expectOnlyLevelChanged(1, kReinstateLevel);
}

TEST_F(QuickMode, RecordNumbersGoPastSixteenBits) {
  // 40000 is more than a signed 16-bit number can hold; it would come out as -25536. The caller is
  // put last, so both the number shown and the position of the write have to be wider.
  std::vector<std::string> records(40000, withinRatio("JANE DOE"));
  records.back() = offender("JOHN SMITH");
  dropFile("F JOHN SMITH\r\n");
  users(joined(records));
  EXPECT_EQ(run(), 0);
  EXPECT_NE(p.device.transcript().find(" record # 40000\n"), std::string::npos);
  expectOnlyLevelChanged(39999, kOffenderLevel);
}

// The names are compared a buffer of records at a time: the first match, far into the file
// and not at the end of a buffer, is the record rewritten and numbered.
TEST_F(QuickMode, TheFirstMatchFarIntoTheFileIsTheOneRewritten) {
  std::vector<std::string> records(3000, withinRatio("JANE DOE"));
  // Index 1234 is shown as record 1235. The record at 1300 has the same name and is just as much
  // an offender, so a search that kept the last match would change the wrong one.
  records[1234] = offender("JOHN SMITH");
  records[1300] = offender("JOHN SMITH");
  dropFile("F JOHN SMITH\r\n");
  users(joined(records));
  EXPECT_EQ(run(), 0);
  EXPECT_NE(p.device.transcript().find(" record # 1235\n"), std::string::npos);
  expectOnlyLevelChanged(1234, kOffenderLevel);
}

TEST_F(QuickMode, TheRewrittenRecordReachesTheDiskBeforeUserCtlIsClosed) {
  dropFile("F JOHN SMITH\r\n");
  users(offender("JOHN SMITH"));
  EXPECT_EQ(run(), 0);
  // Collects what happens to USER.CTL from its first store on, so a sync or close from the earlier
  // search cannot satisfy the test.
  std::vector<FileOperation> afterWrite;
  bool written = false;
  for (const auto& event : p.files.log()) {
    if (event.name != "USER.CTL") continue;
    if (event.operation == FileOperation::kStore) written = true;
    if (written) afterWrite.push_back(event.operation);
  }
  ASSERT_FALSE(afterWrite.empty());
  auto sync = std::find(afterWrite.begin(), afterWrite.end(), FileOperation::kSync);
  auto close = std::find(afterWrite.begin(), afterWrite.end(), FileOperation::kClose);
  // If no sync was logged, find returns the end, whose distance is not below that of the close, so
  // a missing sync fails as well as a late one.
  EXPECT_LT(sync - afterWrite.begin(), close - afterWrite.begin());
}

TEST_F(QuickMode, SysopGuardSoundsTheToneWarnsAndLeavesTheFileUnread) {
  dropFile("B SYSOP JONES\r\n");
  // The record would be lowered if it were looked at, so an unchanged file is due to the guard and
  // not to good counters.
  users(offender("SYSOP JONES"));
  EXPECT_EQ(run(), 0);
  // The simulated device records the tone and the delay, so both can be checked without sound or
  // waiting.
  EXPECT_EQ(p.device.tones(), std::vector<int>{220});
  EXPECT_EQ(p.device.delays(), std::vector<int>{200});
  EXPECT_EQ(p.device.transcript(),
            std::string(kQuickModeLine) +
                " YOU HAVE SET THE SYSOP ACCESS LEVEL FOR RATION COMPARISON\n"
                " PLEASE VERIFY THAT SET UP IS CORRECT\n");
  expectUnchanged();
  // An unchanged file does not prove this: the guard has to act before the search, so not even a
  // read may be logged.
  EXPECT_FALSE(userFileRead());
}

TEST_F(QuickMode, SysopBelowTheOffenderLevelEndsSilentlyWithoutTone) {
  // L is above the offender level K, and that test comes before the sysop guard. The same name
  // with level B sounds the tone.
  dropFile("L SYSOP JONES\r\n");
  users(offender("SYSOP JONES"));
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(p.device.tones().empty());
  EXPECT_TRUE(p.device.delays().empty());
  EXPECT_EQ(p.device.transcript(), kQuickModeLine);
  expectUnchanged();
}

TEST_F(QuickMode, CallerNotFoundEndsSilentlyAfterReadingEveryRecord) {
  dropFile("F JOHN SMITH\r\n");
  users(joined({offender("JANE DOE"), offender("JIM BEAM")}));
  // A caller who is not in the file is no error: the exit code stays 0, and the checking line is
  // missing because it waits for a match.
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(p.device.transcript(), kQuickModeLine);
  expectUnchanged();
}

TEST_F(QuickMode, MissingDropFileSaysGtPathIsInvalid) {
  // Points GTPATH at a directory that does not exist, in place of the one the constructor made.
  // USER.CTL is there and holds an offender, so only the missing drop file stops the change.
  p.platform.environment["GTPATH"] = p.directory.pathOf("nowhere");
  users(offender("JOHN SMITH"));
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(p.device.transcript(),
            std::string(kQuickModeLine) + "CANNOT LOCATE    GTUSER.BBS  GTPATH INVALID\n");
  expectUnchanged();
}

TEST_F(QuickMode, UnsetGtPathLooksInTheRootDirectory) {
  // With no value the directory part is empty, and joining it to the file name gives
  // "/GTUSER.BBS".
  p.platform.environment.erase("GTPATH");
  users(offender("JOHN SMITH"));
  // The exit code is only kept here, because it depends on what the root directory of the test
  // machine holds. The open in the log is the firm evidence.
  int exitCode = run();
  const auto& log = p.files.log();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const auto& event) {
    return event.operation == FileOperation::kOpen && event.name == "/GTUSER.BBS";
  }));
  // Both spellings are looked for, since the program finds files in any case. Only when neither
  // exists is the failure certain.
  if (!std::filesystem::exists("/GTUSER.BBS") && !std::filesystem::exists("/gtuser.bbs")) {
    EXPECT_EQ(exitCode, 1);
  }
  expectUnchanged();
}

TEST_F(QuickMode, DosStylePathWithDriveAndTrailingBackslashIsFoundInAnyCase) {
  // On the host "d:" is an ordinary directory name. It and the file are in lower case while GTPATH
  // is in capitals, so the drive, the directory and the file all have to be found regardless of
  // case.
  std::filesystem::create_directories(p.directory.pathOf("d:/bbs"));
  p.directory.writeFile("d:/bbs/gtuser.bbs", "F JOHN SMITH\r\n");
  p.platform.environment["GTPATH"] = "D:\\BBS\\";  // relative to GT's main directory here
  users(offender("JOHN SMITH"));
  EXPECT_EQ(run(), 0) << p.device.transcript();
  expectOnlyLevelChanged(0, kOffenderLevel);
}

TEST_F(QuickMode, EmptyUserFileIsTheStandardIoError) {
  dropFile("F JOHN SMITH\r\n");
  users("");
  // A file without a single record is a read error, unlike a search that runs through records and
  // finds nobody, which ends with 0. The number in the message is also the exit code.
  EXPECT_EQ(run(), 100);
  EXPECT_EQ(p.device.transcript(),
            std::string(kQuickModeLine) + "Runtime error 100 at reading USER.CTL.\n");
  EXPECT_EQ(usersAfter(), "");
}

// A failed store, or a failed read of the record again before it, ends the run with its
// line, and nothing is written after it.
TEST_F(QuickMode, FailedWriteIsTheStandardIoError) {
  for (FileOperation failing : {FileOperation::kWrite, FileOperation::kRead}) {
    // Each kind of failure gets its own platform, so neither the file contents nor the logged
    // calls of the first round reach the second.
    TestPlatform test({"Q"});
    test.platform.environment["GTPATH"] = test.directory.path();
    test.directory.writeFile("TALVO.CFG", configFileOf(kQuickConfig));
    test.directory.writeFile("GTUSER.BBS", "F JOHN SMITH\r\n");
    const std::string file = joined({withinRatio("ANN LEE"), offender("JOHN SMITH")});
    test.directory.writeFile("USER.CTL", file);
    // The first read is the search; the second reads the caller's record again.
    test.files.failOn(failing, "USER.CTL", failing == FileOperation::kWrite ? ENOSPC : EIO,
                      failing == FileOperation::kWrite ? 1 : 2);
    int exitCode = runTalvo(test.platform);
    EXPECT_NE(exitCode, 0);
    // The message must carry the same number the program ends with, whichever error the failure
    // was mapped to.
    EXPECT_NE(test.device.transcript().find("Runtime error " + std::to_string(exitCode) + " at "),
              std::string::npos)
        << test.device.transcript();
    EXPECT_EQ(test.directory.readFile("USER.CTL"), file) << "nothing written after the failure";
    // The one store counted is the attempt that failed, so there was no second try. When the
    // record cannot be read again, no store may be attempted at all.
    EXPECT_EQ(test.files.count(FileOperation::kStore, "USER.CTL"),
              failing == FileOperation::kWrite ? 1 : 0);
  }
}

// The board changes the caller's record between the find and the write: its change stays,
// and the level is decided again on what the record holds now.
TEST_F(QuickMode, ABoardChangeToTheCallersRecordIsKeptAndDecidedOn) {
  p.directory.writeFile("TALVO.CFG", configFileOf(kQuickConfig));
  dropFile("F JOHN SMITH\r\n");
  users(joined({withinRatio("ANN LEE"), offender("JOHN SMITH")}));
  // In the new version JOHN SMITH has 10 / 2 = 5 and is within the ratio. The decision made on the
  // first read, to lower him, no longer holds.
  const std::string uploaded = joined({withinRatio("ANN LEE"), withinRatio("JOHN SMITH")});
  // The hook runs after every read of USER.CTL. The flag, kept inside the mutable lambda, limits
  // the change to the first read, the search, so that the second read already sees the new file.
  p.files.afterCall(FileOperation::kRead, "USER.CTL", [&, done = false]() mutable {
    if (done) return;
    done = true;
    p.directory.writeFile("USER.CTL", uploaded);  // JOHN SMITH uploaded meanwhile
  });
  EXPECT_EQ(run(), 0) << p.device.transcript();
  // Compared with the board's version and not with usersBefore, since writing back the record as
  // first read would undo the upload.
  EXPECT_EQ(p.directory.readFile("USER.CTL"), uploaded);
}

// The board packs its file between the find and the write: the caller's place now holds
// another caller, whose record is left as it is; the run says so.
TEST_F(QuickMode, APackedFileIsLeftAsTheBoardLeftIt) {
  p.directory.writeFile("TALVO.CFG", configFileOf(kQuickConfig));
  dropFile("F JOHN SMITH\r\n");
  users(joined({withinRatio("ANN LEE"), offender("JOHN SMITH"), withinRatio("BOB BROWN")}));
  // JOHN SMITH was at index 1. After packing, BOB BROWN stands there and the file is one record
  // shorter, so a write by position would hit the wrong caller.
  const std::string packed = joined({withinRatio("ANN LEE"), withinRatio("BOB BROWN")});
  p.files.afterCall(FileOperation::kRead, "USER.CTL", [&, done = false]() mutable {
    if (done) return;
    done = true;
    p.directory.writeFile("USER.CTL", packed);
  });
  // This end has its own exit code, so the sysop can tell it from a run that had nothing to
  // change.
  EXPECT_EQ(run(), kUserFileKeptChangingExitCode) << p.device.transcript();
  EXPECT_EQ(p.directory.readFile("USER.CTL"), packed);
  EXPECT_NE(
      p.device.transcript().find("USER.CTL WAS PACKED DURING THE RUN - THE CALLER KEEPS THE LEVEL"),
      std::string::npos);
}

struct RejectedParameter {
  const char* label;
  const char* parameter;
};

void PrintTo(const RejectedParameter& r, std::ostream* out) { *out << r.parameter; }

class UnrecognisedParameter : public QuickMode,
                              public ::testing::WithParamInterface<RejectedParameter> {};

TEST_P(UnrecognisedParameter, ShowsItWaitsFiveSecondsAndRunsTheBatch) {
  p.platform.parameters = {GetParam().parameter};
  dropFile("F JOHN SMITH\r\n");
  users(offender("JOHN SMITH"));
  EXPECT_EQ(run(), 0);
  const std::string& transcript = p.device.transcript();
  // rfind with position 0 can match only at the very start, so the warning has to come before
  // everything else shown.
  EXPECT_EQ(
      transcript.rfind(
          std::string(" DO NOT RECONIZE THIS PARAMETER|   ") + GetParam().parameter + "\n", 0),
      0u)
      << transcript;
  ASSERT_FALSE(p.device.delays().empty());
  // Only the first delay is checked, as the batch run may make delays of its own later. The
  // assertion before it keeps front() from being called on an empty list.
  EXPECT_EQ(p.device.delays().front(), 5000);
  EXPECT_NE(transcript.find("TALVO NOW COMPLETE\n"), std::string::npos);
  EXPECT_EQ(transcript.find("QUICK MODE"), std::string::npos);
  // The report file proves that the batch run took place. Quick mode leaves no such file.
  EXPECT_TRUE(p.directory.exists("TALVO.RPT"));
  expectUnchanged();  // automatic mode is off
}

INSTANTIATE_TEST_SUITE_P(NotSwitches, UnrecognisedParameter,
                         ::testing::Values(RejectedParameter{"DashQ", "-Q"},
                                           RejectedParameter{"Quick", "QUICK"},
                                           RejectedParameter{"SlashQuick", "/QUICK"}),
                         [](const auto& test) { return std::string(test.param.label); });

TEST_F(QuickMode, NoParameterGoesStraightToTheBatchRun) {
  p.platform.parameters.clear();
  dropFile("F JOHN SMITH\r\n");
  users(offender("JOHN SMITH"));
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(p.device.transcript().find("PARAMETER"), std::string::npos);
  // Other delays are allowed here; only the five seconds that belong to an unknown parameter must
  // be absent.
  EXPECT_EQ(std::count(p.device.delays().begin(), p.device.delays().end(), 5000), 0);
  EXPECT_TRUE(p.directory.exists("TALVO.RPT"));
}

// The BBS's logon event as a sysop would set it up: GTPATH in the environment, the drop file
// named in lower case, the real program writing to a pipe.
TEST(TalvoQuickProgram, LowersTheCallerOnLineWithARealDropFile) {
  testing::ScratchDirectory dir;
  std::filesystem::create_directory(dir.pathOf("gtdrop"));
  // A telephone number and a town follow the name. They have to be ignored, as the words after the
  // second name word are.
  dir.writeFile("gtdrop/gtuser.bbs", "F JOHN SMITH 555-1234 SPRINGFIELD\r\n");
  dir.writeFile("TALVO.CFG", configFileOf(kQuickConfig));
  // The caller is the second record, so a program that wrote to the start of the file would be
  // caught.
  std::string before = joined({withinRatio("JANE DOE"), offender("JOHN SMITH")});
  dir.writeFile("USER.CTL", before);
  auto run = testing::runProgram(
      TALVO_BINARY, dir.path(),
      {.parameters = {"Q"}, .environment = {{"GTPATH", dir.path() + "/GTDROP"}}});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, std::string(kQuickModeLine) + "CHECKING RATIO ON :" + shown("JOHN SMITH") +
                            "\nWRITING RECORD......\n" + shown("JOHN SMITH") + "    " +
                            shown("JOHN SMITH") + " record # 2\n");
  // The expected file is the old one with a single byte replaced, so the comparison covers all
  // other bytes too.
  std::string expected = before;
  expected[kUserRecordSize + kAccessLevelOffset] = kOffenderLevel;
  EXPECT_EQ(dir.readFile("USER.CTL"), expected);
}

}  // namespace
}  // namespace talvo
