// A GT directory that others use at the same time: the board changing USER.CTL during a run,
// another program holding the directory's lock, file systems without hard links, stray
// second spellings, directories that cannot be searched, special files, symbolic links, and
// files that belong to the board's user.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "enforcer/batch_sweep.h"
#include "enforcer/command_line.h"
#include "enforcer/talvo_run.h"
#include "enforcer/undo.h"
#include "platform/files/directory_lock.h"
#include "setup/install_run.h"
#include "setup/setup_program.h"
#include "tests/enforcer/automatic_mode_fixture.h"
#include "tests/safety/safety_scenarios.h"
#include "tests/support/skip.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

// Differs from the user file the tests start with, so a look at USER.OLX tells whether a run
// replaced the backup.
const std::string kEarlierBackup(2 * kUserRecordSize, 'B');

RatioConfig automaticWithBulletin() {
  RatioConfig config = automaticConfig();
  config.createBulletin = 1;
  return config;
}

// GT writing one byte of a record in place, as it does when a caller's counters change.
void boardWritesByte(const ScratchDirectory& disk, std::size_t offset, char byte) {
  // Opening for both input and output keeps the content, where output alone would empty the file.
  // The stream closes on return, so the byte is in the file before the run goes on.
  std::fstream file(disk.pathOf("USER.CTL"), std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(std::streamoff(offset));
  file.put(byte);
}

void boardAppends(const ScratchDirectory& disk, const std::string& record) {
  std::ofstream(disk.pathOf("USER.CTL"), std::ios::app | std::ios::binary) << record;
}

class LiveDirectory : public ::testing::Test {
 protected:
  // Sets up a directory in which a run has work to do: three callers, the second an offender, and
  // an older backup. original keeps the bytes of USER.CTL for the comparisons.
  void prepare(const RatioConfig& config = automaticWithBulletin()) {
    original = patternedUserFile(threeCallersSecondOffends());
    disk().writeFile("TALVO.CFG", configFileOf(config));
    disk().writeFile("USER.CTL", original);
    disk().writeFile("USER.OLX", kEarlierBackup);
    ageFile(disk(), "USER.CTL");
  }
  int run() { return runTalvo(test.platform); }
  const ScratchDirectory& disk() const { return test.directory; }
  std::string contentOf(const std::string& name) const {
    // A missing file gives a marker instead of an error, so that a comparison fails with a
    // readable difference.
    return disk().exists(name) ? disk().readFile(name) : std::string("(absent)");
  }
  const std::string& transcript() const { return test.device.transcript(); }
  // Every file of the directory with its bytes.
  std::map<std::string, std::string> everything() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : disk().names()) files[name] = contentOf(name);
    return files;
  }

  TestPlatform test;
  std::string original;
};

// The board writes through its own handle after the sweep read the record: the write lands
// in the file the run changes, and the run writes nothing but the offender's level byte.
TEST_F(LiveDirectory, ABoardChangeDuringTheSweepIsKept) {
  prepare();
  bool changed = false;
  test.files.afterCall(FileOperation::kRead, "USER.CTL", [&] {
    if (changed) return;
    changed = true;
    boardWritesByte(disk(), 140, '\x7f');
  });
  EXPECT_EQ(run(), 0) << transcript();
  std::string byBoard = original;
  byBoard[140] = '\x7f';
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), withLevel(byBoard, 1, 'X')));
  EXPECT_TRUE(sameBytes(contentOf("USER.OLX"), original)) << "the backup is the file as read";
  EXPECT_NE(transcript().find("TALVO NOW COMPLETE"), std::string::npos);
}

// A caller GT appends once the backup is safe: kept, and left for the next run to check.
TEST_F(LiveDirectory, ACallerAppendedAfterTheSweepIsKept) {
  prepare();
  const std::string newcomer = patternedUserFile({{'M', 0, 40}});  // an offender
  test.files.afterCall(FileOperation::kSyncDirectory, "", [&, appended = false]() mutable {
    if (appended) return;
    appended = true;
    boardAppends(disk(), newcomer);
  });
  EXPECT_EQ(run(), 0) << transcript();
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), withLevel(original, 1, 'X') + newcomer));
  EXPECT_TRUE(sameBytes(contentOf("USER.OLX"), original));
  EXPECT_EQ(runTalvo(test.platform), 0) << "the next run";
  EXPECT_TRUE(
      sameBytes(contentOf("USER.CTL"), withLevel(withLevel(original, 1, 'X') + newcomer, 3, 'X')));
}

