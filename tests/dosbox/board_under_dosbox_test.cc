// GT under DOSBox, as sysops run it, while talvo runs on the same directory: small DOS
// programs of ours play the board (see the .asm files beside this one), and every change
// they make must be in USER.CTL afterwards, and every file a run writes must open for them.
//
// What DOSBox does that a board on Linux would not: it keeps a DOS program's file open on
// the Linux side for as long as the program holds its handle, hands a DOS write on to the
// file only at that handle's next seek, read or close, serves re-reads from its own buffer,
// takes no locks, and keeps the directory's listing, so that a file created since opens only
// when its name on the disk is spelt in capitals.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "rules/ratio_config.h"
#include "rules/user_record.h"
#include "tests/dosbox/dosbox_board.h"
#include "tests/support/files/scratch_directory.h"
#include "tests/support/gt_files.h"
#include "tests/support/skip.h"

namespace talvo::testing {
namespace {

// Files, ratio 1:5 after ten free files, skip level B, offenders lowered to X, bulletins on.
constexpr RatioConfig kConfig{.ratioBasis = 'F',
                              .freeAllowance = 10,
                              .ratioFactor = 5,
                              .autoDowngrade = 1,
                              .createBulletin = 1,
                              .offenderLevel = 'X',
                              .autoUpgrade = 0,
                              .downgradeLevel = 'X',
                              .reinstateLevel = 'M',
                              .exemptLevel = 'B'};

// The record the HOLDER and CALLER programs work on (CALLER_RECORD in their .asm files),
// counted from 0, and the board's writes to it.
constexpr std::size_t kCallerRecord = 1;
constexpr std::int16_t kBoardsFilesDown = 4321;  // filesDownloaded they write
constexpr std::size_t kOffenderRecord = 2;

// A sysop, the caller the board works on, who keeps to the ratio until the board counts
// 4321 downloads, an offender, and a caller who has not downloaded yet.
std::vector<Caller> fourCallers() {
  return {{.name = "SYSOP", .level = 'A', .filesDown = 500},
          {.name = "CALLER ON LINE", .level = 'M', .filesUp = 4, .filesDown = 12},
          {.name = "HEAVY DOWNLOADER", .level = 'M', .filesUp = 1, .filesDown = 40},
          {.name = "QUIET CALLER", .level = 'M'}};
}

std::uint8_t levelOf(const std::string& userFile, std::size_t record) {
  const std::size_t at = record * kUserRecordSize + kAccessLevelOffset;
  return at < userFile.size() ? std::uint8_t(userFile[at]) : 0;
}

std::int16_t filesDownOf(const std::string& userFile, std::size_t record) {
  const std::size_t at = record * kUserRecordSize + 148;
  if (at + 2 > userFile.size()) return -1;
  return std::int16_t(std::uint8_t(userFile[at]) | std::uint8_t(userFile[at + 1]) << 8);
}

class BoardUnderDosbox : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = missingTools(); !missing.empty()) TALVO_SKIP() << missing;
    std::filesystem::create_directory(gt);
  }

  void write(const std::string& name, const std::string& bytes) const {
    scratch.writeFile("gt/" + name, bytes);
  }
  std::string read(const std::string& name) const {
    return readFileOrEmpty(scratch.pathOf("gt/" + name));
  }
  void writeGtFiles(const std::vector<Caller>& callers) const {
    write("TALVO.CFG", configFileOf(kConfig));
    write("USER.CTL", userFileOf(callers));
  }

  // The DOS program under DOSBox until it is ready, then talvo's run, then GO.FLG, then the
  // end of the DOS program: its report (DONE.FLG) goes to reported.
  // What the test looks at just before the run and just after it is in around(false) and
  // around(true).
  void runTalvoBeside(
      const std::string& program, const std::function<void(bool)>& around = [](bool) {}) {
    DosboxBoard board(scratch.path(), gt, program);
    ASSERT_TRUE(board.waitFor("READY.FLG")) << program << " not ready: " << board.diagnosis();
    around(false);
    talvo = runTalvoWithin(gt);
    around(true);
    board.signal("GO.FLG");
    ASSERT_TRUE(board.waitUntilEnded()) << program << " did not end: " << board.diagnosis();
    ASSERT_TRUE(std::filesystem::exists(gt + "/DONE.FLG"))
        << program << " did not finish: " << board.diagnosis();
    reported = read("DONE.FLG");
  }

  ScratchDirectory scratch;
  const std::string gt = scratch.pathOf("gt");
  TalvoOutcome talvo;
  std::string reported;
};

