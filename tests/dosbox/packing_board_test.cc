// GT under DOSBox packs USER.CTL in place while talvo's level pass runs: PACKER.COM reads the
// file, writes the records it keeps back from the start, cuts the file after them and closes
// it. talvo runs in-process over the real file layer behind the fault-injecting double,
// which holds it at a chosen moment of the level pass until the board has closed the file.
//
// Whatever the moment and wherever the pack removes callers: every caller, by name, has
// either the level it had or the level the run decided for it, USER.CTL is no longer than
// the board left it, and a run that left a decided change undone says so in its exit code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "enforcer/talvo_run.h"
#include "rules/ratio_config.h"
#include "rules/user_record.h"
#include "tests/dosbox/dosbox_board.h"
#include "tests/enforcer/automatic_mode_fixture.h"
#include "tests/support/files/scratch_directory.h"
#include "tests/support/gt_files.h"
#include "tests/support/skip.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

// Files, ratio 1:5 after ten free files, skip level B, offenders lowered to X.
constexpr RatioConfig kConfig = kAutomaticConfig;

// Half of them offenders: more changes than the run writes after one flush of its journal,
// so that the level pass writes its levels in two batches.
constexpr std::size_t kCallers = 17000;
constexpr std::uint8_t kMarkedForRemoval = 1;  // a status byte PACKER.COM leaves out

std::string nameOfCaller(std::size_t index) {
  char name[16];
  std::snprintf(name, sizeof name, "CALLER %05zu", index);
  return name;
}

// Every other caller an offender, lowered to X; between them a quiet caller, a sysop with
// many downloads (A) and an exempt heavy downloader (B), who all keep their level. A level
// meant for an offender that lands one or three records off lands on one of them.
Caller callerNumber(std::size_t index) {
  const std::string name = nameOfCaller(index);
  if (index % 2 == 1) return {.name = name, .level = 'M', .filesUp = 1, .filesDown = 40};
  if (index % 8 == 2) return {.name = name, .level = 'A', .filesDown = 500};
  if (index % 8 == 6) return {.name = name, .level = 'B', .filesDown = 40};
  return {.name = name, .level = 'M'};
}

std::uint8_t levelTheRunDecides(const Caller& caller) {
  return caller.status == 0 && caller.filesDown == 40 && caller.level == 'M' ? 'X' : caller.level;
}

// Where the board packs: the callers it removes, by record (from 0).
struct Pack {
  const char* name;
  std::set<std::size_t> removed;
  friend void PrintTo(const Pack& pack, std::ostream* out) { *out << pack.name; }
};

// When: after the occurrence-th call of operation about file, talvo waits for the pack.
struct Moment {
  const char* name;
  FileOperation operation;
  const char* file;
  int occurrence;
  friend void PrintTo(const Moment& moment, std::ostream* out) { *out << moment.name; }
};

const Pack kPacks[] = {
    {"TheFirstCaller", {0}},  // every caller moves up one record
    {"ThreeInTheMiddle", {8000, 8001, 8002}},
    {"TheLastCaller", {kCallers - 1}},  // no caller moves
};

const Moment kMoments[] = {
    // The backup is safe under its name; the level pass has not looked at USER.CTL yet.
    {"BeforeTheLevelPass", FileOperation::kSyncDirectory, "", 1},
    // The first batch of levels is decided and in the journal, not yet in USER.CTL.
    {"BeforeTheFirstLevels", FileOperation::kSync, "TALVO.JNL", 1},
    // The first batch is written; the second is decided and in the journal.
    {"BeforeTheSecondLevels", FileOperation::kSync, "TALVO.JNL", 2},
};

std::string nameAt(const std::string& userFile, std::size_t record) {
  std::string name = userFile.substr(record * kUserRecordSize + kUserNameOffset, kUserNameSize);
  return name.substr(0, name.find('\0'));
}

std::uint8_t levelAt(const std::string& userFile, std::size_t record) {
  return std::uint8_t(userFile[record * kUserRecordSize + kAccessLevelOffset]);
}