// However often the board writes, every one of its bytes is in USER.CTL afterwards.
TEST_F(LiveDirectory, ABoardThatKeepsWritingLosesNoByte) {
  prepare();
  char counter = 0;
  test.files.afterCall(FileOperation::kRead, "USER.CTL",
                       [&] { boardWritesByte(disk(), 140, ++counter); });
  EXPECT_EQ(run(), 0) << transcript();
  std::string byBoard = original;
  byBoard[140] = counter;
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), withLevel(byBoard, 1, 'X')));
}

// The offender uploads between the sweep and the write of the new level: the rules decide
// again on the record as it now is, and the caller keeps the level.
TEST_F(LiveDirectory, ARecordChangedBeforeItsLevelIsWrittenIsDecidedAgain) {
  prepare();
  std::string byBoard = original;
  byBoard[1 * kUserRecordSize + 144] = 100;  // files uploaded, low byte
  test.files.afterCall(FileOperation::kSyncDirectory, "", [&, done = false]() mutable {
    if (done) return;
    done = true;
    disk().writeFile("USER.CTL", byBoard);
  });
  EXPECT_EQ(run(), 0) << transcript();
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), byBoard));
  EXPECT_TRUE(sameBytes(contentOf("USER.OLX"), original));
}

// GT packed its file between the sweep and the write: the offender's place now names the
// next caller, whose level stays as it is; the run says so and ends with its own code.
TEST_F(LiveDirectory, APackedFileLeavesTheMovedCallersAndSaysSo) {
  prepare();
  const std::string packed =
      original.substr(0, kUserRecordSize) + original.substr(2 * kUserRecordSize);
  test.files.afterCall(FileOperation::kSyncDirectory, "", [&, done = false]() mutable {
    if (done) return;
    done = true;
    disk().writeFile("USER.CTL", packed);
  });
  EXPECT_EQ(run(), kUserFileKeptChangingExitCode) << transcript();
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), packed));
  EXPECT_NE(transcript().find("USER.CTL WAS PACKED DURING THE RUN - 1 CALLERS KEEP THEIR LEVEL "
                              "UNTIL THE NEXT RUN\n"),
            std::string::npos);
  EXPECT_EQ(occurrences(transcript(), "TALVO NOW COMPLETE"), 0u);
}