// The board wrote a caller's downloads and closed the file before the run: talvo judges the
// caller by them, and the board, opening the file again afterwards, reads the lowered level.
TEST_F(BoardUnderDosbox, SeesTheLevelTheRunGaveForItsOwnChangeBeforeTheRun) {
  writeGtFiles(fourCallers());
  ASSERT_NO_FATAL_FAILURE(runTalvoBeside("CALLER.COM"));
  EXPECT_EQ(talvo.exitCode, 0) << talvo.output;
  std::vector<Caller> expected = fourCallers();
  expected[kCallerRecord].filesDown = kBoardsFilesDown;
  expected[kCallerRecord].level = 'X';
  expected[kOffenderRecord].level = 'X';
  EXPECT_TRUE(sameBytes(read("USER.CTL"), userFileOf(expected)));
  EXPECT_EQ(reported, "X") << "the level the board read after the run";
}

// LISTER lists the directory before the run and opens the files the run wrote after it;
// DONE.FLG holds Y or N for TALVO.BBS, TALVO.CBS, TALVO.RPT and EXTALVO.RPT, in that order.
class FilesOfTheRun : public BoardUnderDosbox {
 protected:
  void SetUp() override {
    BoardUnderDosbox::SetUp();
    if (IsSkipped()) return;
    writeGtFiles(fourCallers());
    ASSERT_NO_FATAL_FAILURE(runTalvoBeside("LISTER.COM"));
    ASSERT_EQ(talvo.exitCode, 0) << talvo.output;
    ASSERT_EQ(reported.size(), 4u);
  }
  bool opened(const std::string& name) const {
    const std::vector<std::string> names{"TALVO.BBS", "TALVO.CBS", "TALVO.RPT", "EXTALVO.RPT"};
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return reported[i] == 'Y';
    ADD_FAILURE() << "LISTER does not try " << name;
    return false;
  }
};

TEST_F(FilesOfTheRun, ReportsOpenForTheBoard) {
  EXPECT_TRUE(opened("TALVO.RPT")) << reported;
  EXPECT_TRUE(opened("EXTALVO.RPT")) << reported;
}

// DOSBox listed the directory before the bulletins existed: a new name opens only when it
// is spelt in capitals on the disk, as DOS stores names, and talvo makes them so.
TEST_F(FilesOfTheRun, BulletinsOpenForTheBoard) {
  EXPECT_TRUE(opened("TALVO.BBS")) << reported;
  EXPECT_TRUE(opened("TALVO.CBS")) << reported;
}

