// The dry run over directories the night's run would fail in: it ends as the run does (its
// exit code, kRunWouldFailExitCode where the run's is 1) with the run's line on standard
// error, and writes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>

#include "enforcer/command_line.h"
#include "enforcer/dry_run.h"
#include "enforcer/talvo_run.h"
#include "platform/files/directory_lock.h"
#include "platform/files/posix_dos_files.h"
#include "platform/process/program_end.h"
#include "tests/enforcer/automatic_mode_fixture.h"
#include "tests/support/gt_files.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

// Each test fills a TestPlatform's directory with lastNight(), spoils or tunes it, previews it
// with runDryRun() and then calls runTalvo() on the same directory, so that the real run is the
// yardstick for the preview. The preview has to come first: a run that succeeds rewrites the files
// both of them read. The table kDirectories feeds the parameterised test, while the two plain
// tests cover ends that are not failures and quick mode.
constexpr RatioConfig kAutomatic = kFullyAutomaticConfig;

// With both switches off JOHN SMITH keeps his level although he is an offender, so the dry run has
// no change to announce and ends with 0.
RatioConfig reportsOnly() {
  RatioConfig config = kAutomatic;
  config.autoDowngrade = config.autoUpgrade = 0;
  return config;
}

// USER.CTL is not in this list: the tests read it separately, since a successful run may change
// it.
constexpr const char* kOutputs[] = {"TALVO.RPT", "EXTALVO.RPT", "TALVO.BBS",
                                    "TALVO.CBS", "USER.OLX",    "TALVO.JNL"};

// An offender and a caller within the ratio, and last night's outputs.
void lastNight(TestPlatform& test, const RatioConfig& config = kAutomatic) {
  test.directory.writeFile("TALVO.CFG", configFileOf(config));
  test.directory.writeFile(
      "USER.CTL",
      userFileOf({{.name = "ANN LEE", .level = 'M', .filesUp = 2, .filesDown = 10},
                  {.name = "JOHN SMITH", .level = 'M', .filesUp = 0, .filesDown = 50}}));
  // Each file holds its own name, so a rewritten or swapped output shows in the comparison. The
  // newline leaves TALVO.JNL without an unended last line, which a run would end before appending
  // its own.
  for (const char* name : kOutputs)
    test.directory.writeFile(name, std::string("last night's ") + name + "\n");
}

// The list is taken by value and each name is overwritten by that file's bytes, so results stand
// in the order of the names and two calls with one list compare directly.
std::vector<std::string> bytesOf(const TestPlatform& test, std::vector<std::string> names) {
  for (std::string& name : names) name = test.directory.readFile(name);
  return names;
}

struct FailingDirectory {
  const char* what;
  // Called after lastNight(), so it can count on every usual file being there. It returns void,
  // which the ASSERT macros used in some entries require.
  std::function<void(TestPlatform&)> breakIt;
  int runExitCode;
  const char* line;  // the run's line on the console; empty: none
};