// USER.CTL is opened once and never renamed, erased or replaced: every handle the board
// holds stays on the file the run changes.
TEST_F(LiveDirectory, UserCtlKeepsItsFileAndOnlyItsLevelByteIsWritten) {
  prepare();
  struct stat before {
  }, after{};
  ASSERT_EQ(::stat(disk().pathOf("USER.CTL").c_str(), &before), 0);
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(::stat(disk().pathOf("USER.CTL").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(test.files.count(FileOperation::kOpen, "USER.CTL"), 1);
  for (const std::string& line : test.files.logLines()) {
    EXPECT_EQ(line.find("rename USER.CTL"), std::string::npos) << line;
    EXPECT_EQ(line.find("replace USER.CTL"), std::string::npos) << line;
    EXPECT_NE(line, "erase USER.CTL");
  }
  const auto& log = test.files.log();
  std::size_t writes = 0;
  for (const FileEvent& event : log)
    if ((event.operation == FileOperation::kWrite || event.operation == FileOperation::kStore) &&
        event.name == "USER.CTL") {
      ++writes;
      EXPECT_EQ(event.bytes, 1u) << "only a level byte";
    }
  EXPECT_EQ(writes, 1u);
}

TEST_F(LiveDirectory, ABatchRunFindingTheLockTakenTouchesNoFile) {
  prepare();
  const auto before = everything();
  // A second file layer on the same directory plays the other program. Its lock shuts out the run
  // although both are in one process.
  PosixDosFiles other(disk().path());
  DirectoryLock held(other);
  ASSERT_EQ(held.take(0), 0);
  EXPECT_EQ(run(), kDirectoryBusyExitCode);
  EXPECT_EQ(transcript(), "TALVO IS ALREADY RUNNING IN THIS DIRECTORY - TRY AGAIN LATER\n");
  // The refused lock is the only file operation of the run; 11 is EWOULDBLOCK on Linux. Not even
  // the settings are read before the lock is held.
  EXPECT_EQ(test.files.logLines(), std::vector<std::string>{"lock-directory -> 11"});
  EXPECT_EQ(everything(), before);
  held.release();
  EXPECT_EQ(runTalvo(test.platform), 0) << "the lock is free again";
}

TEST_F(LiveDirectory, AQuickRunAndASaveGiveUpWhenTheLockStaysTaken) {
  prepare();
  // The injected error plays a holder that does not let go, so the test needs no second program.
  test.files.failOn(FileOperation::kLockDirectory, "", EWOULDBLOCK, 1);
  test.platform.parameters = {"Q"};
  EXPECT_EQ(run(), kDirectoryBusyExitCode);
  EXPECT_NE(transcript().find("TALVO IS ALREADY RUNNING IN THIS DIRECTORY - TRY AGAIN LATER"),
            std::string::npos);
  EXPECT_EQ(contentOf("USER.CTL"), original);

  TestPlatform setup;
  const std::string settings = configFileOf(automaticConfig());
  setup.directory.writeFile("TALVO.CFG", settings);
  setup.files.failOn(FileOperation::kLockDirectory, "", EWOULDBLOCK, 1);
  setup.device.queueKeys("1E");
  EXPECT_EQ(runInstall(setup.platform), kDirectoryBusyExitCode);
  EXPECT_NE(setup.device.transcript().find(
                "TALVO IS RUNNING IN THIS DIRECTORY - THE SETTINGS WERE NOT SAVED"),
            std::string::npos);
  // The changed settings are given up with the save, and the file keeps its old bytes.
  EXPECT_EQ(setup.directory.readFile("TALVO.CFG"), settings);
}

TEST_F(LiveDirectory, AStraySecondSpellingIsLeftAlone) {
  prepare();
  disk().writeFile("user.ctl", "a stray copy");
  EXPECT_EQ(run(), 0) << transcript();
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), withLevel(original, 1, 'X')));
  EXPECT_TRUE(sameBytes(contentOf("USER.OLX"), original));
  EXPECT_EQ(contentOf("user.ctl"), "a stray copy");
}

// The real file layer, except that the search of a directory for a name's spelling fails.
class UnsearchableFiles : public PosixDosFiles {
 public:
  using PosixDosFiles::PosixDosFiles;

 protected:
  int listDirectory(int, const std::string&, std::vector<std::string>&) const override {
    return EIO;
  }
};

struct UnsearchablePlatform {
  ScratchDirectory directory;
  // Declared before platform, which is built from files and console.
  UnsearchableFiles files{directory.path()};
  RecordingConsoleDevice device;
  Console console{device};
  Platform platform{files, console, nullptr, {}, {}};
};

TEST(UnsearchableDirectory, ASaveEndsWithTheIoErrorAndMakesNoSecondSpelling) {
  UnsearchablePlatform p;
  const std::string settings = configFileOf(automaticConfig());
  p.directory.writeFile("TALVO.CFG", settings);  // talvo-install asks for "TALVO.cfg"
  p.device.queueKeys("1E");
  EXPECT_EQ(runInstall(p.platform), EIO);
  EXPECT_NE(p.device.transcript().find("Runtime error 5 at opening TALVO.cfg."), std::string::npos);
  // A save that took the failed search for a missing file would have left a TALVO.cfg here as
  // well.
  EXPECT_EQ(p.directory.names(), std::vector<std::string>{"TALVO.CFG"});
  EXPECT_EQ(p.directory.readFile("TALVO.CFG"), settings);
}