// HOLDER, GT with a caller on line, opened USER.CTL before the run and holds it over the
// run: it stamped the caller's logon time (on the disk before the run), appended a new
// caller (still in DOSBox's buffer during the run) and, after the run, writes the caller's
// download count through the same handle. All three must be in USER.CTL, beside the run's
// own change: the run writes level bytes into the file the handle holds, never a new file
// in its place.
TEST_F(BoardUnderDosbox, ChangesThroughAHandleHeldOverTheRunAreKept) {
  writeGtFiles(fourCallers());
  ASSERT_NO_FATAL_FAILURE(runTalvoBeside("HOLDER.COM"));
  EXPECT_EQ(talvo.exitCode, 0) << talvo.output;
  const std::string userFile = read("USER.CTL");
  const std::size_t logonTime = kCallerRecord * kUserRecordSize + 56;  // lastLogonTime
  EXPECT_EQ(userFile.substr(logonTime, 6), "20:15 ") << "the logon time, written before the run";
  EXPECT_EQ(levelOf(userFile, kOffenderRecord), 'X') << "the run's own change";
  const std::string newCaller = userFileOf({{.name = "NEW CALLER", .level = 'M'}});
  // Where writes through the held handle went when they are not in USER.CTL.
  const std::string backup = read("USER.OLX");
  const std::string inBackup = "; USER.OLX holds " + std::to_string(backup.size()) +
                               " bytes, the caller's download count " +
                               std::to_string(filesDownOf(backup, kCallerRecord));
  EXPECT_EQ(userFile.size(), 5 * kUserRecordSize) << "the new caller appended" << inBackup;
  EXPECT_TRUE(userFile.size() >= 5 * kUserRecordSize &&
              userFile.substr(4 * kUserRecordSize) == newCaller)
      << "the new caller's record";
  EXPECT_EQ(filesDownOf(userFile, kCallerRecord), kBoardsFilesDown)
      << "the download count, written through the held handle after the run" << inBackup;
  std::vector<Caller> expected = fourCallers();
  expected[kCallerRecord].time = "20:15";
  expected[kCallerRecord].filesDown = kBoardsFilesDown;
  expected[kOffenderRecord].level = 'X';
  EXPECT_TRUE(sameBytes(userFile, userFileOf(expected) + newCaller));
}

// OPENER, GT's other nodes, opens USER.CTL by name, writes and closes it again and again all
// through the run: write k puts the count k into record k (OPENER.ASM's FIELD_OFFSET), and
// DONE.FLG says how many writes there were. Every write must be in USER.CTL afterwards, and
// the run must still lower the offenders and end well.
TEST_F(BoardUnderDosbox, ChangesOfNodesOpeningTheFileDuringTheRunAreKept) {
  constexpr std::size_t kRecords = 20000;  // one more than OPENER writes
  constexpr std::size_t kFieldOffset = 62;
  constexpr std::size_t kLeastWritesDuringTheRun = 100;  // about a thousand here
  std::vector<Caller> callers(kRecords, Caller{.name = "QUIET CALLER", .level = 'M'});
  for (std::size_t i = 3; i < kRecords; i += 10)
    callers[i] = {.name = "HEAVY DOWNLOADER", .level = 'M', .filesUp = 1, .filesDown = 40};
  writeGtFiles(callers);
  // Writes 1 to n are in USER.CTL as long as record n + 1 holds no count yet.
  const auto writesSoFar = [&] {
    const std::string userFile = read("USER.CTL");
    std::size_t k = 1;
    while ((k + 1) * kUserRecordSize <= userFile.size() &&
           userFile.compare(k * kUserRecordSize + kFieldOffset, 2,
                            std::string{char(k & 0xFF), char(k >> 8)}) == 0)
      ++k;
    return k - 1;
  };
  std::size_t writesBefore = 0, writesAfter = 0;
  ASSERT_NO_FATAL_FAILURE(runTalvoBeside(
      "OPENER.COM", [&](bool after) { (after ? writesAfter : writesBefore) = writesSoFar(); }));
  ASSERT_EQ(reported.size(), 2u);
  const std::size_t writes = std::uint8_t(reported[0]) | std::uint8_t(reported[1]) << 8;
  RecordProperty("boardWrites", int(writes));
  RecordProperty("boardWritesDuringTheRun", int(writesAfter - writesBefore));
  EXPECT_GE(writesAfter - writesBefore, kLeastWritesDuringTheRun)
      << "too few writes of the board while talvo ran to prove anything";
  EXPECT_EQ(talvo.exitCode, 0) << talvo.output;
  const std::string userFile = read("USER.CTL");
  ASSERT_EQ(userFile.size(), kRecords * kUserRecordSize);
  std::size_t lost = 0, lowered = 0;
  for (std::size_t k = 1; k <= writes; ++k)
    lost += userFile.compare(k * kUserRecordSize + kFieldOffset, 2,
                             std::string{char(k & 0xFF), char(k >> 8)}) != 0;
  for (std::size_t i = 0; i < kRecords; ++i) lowered += levelOf(userFile, i) == 'X';
  EXPECT_EQ(lost, 0u) << "writes of the board lost, of " << writes;
  EXPECT_EQ(lowered, kRecords / 10) << "offenders lowered";
  std::vector<Caller> afterTheRun = callers;
  for (Caller& caller : afterTheRun)
    if (caller.filesDown == 40) caller.level = 'X';
  std::string expected = userFileOf(afterTheRun);
  for (std::size_t k = 1; k <= writes; ++k) {
    expected[k * kUserRecordSize + kFieldOffset] = char(k & 0xFF);
    expected[k * kUserRecordSize + kFieldOffset + 1] = char(k >> 8);
  }
  EXPECT_TRUE(sameBytes(userFile, expected)) << writes << " writes by the board";
}