// A report that cannot be opened ends the run with 1 and its own message, while a read-only
// bulletin, backup or journal ends it with 13, the value of EACCES.
const FailingDirectory kDirectories[] = {
    {"ReadOnlyOffenderReport", [](TestPlatform& t) { t.directory.makeReadOnly("TALVO.RPT"); }, 1,
     "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE"},
    {"ReadOnlyReinstatementReport",
     [](TestPlatform& t) { t.directory.makeReadOnly("EXTALVO.RPT"); }, 1,
     "ERROR OPEN REPORT FILE # 2 PLEASE CK AVAILABLE DISK SPACE"},
    {"ReadOnlyColourBulletin", [](TestPlatform& t) { t.directory.makeReadOnly("TALVO.CBS"); }, 13,
     "Runtime error 13 at creating TALVO.cbs."},
    {"ReadOnlyBackup", [](TestPlatform& t) { t.directory.makeReadOnly("USER.OLX"); }, 13,
     "Runtime error 13 at erasing USER.OLX."},
    {"ReadOnlyJournal", [](TestPlatform& t) { t.directory.makeReadOnly("TALVO.JNL"); }, 13,
     "TALVO.JNL IS READ-ONLY - THE JOURNAL MUST BE WRITABLE"},
    {"LinkedJournal",
     [](TestPlatform& t) {
       // The link's target exists, so the case turns on the link itself and not on a dangling
       // name. The old journal must go first, as symlink() fails on a name already in use.
       t.directory.writeFile("elsewhere", "");
       ::unlink(t.directory.pathOf("TALVO.JNL").c_str());
       ASSERT_EQ(::symlink("elsewhere", t.directory.pathOf("TALVO.JNL").c_str()), 0);
     },
     1, "TALVO.JNL IS A SYMBOLIC LINK - THE JOURNAL MUST BE THE FILE ITSELF"},
    {"ReadOnlyBackupToBe",
     [](TestPlatform& t) {
       // lastNight() does not make this file, so it is created here before it can be made
       // read-only.
       t.directory.writeFile("$$USER!.CTL", "");
       t.directory.makeReadOnly("$$USER!.CTL");
     },
     1, "      Unable to OPEN USER.CTL file "},
    {"LinkedUserFile",
     [](TestPlatform& t) {
       // The records stay readable through the link under the old name, so only the link sets this
       // case apart from a good directory.
       ASSERT_EQ(
           ::rename(t.directory.pathOf("USER.CTL").c_str(), t.directory.pathOf("REAL.CTL").c_str()),
           0);
       ASSERT_EQ(::symlink("REAL.CTL", t.directory.pathOf("USER.CTL").c_str()), 0);
     },
     1, ""},
    {"ReadOnlyUserFile", [](TestPlatform& t) { t.directory.makeReadOnly("USER.CTL"); }, 1, ""},
    {"EmptyUserFile", [](TestPlatform& t) { t.directory.writeFile("USER.CTL", ""); },
     kShortReadError, "Runtime error 100 at reading USER.CTL."},
    {"CutOffUserFile",
     [](TestPlatform& t) {
       // Ten bytes less leaves the first of the two records whole and the second short, whereas
       // the empty file above fails at its first record.
       const std::string users = t.directory.readFile("USER.CTL");
       t.directory.writeFile("USER.CTL", users.substr(0, users.size() - 10));
     },
     kShortReadError, "Runtime error 100 at reading USER.CTL."},
    {"NoSettings", [](TestPlatform& t) { ::unlink(t.directory.pathOf("TALVO.CFG").c_str()); }, 1,
     ""},
    {"ReadOnlySettings", [](TestPlatform& t) { t.directory.makeReadOnly("TALVO.CFG"); }, 1, ""},
};

class DryRunOver : public ::testing::TestWithParam<FailingDirectory> {};

TEST_P(DryRunOver, AFailingDirectoryEndsAsTheRunWouldAndWritesNothing) {
  TestPlatform test;
  test.files.waitsSkipped(true);  // a cut-off record is not waited for
  lastNight(test);
  GetParam().breakIt(test);
  // Taken after breakIt, so that files it added, renamed or removed belong to the state that must
  // stay.
  const std::vector<std::string> names = test.directory.names();
  const std::vector<std::string> files = {std::begin(kOutputs), std::end(kOutputs)};
  const std::vector<std::string> before = bytesOf(test, files);
  const std::string users = test.directory.readFile("USER.CTL");
  std::ostringstream out, err;
  const int dryExit = runDryRun(test.files, parseTalvoCommand({"-n"}, std::nullopt), std::nullopt,
                                out, err, test.directory.path());
  // The log also shows a write that left the same bytes behind. It must be read before runTalvo(),
  // whose file calls go into the same log.
  for (const FileEvent& event : test.files.log()) {
    EXPECT_NE(event.operation, FileOperation::kWrite) << event.name;
    EXPECT_NE(event.operation, FileOperation::kLockDirectory);
    EXPECT_NE(event.mode, OpenMode::kCreateAnew) << event.name;
  }
  EXPECT_EQ(test.directory.names(), names);

  const int runExit = runTalvo(test.platform);
  EXPECT_EQ(runExit, GetParam().runExitCode) << test.device.transcript();
  // A dry run's 1 already means that levels would change, so a run's 1 is mapped to a code of its
  // own; 13, for example, stays 13.
  EXPECT_EQ(dryExit, runExit == 1 ? kRunWouldFailExitCode : runExit) << err.str();
  EXPECT_EQ(out.str().find("callers would change level"), std::string::npos) << out.str();
  const std::string line = GetParam().line;
  // An empty line is found in any transcript, so for those cases only the standard error check
  // below says something.
  EXPECT_NE(test.device.transcript().find(line), std::string::npos) << test.device.transcript();
  // On standard error the run tells its end as its notice says it, where it has one.
  const std::string told =
      line.empty() || test.notices.empty() ? "talvo: " + line : test.notices.back() + "\n";
  EXPECT_NE(err.str().find(told), std::string::npos) << err.str() << "\n" << told;
  EXPECT_EQ(test.directory.readFile("USER.CTL"), users) << "the run changed no level either";
  // The bytes were taken before the preview, so this one comparison covers both the preview and
  // the run.
  EXPECT_EQ(bytesOf(test, files), before) << "nor the backup, a report or the journal";
}