TEST(UnsearchableDirectory, ABatchRunEndsWithTheIoErrorAndMakesNoSecondSpelling) {
  UnsearchablePlatform p;
  RatioConfig config = automaticWithBulletin();
  p.directory.writeFile("TALVO.CFG", configFileOf(config));
  p.directory.writeFile("USER.CTL", patternedUserFile(threeCallersSecondOffends()));
  p.directory.writeFile("TALVO.BBS", "an earlier bulletin");  // talvo writes "TALVO.bbs"
  EXPECT_EQ(runTalvo(p.platform), EIO);
  EXPECT_NE(p.device.transcript().find("Runtime error 5 at examining TALVO.JNL."),
            std::string::npos);
  EXPECT_EQ(p.directory.names(), (std::vector<std::string>{"TALVO.BBS", "TALVO.CFG", "USER.CTL"}));
}

// A special file where a DOS file is expected: refused at once, never waited on.
struct SpecialFileCase {
  const char* name;
  const char* file;
  bool directory;  // else a FIFO
  std::vector<std::string> parameters;
  int exitCode;
  // A part of the expected console text, not the whole of it.
  const char* line;
  friend void PrintTo(const SpecialFileCase& c, std::ostream* out) { *out << c.name; }
};

// LiveDirectory already brings the test base class, so the parameter comes from
// WithParamInterface; TestWithParam would bring that base in a second time.
class SpecialFile : public LiveDirectory, public ::testing::WithParamInterface<SpecialFileCase> {};