// True once talvo's offset in the file at path has reached position; false when talvo ended
// or the deadline passed first.
bool readsUpTo(TalvoProcess& talvo, const std::string& path, std::uint64_t position) {
  const auto giveUp = std::chrono::steady_clock::now() + kStepDeadline;
  while (std::chrono::steady_clock::now() < giveUp && talvo.running()) {
    if (talvo.positionIn(path) == position) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// APPENDER, GT taking on a new caller, appends the caller's record and holds the handle as
// talvo starts: DOSBox has sent the first 128 of its 176 bytes. talvo reads the file to that
// end while the rest is held, and only then may the board close the file, half a second
// later. The run waits for the rest and completes, the new caller whole in USER.CTL.
TEST_F(BoardUnderDosbox, ACallerAppendedAsTheRunStartsIsWaitedFor) {
  constexpr std::size_t kRecords = 232;  // the new record starts 128 bytes before a block ends
  constexpr std::uint64_t kHalfSent = kRecords * kUserRecordSize + 128;
  std::vector<Caller> callers = fourCallers();
  callers.resize(kRecords, Caller{.name = "QUIET CALLER", .level = 'M'});
  writeGtFiles(callers);
  DosboxBoard board(scratch.path(), gt, "APPENDER.COM");
  ASSERT_TRUE(board.waitFor("READY.FLG")) << "APPENDER.COM not ready: " << board.diagnosis();
  const std::string userCtl = gt + "/USER.CTL";
  ASSERT_EQ(std::filesystem::file_size(userCtl), kHalfSent) << "the append half sent";
  {
    TalvoProcess run(gt, TalvoProcess::kRealTime);  // its wait for the rest as long as it is
    ASSERT_TRUE(readsUpTo(run, userCtl, kHalfSent)) << run.finish().output;
    ASSERT_EQ(std::filesystem::file_size(userCtl), kHalfSent) << "the rest held as talvo read";
    board.signal("GO.FLG");
    talvo = run.finish();
  }
  ASSERT_TRUE(board.waitUntilEnded()) << "APPENDER.COM did not end: " << board.diagnosis();
  ASSERT_TRUE(std::filesystem::exists(gt + "/DONE.FLG")) << board.diagnosis();
  EXPECT_EQ(talvo.exitCode, 0) << talvo.output;
  EXPECT_EQ(talvo.output.find("Runtime error"), std::string::npos) << talvo.output;
  const std::string newCaller = userFileOf({{.name = "NEW CALLER", .level = 'M'}});
  std::vector<Caller> afterTheRun = callers;
  afterTheRun[kOffenderRecord].level = 'X';
  EXPECT_TRUE(sameBytes(read("USER.CTL"), userFileOf(afterTheRun) + newCaller));
  EXPECT_TRUE(sameBytes(read("USER.OLX"), userFileOf(callers) + newCaller))
      << "the backup holds the new caller as the run read it";
}

}  // namespace
}  // namespace talvo::testing