// GoogleTest allows only letters, digits and underscores in these names, and each must be unique,
// which binds every what in the table.
INSTANTIATE_TEST_SUITE_P(Directories, DryRunOver, ::testing::ValuesIn(kDirectories),
                         [](const auto& directory) { return std::string(directory.param.what); });

// The ends that are not failures: nothing to change, levels to change, a run its limit holds
// back; and the lock another run holds, looked at without being taken.
TEST(DryRunEnds, AreTheRunsKindsOfEnd) {
  struct Case {
    const char* what;
    RatioConfig config;
    std::vector<std::string> parameters;
    bool lockHeld;
    // This is the dry run's code and the next field the run's. They differ only where levels would
    // change: the preview says 1, the run that makes the change 0.
    int exitCode;
    int runExitCode;
  } cases[] = {
      {"reports only", reportsOnly(), {"-n"}, false, 0, 0},
      {"levels to change", kAutomatic, {"-n"}, false, 1, 0},
      {"held back",
       kAutomatic,
       {"-n", "--max-changes=0"},
       false,
       kHeldBackExitCode,
       kHeldBackExitCode},
      {"lock held", kAutomatic, {"-n"}, true, kDirectoryBusyExitCode, kDirectoryBusyExitCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPlatform test;
    lastNight(test, c.config);
    PosixDosFiles other(test.directory.path());
    // Declared outside the if, so that a lock taken lasts through both the preview and the run.
    DirectoryLock held(other);
    if (c.lockHeld) {
      ASSERT_EQ(held.take(0), 0);
    }
    std::ostringstream out, err;
    EXPECT_EQ(runDryRun(test.files, parseTalvoCommand(c.parameters, std::nullopt), out, err),
              c.exitCode)
        << err.str();
    EXPECT_EQ(test.files.count(FileOperation::kLockDirectory, ""), 0);
    std::vector<std::string> runParameters = c.parameters;
    // Only -n goes: --max-changes=0 stays, so the run meets the same limit, which JOHN SMITH's one
    // change exceeds.
    std::erase(runParameters, "-n");
    test.platform.parameters = runParameters;
    const std::string users = test.directory.readFile("USER.CTL");
    EXPECT_EQ(runTalvo(test.platform), c.runExitCode) << test.device.transcript();
    // USER.CTL must differ exactly when the preview ended with 1; held back, locked out or only
    // reporting, the run leaves it alone.
    EXPECT_EQ(test.directory.readFile("USER.CTL") != users, c.exitCode == 1);
  }
}

// Quick mode's preview ends as quick mode does: a journal it could not write to stops the
// change it shows.
TEST(DryRunEnds, OfQuickModeWithAJournalItCannotWrite) {
  TestPlatform test;
  lastNight(test);
  test.directory.makeReadOnly("TALVO.JNL");
  test.directory.writeFile("GTUSER.BBS", "M JOHN SMITH\r\n");
  const std::string users = test.directory.readFile("USER.CTL");
  std::ostringstream out, err;
  // The directory passed third matches the GTPATH set below for the run, so both find the same
  // GTUSER.BBS.
  EXPECT_EQ(runDryRun(test.files, parseTalvoCommand({"Q", "-n"}, std::nullopt),
                      test.directory.path(), out, err, test.directory.path()),
            13);
  test.platform.parameters = {"Q"};
  test.platform.environment["GTPATH"] = test.directory.path();
  EXPECT_EQ(runTalvo(test.platform), 13);
  EXPECT_NE(test.device.transcript().find("TALVO.JNL IS READ-ONLY - THE JOURNAL MUST BE WRITABLE"),
            std::string::npos)
      << test.device.transcript();
  // Fatal on purpose, since the lines below index the first notice.
  ASSERT_EQ(test.notices.size(), 1u);
  EXPECT_NE(test.notices[0].find("make it writable (chmod u+w TALVO.JNL)"), std::string::npos)
      << test.notices[0];
  // Equality, not a search: the preview may put nothing else on standard error.
  EXPECT_EQ(err.str(), test.notices[0] + "\n") << "the preview ends with quick mode's line";
  EXPECT_EQ(test.directory.readFile("USER.CTL"), users);
}

}  // namespace
}  // namespace talvo::testing