TEST_P(SpecialFile, IsRefusedWithTheLineOfAFileThatCannotBeOpened) {
  const SpecialFileCase& c = GetParam();
  prepare();
  disk().writeFile("GTUSER.BBS", "M JOHN SMITH\r\n");
  // The result is not looked at, because the report does not exist yet in its case.
  std::remove(disk().pathOf(c.file).c_str());
  if (c.directory)
    ASSERT_EQ(::mkdir(disk().pathOf(c.file).c_str(), 0755), 0);
  else
    ASSERT_EQ(::mkfifo(disk().pathOf(c.file).c_str(), 0644), 0);
  test.platform.parameters = c.parameters;
  test.platform.environment["GTPATH"] = disk().path();
  // No one opens the other end of the FIFO, so an open that waited for one would hang the test
  // here.
  EXPECT_EQ(run(), c.exitCode) << transcript();
  EXPECT_NE(transcript().find(c.line), std::string::npos) << transcript();
  // When USER.CTL is itself the special file there are no old bytes to compare, and reading the
  // FIFO would wait.
  if (std::string(c.file) != "USER.CTL") {
    EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), original));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialFile,
    ::testing::Values(
        SpecialFileCase{"UserFileFifo", "USER.CTL", false, {}, 1, "Unable to locate USER.CTL"},
        SpecialFileCase{"UserFileDirectory", "USER.CTL", true, {}, 1, "Unable to locate USER.CTL"},
        SpecialFileCase{"ConfigFifo", "TALVO.CFG", false, {}, 1, "Please run INSTALL first"},
        SpecialFileCase{"DropFileFifo",
                        "GTUSER.BBS",
                        false,
                        {"Q"},
                        1,
                        "CANNOT LOCATE    GTUSER.BBS  GTPATH INVALID"},
        SpecialFileCase{
            "QuickRunUserFileFifo", "USER.CTL", false, {"Q"}, 1, "Unable to locate USER.CTL"},
        SpecialFileCase{"BackupFifo",
                        "USER.OLX",
                        false,
                        {},
                        kNotRegularFile,
                        "Runtime error 6 at renaming $$USER!.CTL to USER.OLX."},
        SpecialFileCase{"ReportFifo", "TALVO.RPT", false, {}, 1, "ERROR OPEN REPORT FILE"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SpecialConfigFile, ASaveOverAFifoEndsWithTheIoErrorAndLeavesIt) {
  TestPlatform p;
  ASSERT_EQ(::mkfifo(p.directory.pathOf("TALVO.CFG").c_str(), 0644), 0);
  p.device.queueKeys("E");
  // ENXIO is 6 on Linux, the number in the message below.
  EXPECT_EQ(runInstall(p.platform), ENXIO);
  EXPECT_NE(p.device.transcript().find("Runtime error 6 at replacing TALVO.cfg."),
            std::string::npos);
  struct stat info {};
  // lstat looks at the directory entry without opening it. A save that had renamed a new file over
  // the name would leave a regular file here.
  ASSERT_EQ(::lstat(p.directory.pathOf("TALVO.CFG").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A save never replaces a symbolic link, which would leave the file it points to stale; it
// ends before anything is made, the file the link points to as it was.
TEST(LinkedConfigFile, ASaveOverALinkEndsWithTheIoErrorAndLeavesItsTarget) {
  TestPlatform p;
  const std::string settings = configFileOf(automaticConfig());
  p.directory.writeFile("settings", settings);
  ASSERT_EQ(::symlink("settings", p.directory.pathOf("TALVO.CFG").c_str()), 0);
  p.device.queueKeys("1E");
  EXPECT_EQ(runInstall(p.platform), kNotRegularFile);
  EXPECT_NE(p.device.transcript().find("Runtime error 6 at replacing TALVO.cfg."),
            std::string::npos);
  EXPECT_EQ(p.directory.readFile("settings"), settings);
  EXPECT_EQ(p.directory.names(), (std::vector<std::string>{"TALVO.CFG", "settings"}));
}

// Every mode writes levels into USER.CTL (batch runs in automatic mode, quick runs always),
// so none opens it through a symbolic link: to the console it is a user file that cannot
// be opened, standard error says what it is, and nothing is written anywhere.
struct LinkedUserFileRun {
  const char* what;
  RatioConfig config;
  bool quick;
  friend void PrintTo(const LinkedUserFileRun& c, std::ostream* out) { *out << c.what; }
};

class LinkedUserFile : public LiveDirectory,
                       public ::testing::WithParamInterface<LinkedUserFileRun> {
 protected:
  void linkUserFile(const RatioConfig& config) {
    prepare(config);
    ASSERT_EQ(::mkdir(disk().pathOf("data").c_str(), 0755), 0);
    ASSERT_EQ(::rename(disk().pathOf("USER.CTL").c_str(), disk().pathOf("data/users").c_str()), 0);
    ASSERT_EQ(::symlink("data/users", disk().pathOf("USER.CTL").c_str()), 0);
  }
  // JOHN SMITH on line, an offender whom quick mode would lower.
  void callerOnLine() {
    original = userFileOf({{"ANN LEE", 'M', 0, 5, 0, 6}, {"JOHN SMITH", 'M', 0, 0, 0, 50}});
    disk().writeFile("data/users", original);
    disk().writeFile("GTUSER.BBS", "M JOHN SMITH\r\n");
    test.platform.parameters = {"Q"};
    test.platform.environment["GTPATH"] = disk().path();
  }
  bool stillALink() const {
    struct stat info {};
    return ::lstat(disk().pathOf("USER.CTL").c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  }
};

TEST_P(LinkedUserFile, IsRefusedAsAUserFileThatCannotBeOpened) {
  linkUserFile(GetParam().config);
  if (GetParam().quick) callerOnLine();
  const std::vector<std::string> names = disk().names();
  EXPECT_EQ(run(), 1);
  EXPECT_NE(transcript().find("Unable to locate USER.CTL file"), std::string::npos) << transcript();
  EXPECT_EQ(test.notices,
            std::vector<std::string>{"talvo: USER.CTL in " + disk().path() +
                                     " is a symbolic link: talvo writes levels only into the file "
                                     "itself, never through a link; put the file there in place of "
                                     "the link"});
  EXPECT_TRUE(stillALink());
  EXPECT_TRUE(sameBytes(contentOf("data/users"), original));
  EXPECT_EQ(contentOf("USER.OLX"), kEarlierBackup);
  EXPECT_EQ(disk().names(), names);
}

INSTANTIATE_TEST_SUITE_P(
    EveryMode, LinkedUserFile,
    ::testing::Values(LinkedUserFileRun{"AutomaticBatchRun", automaticWithBulletin(), false},
                      LinkedUserFileRun{"BatchRunThatOnlyReports", automaticConfig(false, false),
                                        false},
                      LinkedUserFileRun{"QuickRun", automaticConfig(false, false), true}),
    [](const auto& named) { return std::string(named.param.what); });

// The journal is appended to only as the file itself: a link planted at TALVO.JNL to a file
// outside the directory that the run could write is refused before any level is written,
// and the file it points to keeps its bytes.
class LinkedJournal : public LiveDirectory {
 protected:
  void linkJournal() {
    elsewhere.writeFile("journal", kElsewhere);
    ASSERT_EQ(::symlink(elsewhere.pathOf("journal").c_str(), disk().pathOf("TALVO.JNL").c_str()),
              0);
  }
  static constexpr const char* kLine =
      "TALVO.JNL IS A SYMBOLIC LINK - THE JOURNAL MUST BE THE FILE ITSELF";
  const std::string kElsewhere = "a file the run may write but must not\n";
  ScratchDirectory elsewhere;
};

class LinkedJournalOfARun : public LinkedJournal, public ::testing::WithParamInterface<bool> {};

TEST_P(LinkedJournalOfARun, IsRefusedBeforeAnyLevel) {
  prepare(automaticWithBulletin());
  if (GetParam()) {  // quick mode, JOHN SMITH on line and due to be lowered
    original = userFileOf({{"JOHN SMITH", 'M', 0, 0, 0, 50}});
    disk().writeFile("USER.CTL", original);
    disk().writeFile("GTUSER.BBS", "M JOHN SMITH\r\n");
    test.platform.parameters = {"Q"};
    test.platform.environment["GTPATH"] = disk().path();
  }
  linkJournal();
  const std::map<std::string, std::string> before = everything();
  EXPECT_EQ(run(), 1);
  EXPECT_NE(transcript().find(kLine), std::string::npos) << transcript();
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(test.notices, std::vector<std::string>{
                              "talvo: TALVO.JNL in " + disk().path() +
                              " is a symbolic link: talvo appends its journal only to the file "
                              "itself; put the file there in place of the link"});
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), original));
  EXPECT_EQ(elsewhere.readFile("journal"), kElsewhere);
}

INSTANTIATE_TEST_SUITE_P(BatchAndQuick, LinkedJournalOfARun, ::testing::Bool(),
                         [](const auto& named) { return named.param ? "QuickRun" : "BatchRun"; });

TEST_F(LinkedJournal, IsRefusedByTheUndoBeforeAnyLevelIsSetBack) {
  prepare();
  ASSERT_EQ(run(), 0) << transcript();
  const std::string lowered = contentOf("USER.CTL");
  ASSERT_FALSE(sameBytes(lowered, original));
  // The run's own journal, moved out and linked back: the undo may read it, not append.
  const std::string journal = contentOf("TALVO.JNL");
  ASSERT_EQ(::unlink(disk().pathOf("TALVO.JNL").c_str()), 0);
  elsewhere.writeFile("journal", journal);
  ASSERT_EQ(::symlink(elsewhere.pathOf("journal").c_str(), disk().pathOf("TALVO.JNL").c_str()), 0);
  TalvoCommand command;
  command.action = TalvoAction::kUndo;
  std::ostringstream out, err;
  EXPECT_EQ(runUndo(test.files, command, 1798776000, out, err, "/srv/gt"), 1);
  EXPECT_EQ(err.str(),
            "talvo: TALVO.JNL in /srv/gt is a symbolic link: talvo appends its journal only to "
            "the file itself; put the file there in place of the link\n");
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), lowered));
  EXPECT_EQ(elsewhere.readFile("journal"), journal);
}