using PackAt = std::tuple<Moment, Pack>;

class PackingBoard : public ::testing::TestWithParam<PackAt> {
 protected:
  void SetUp() override {
    if (const std::string missing = missingTools(); !missing.empty()) TALVO_SKIP() << missing;
    const Pack& pack = std::get<Pack>(GetParam());
    for (std::size_t i = 0; i < kCallers; ++i) {
      Caller caller = callerNumber(i);
      if (pack.removed.contains(i))
        caller.status = kMarkedForRemoval;
      else
        kept.push_back(caller);
      callers.push_back(caller);
    }
    test.directory.writeFile("TALVO.CFG", configFileOf(kConfig));
    test.directory.writeFile("USER.CTL", userFileOf(callers));
  }

  // talvo's run with the board packing at the moment; true when the pack happened then and
  // the board closed the file before the run went on.
  bool runWithPackAt(const Moment& moment) {
    DosboxBoard board(work.path(), test.directory.path(), "PACKER.COM");
    if (!board.waitFor("READY.FLG")) {
      ADD_FAILURE() << "PACKER.COM not ready: " << board.diagnosis();
      return false;
    }
    bool packed = false;
    test.files.afterCall(moment.operation, moment.file, [&, seen = 0]() mutable {
      if (++seen != moment.occurrence) return;
      board.signal("GO.FLG");
      packed = board.waitFor("DONE.FLG") && board.waitUntilEnded();
    });
    exitCode = runTalvo(test.platform);
    if (!packed) ADD_FAILURE() << "no pack at the moment: " << board.diagnosis();
    reported = readFileOrEmpty(test.directory.pathOf("DONE.FLG"));
    return packed;
  }

  ScratchDirectory work;  // DOSBox's configuration and log
  TestPlatform test;
  std::vector<Caller> callers, kept;
  int exitCode = -1;
  std::string reported;
};

TEST_P(PackingBoard, EveryLevelLandsOnlyOnTheCallerItWasDecidedFor) {
  ASSERT_TRUE(runWithPackAt(std::get<Moment>(GetParam())));
  ASSERT_EQ(reported.size(), 2u);
  ASSERT_EQ(std::uint8_t(reported[0]) | std::uint8_t(reported[1]) << 8, int(kept.size()))
      << "callers the board kept";
  const std::string userFile = test.directory.readFile("USER.CTL");
  EXPECT_EQ(userFile.size(), kept.size() * kUserRecordSize)
      << "USER.CTL as long as the board left it: " << kept.size() << " records";
  std::size_t wrong = 0, undone = 0;
  std::ostringstream wrongOnes;
  for (std::size_t i = 0; i < kept.size() && (i + 1) * kUserRecordSize <= userFile.size(); ++i) {
    ASSERT_EQ(nameAt(userFile, i), kept[i].name) << "the board's pack, record " << i + 1;
    const std::uint8_t level = levelAt(userFile, i), decided = levelTheRunDecides(kept[i]);
    undone += decided != kept[i].level && level != decided;
    if (level == kept[i].level || level == decided) continue;
    if (++wrong <= 5)
      wrongOnes << " " << kept[i].name << " " << kept[i].level << "->" << level << ";";
  }
  EXPECT_EQ(wrong, 0u) << "callers at a level neither theirs nor the run's:" << wrongOnes.str()
                       << "\n"
                       << test.device.transcript();
  EXPECT_EQ(exitCode, undone == 0 ? 0 : kUserFileKeptChangingExitCode)
      << undone << " decided changes not made\n"
      << test.device.transcript();
}

INSTANTIATE_TEST_SUITE_P(MomentsAndPlaces, PackingBoard,
                         ::testing::Combine(::testing::ValuesIn(kMoments),
                                            ::testing::ValuesIn(kPacks)),
                         [](const ::testing::TestParamInfo<PackAt>& each) {
                           return std::string(std::get<Moment>(each.param).name) + "_" +
                                  std::get<Pack>(each.param).name;
                         });

}  // namespace
}  // namespace talvo::testing