// Owner, group and permission bits of every file a run or a save replaces.
struct Ownership {
  uid_t owner;
  gid_t group;
  mode_t permissions;
  bool operator==(const Ownership&) const = default;
};

Ownership ownershipOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // 07777 removes the file type and keeps the permission, set-id and sticky bits.
  return {info.st_uid, info.st_gid, mode_t(info.st_mode & 07777)};
}

void giveTo(const std::string& path, const Ownership& ownership) {
  // The owner changes first because chown can clear set-id bits that chmod has just set.
  ASSERT_EQ(::chown(path.c_str(), ownership.owner, ownership.group), 0);
  ASSERT_EQ(::chmod(path.c_str(), ownership.permissions), 0);
}

// Plain numbers that need no account on the machine, since chown does not look them up.
const Ownership kBoardsFiles{12345, 12346, 0660};

TEST_F(LiveDirectory, AsRootTheBoardsOwnerAndPermissionsAreKept) {
  if (::geteuid() != 0) TALVO_SKIP() << "needs root, as cron often runs talvo";
  prepare();
  disk().writeFile("TALVO.RPT", "an earlier report");
  for (const char* name : {"USER.CTL", "TALVO.RPT", "TALVO.CFG"})
    giveTo(disk().pathOf(name), kBoardsFiles);
  EXPECT_EQ(run(), 0) << transcript();
  for (const char* name : {"USER.CTL", "USER.OLX", "TALVO.RPT"})
    EXPECT_EQ(ownershipOf(disk().pathOf(name)), kBoardsFiles) << name;

  TestPlatform setup;
  setup.directory.writeFile("TALVO.CFG", configFileOf(automaticConfig()));
  giveTo(setup.directory.pathOf("TALVO.CFG"), {12345, 12346, 0640});
  setup.device.queueKeys("1E");
  EXPECT_EQ(runInstall(setup.platform), 0);
  EXPECT_EQ(ownershipOf(setup.directory.pathOf("TALVO.CFG")), (Ownership{12345, 12346, 0640}));
}

// Whatever the umask of the job that starts talvo, a first report or bulletin is as
// readable as USER.CTL: the board reads its bulletin, and callers' names are no more public.
TEST_F(LiveDirectory, NewReportsTakeTheUserFilesPermissionsWhateverTheUmask) {
  for (mode_t mask : {mode_t(022), mode_t(077)}) {
    TestPlatform run;
    run.directory.writeFile("TALVO.CFG", configFileOf(automaticWithBulletin()));
    run.directory.writeFile("USER.CTL", patternedUserFile(threeCallersSecondOffends()));
    ASSERT_EQ(::chmod(run.directory.pathOf("USER.CTL").c_str(), 0660), 0);
    const mode_t before = ::umask(mask);
    const int exitCode = runTalvo(run.platform);
    ::umask(before);
    ASSERT_EQ(exitCode, 0);
    for (const char* name : {"TALVO.RPT", "EXTALVO.RPT", "TALVO.BBS", "TALVO.CBS"}) {
      struct stat info {};
      ASSERT_EQ(::stat(run.directory.pathOf(name).c_str(), &info), 0) << name;
      EXPECT_EQ(info.st_mode & 0777, 0660u) << name << " under umask " << mask;
    }
  }
}

// Run by another user of the board's group, talvo changes USER.CTL in place: the file stays
// the board's, owner, group and permission bits.
TEST_F(LiveDirectory, AsAnotherUserTheBoardsFileStaysTheBoards) {
  if (::geteuid() != 0) TALVO_SKIP() << "needs root to become another user";
  prepare();
  ASSERT_EQ(::chmod(disk().path().c_str(), 0777), 0);
  for (const std::string& name : disk().names()) giveTo(disk().pathOf(name), {12345, 12346, 0666});
  giveTo(disk().pathOf("USER.CTL"), {12345, 12346, 0660});
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(12346) != 0 || ::setuid(12347) != 0) ::_exit(99);
    int exitCode = runTalvo(test.platform);
    if (exitCode != 0) std::fprintf(stderr, "%s", transcript().c_str());
    ::_exit(exitCode);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(sameBytes(contentOf("USER.CTL"), withLevel(original, 1, 'X')));
  EXPECT_EQ(ownershipOf(disk().pathOf("USER.CTL")), (Ownership{12345, 12346, 0660}));
}

}  // namespace
}  // namespace talvo::testing
