// The real programs on a live host: killed at random moments of an automatic run over a
// large user file, two at once, the board writing the file during a run, started with
// closed descriptors (a cron line with ">&-"), special files, and files of the board's user
// run on by root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/journal.h"
#include "enforcer/batch_sweep.h"
#include "enforcer/talvo_run.h"
#include "platform/files/directory_lock.h"
#include "platform/process/privilege.h"
#include "tests/enforcer/automatic_mode_fixture.h"
#include "tests/safety/safety_scenarios.h"
#include "tests/support/fake_clock.h"
#include "tests/support/skip.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kBusyLine = "TALVO IS ALREADY RUNNING IN THIS DIRECTORY - TRY AGAIN LATER";

struct Start {
  std::string directory;
  std::vector<std::string> parameters = {};
  std::map<std::string, std::string> environment = {};
  bool realTime = false;         // else waits run a thousand times faster, under faketime
  std::vector<int> closed = {};  // descriptors the program starts without
  std::string input = {};        // standard input, when 0 is not closed
  std::string binary = TALVO_BINARY;
};

// A running program, its standard output and error going to one file.
class Child {
 public:
  explicit Child(const Start& start) {
    outputPath_ = start.directory + "/../output-" + std::to_string(::getpid()) + "-" +
                  std::to_string(serial_++);
    const std::string inputPath = outputPath_ + ".in";
    std::ofstream(inputPath, std::ios::binary) << start.input;
    if (!start.realTime) clock_ = std::make_unique<FakeClock>("x1000");
    pid_ = ::fork();
    if (pid_ != 0) return;
    ::setpgid(0, 0);  // a group of its own, so that a kill reaches all of it
    int out = ::open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = ::open(inputPath.c_str(), O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::close(in);
    ::close(out);
    for (int descriptor : start.closed) ::close(descriptor);
    if (::chdir(start.directory.c_str()) != 0) ::_exit(127);
    for (const auto& [name, value] : start.environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (clock_)
      for (const auto& [name, value] : clock_->environment())
        ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<std::string> words;
    words.push_back(start.binary);
    words.insert(words.end(), start.parameters.begin(), start.parameters.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      kill();
      ::waitpid(pid_, nullptr, 0);
    }
    std::remove(outputPath_.c_str());
    std::remove((outputPath_ + ".in").c_str());
  }

  void kill() {
    ::setpgid(pid_, pid_);  // in case the child has not got that far yet
    ::kill(-pid_, SIGKILL);
  }
  // The exit code; -1 when killed by a signal, -2 when still running after timeout (then
  // it is killed).
  int wait(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = Clock::now() + timeout;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill();
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return -2;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string output() const {
    std::ifstream in(outputPath_, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Whether it has not ended yet (an ended child is left to wait() to reap).
  bool running() const {
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }

 private:
  static inline int serial_ = 0;
  std::unique_ptr<FakeClock> clock_;  // the run's waits a thousand times faster
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string outputPath_;
};

int runToEnd(const Start& start, std::string* output = nullptr) {
  Child child(start);
  int exitCode = child.wait();
  if (output) *output = child.output();
  return exitCode;
}

// A GT directory inside a scratch directory, so that outputs can lie beside it. In memory
// (/dev/shm) where asked and possible, so that the flushes of many runs over a large file
// cost nothing: what is tested there is what a kill leaves, not what the disk keeps.
struct GtDirectory {
  ScratchDirectory scratch;
  std::string memory;
  std::string path = scratch.pathOf("gt");
  explicit GtDirectory(bool inMemory = false) {
    std::string pattern = "/dev/shm/talvo-test-XXXXXX";
    if (inMemory && ::mkdtemp(pattern.data()) != nullptr) {
      memory = pattern;
      path = memory + "/gt";
    }
    std::filesystem::create_directory(path);
  }
  ~GtDirectory() {
    std::error_code ignored;
    if (!memory.empty()) std::filesystem::remove_all(memory, ignored);
  }
  std::string pathOf(const std::string& name) const { return path + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(pathOf(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string read(const std::string& name) const {
    int file = ::open(pathOf(name).c_str(), O_RDONLY);
    if (file < 0) return "(absent)";
    struct stat info {};
    ::fstat(file, &info);
    std::string bytes(std::size_t(info.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t count = ::read(file, bytes.data() + got, bytes.size() - got);
      if (count <= 0) break;
      got += std::size_t(count);
    }
    ::close(file);
    bytes.resize(got);
    return bytes;
  }
  void copySample() const {
    for (const auto& entry : std::filesystem::directory_iterator(TALVO_SOURCE_DIR "/sample"))
      std::filesystem::copy_file(entry.path(), pathOf(entry.path().filename().string()));
  }
  // Every file with its bytes; the journal without the times its runs started at, which
  // differ between two runs that do the same.
  std::map<std::string, std::string> everything() const {
    static const std::regex runTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      std::string name = entry.path().filename().string();
      files[name] =
          name == "TALVO.JNL" ? std::regex_replace(read(name), runTime, "TIME") : read(name);
    }
    return files;
  }
};

// What an automatic run makes of users, run in-process: the file to expect.
std::string afterAnAutomaticRun(const std::string& users, const RatioConfig& config) {
  TestPlatform reference;
  reference.directory.writeFile("TALVO.CFG", configFileOf(config));
  reference.directory.writeFile("USER.CTL", users);
  EXPECT_EQ(runTalvo(reference.platform), 0);
  return reference.directory.readFile("USER.CTL");
}

std::string largeUserFile(int callers) {
  std::vector<PatternedCaller> all;
  for (int i = 0; i < callers; ++i)
    all.push_back(i % 3 == 1 ? PatternedCaller{'M', 0, 10} : PatternedCaller{'M', 2, 11});
  return patternedUserFile(all);
}

// Descriptors closed at the start, as a cron line with ">&-" or a daemon leaves them.
class ClosedDescriptors : public ::testing::TestWithParam<std::vector<int>> {};

TEST_P(ClosedDescriptors, NoConsoleByteReachesADataFile) {
  GtDirectory expected, closed;
  expected.copySample();
  closed.copySample();
  ASSERT_EQ(runToEnd({expected.path}), 0);
  ASSERT_EQ(runToEnd({closed.path, {}, {}, false, GetParam()}), 0);
  EXPECT_EQ(closed.everything(), expected.everything());

  // Quick mode with the SYSOP on line writes its warning to the console, not into USER.CTL.
  const std::string users = closed.read("USER.CTL");
  closed.write("GTUSER.BBS", "A SYSOP X\r\n");
  EXPECT_EQ(runToEnd({closed.path, {"Q"}, {{"GTPATH", closed.path}}, false, GetParam()}), 0);
  EXPECT_TRUE(sameBytes(closed.read("USER.CTL"), users));
}

INSTANTIATE_TEST_SUITE_P(Which, ClosedDescriptors,
                         ::testing::Values(std::vector<int>{1}, std::vector<int>{0, 1, 2},
                                           std::vector<int>{2}),
                         [](const auto& test) {
                           std::string name = "Closed";
                           for (int descriptor : test.param) name += std::to_string(descriptor);
                           return name;
                         });

TEST(ClosedDescriptorsOfTheSetUp, ASaveStillWritesOnlyTheRecord) {
  GtDirectory gt;
  EXPECT_EQ(runToEnd({gt.path, {}, {}, false, {1}, "1E", TALVO_INSTALL_BINARY}), 0);
  RatioConfig saved;
  saved.ratioBasis = 'B';
  EXPECT_EQ(gt.read("TALVO.CFG"), configFileOf(saved));
}

// A FIFO where a file is expected would make an open wait for ever (at logon: the caller's
// session would hang).
TEST(SpecialFiles, AFifoIsRefusedAtOnce) {
  GtDirectory gt;
  gt.copySample();
  std::filesystem::remove(gt.pathOf("USER.CTL"));
  ASSERT_EQ(::mkfifo(gt.pathOf("USER.CTL").c_str(), 0644), 0);
  std::string output;
  Child batch({gt.path});
  EXPECT_EQ(batch.wait(std::chrono::seconds(10)), 1);
  EXPECT_NE(batch.output().find("Unable to locate USER.CTL file"), std::string::npos);

  GtDirectory logon;
  logon.copySample();
  std::filesystem::remove(logon.pathOf("GTUSER.BBS"));
  ASSERT_EQ(::mkfifo(logon.pathOf("GTUSER.BBS").c_str(), 0644), 0);
  Child quick({logon.path, {"Q"}, {{"GTPATH", logon.path}}});
  EXPECT_EQ(quick.wait(std::chrono::seconds(10)), 1);
  EXPECT_NE(quick.output().find("CANNOT LOCATE    GTUSER.BBS  GTPATH INVALID"), std::string::npos);
}

// Whether a process holds the kernel's lock on the directory, as /proc/locks lists them
// ("1: FLOCK  ADVISORY  WRITE 4711 fe:00:1234567 0 EOF"): looking must not take it.
bool directoryLocked(const std::string& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) return false;
  char device[32];
  std::snprintf(device, sizeof device, " %02x:%02x:", major(info.st_dev), minor(info.st_dev));
  const std::string held = device + std::to_string(info.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);)
    if (line.find(" FLOCK ") != std::string::npos && line.find(held) != std::string::npos)
      return true;
  return false;
}

// Waits until a program has taken the directory's lock, however slowly it starts.
bool waitUntilLocked(const std::string& directory) {
  const auto giveUp = Clock::now() + std::chrono::seconds(30);
  while (!directoryLocked(directory)) {
    if (Clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(TwoAtOnce, ASecondBatchRunEndsAtOnceAndAQuickRunWaitsItsTurn) {
  GtDirectory gt;
  gt.copySample();
  const std::string original = gt.read("USER.CTL");
  // The first run holds the lock for the three seconds of its title screen and more.
  Child first({gt.path, {}, {}, true});
  ASSERT_TRUE(waitUntilLocked(gt.path)) << first.output();
  std::string output;
  const auto started = Clock::now();
  EXPECT_EQ(runToEnd({gt.path}, &output), kDirectoryBusyExitCode);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
  EXPECT_NE(output.find(kBusyLine), std::string::npos) << output;
  // JOHN SMITH, lowered by the batch run, is at X when quick mode gets its turn: unchanged.
  gt.write("GTUSER.BBS", "M JOHN SMITH\r\n");
  Child quick({gt.path, {"Q"}, {{"GTPATH", gt.path}}, true});
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(quick.wait(), 0) << quick.output();
  EXPECT_NE(quick.output().find("CHECKING RATIO ON :JOHN SMITH"), std::string::npos);
  EXPECT_TRUE(sameBytes(gt.read("USER.OLX"), original));
  EXPECT_EQ(gt.read("USER.CTL")[1 * kUserRecordSize + kAccessLevelOffset], 'X');
}

TEST(TwoAtOnce, AQuickRunAndASaveGiveUpAfterTenSeconds) {
  GtDirectory gt;
  gt.copySample();
  gt.write("GTUSER.BBS", "M JOHN SMITH\r\n");
  const auto before = gt.everything();
  int lock = ::open(gt.path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  std::string output;
  EXPECT_EQ(runToEnd({gt.path, {"Q"}, {{"GTPATH", gt.path}}}, &output), kDirectoryBusyExitCode);
  EXPECT_NE(output.find(kBusyLine), std::string::npos) << output;
  EXPECT_EQ(runToEnd({gt.path, {}, {}, false, {}, "1E", TALVO_INSTALL_BINARY}, &output),
            kDirectoryBusyExitCode);
  EXPECT_NE(output.find("TALVO IS RUNNING IN THIS DIRECTORY - THE SETTINGS WERE NOT SAVED"),
            std::string::npos);
  EXPECT_EQ(gt.everything(), before);
  ::close(lock);
}

// A run killed at any moment leaves USER.CTL whole, each record old or new, and the next run
// completes it and leaves no temporary file behind. Two series of kills with moments of their own,
// which ctest runs side by side: some hundreds of kills in all, in twenty seconds.
class KilledRuns : public ::testing::TestWithParam<int> {};

constexpr int kLeastKills = 20;  // a run under the sanitizers takes many times longer

// The same size as both, and every record as it was or as the run makes it.
bool eachRecordOldOrNew(const std::string& file, const std::string& old, const std::string& now) {
  if (file.size() != old.size() || file.size() != now.size()) return false;
  for (std::size_t at = 0; at < file.size(); at += kUserRecordSize) {
    const std::string_view record(file.data() + at, kUserRecordSize);
    if (record != std::string_view(old.data() + at, kUserRecordSize) &&
        record != std::string_view(now.data() + at, kUserRecordSize))
      return false;
  }
  return true;
}

// The journal's bytes from an offset on, without reading what lies before.
std::string journalFrom(const std::string& path, std::uintmax_t offset) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  in.seekg(std::streamoff(offset));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::uintmax_t sizeOf(const std::string& path) {
  std::error_code missing;
  const std::uintmax_t size = std::filesystem::file_size(path, missing);
  return missing ? 0 : size;
}

TEST_P(KilledRuns, LeaveUserCtlOldOrNewAndTheNextRunCompletes) {
  const RatioConfig config = automaticConfig();
  const std::string original = largeUserFile(100000);
  const std::string lowered = afterAnAutomaticRun(original, config);
  GtDirectory gt(true);
  gt.write("TALVO.CFG", configFileOf(config));
  const std::string master = gt.path + "/../original";
  std::ofstream(master, std::ios::binary) << original;
  const auto restore = [&] {
    std::filesystem::copy_file(master, gt.pathOf("USER.CTL"),
                               std::filesystem::copy_options::overwrite_existing);
  };
  // How long a whole run takes here, so the kills spread over all of it.
  restore();
  const auto started = Clock::now();
  ASSERT_EQ(runToEnd({gt.path}), 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  RecordProperty("wholeRunMicroseconds", int(whole.count()));
  std::mt19937 random(GetParam());
  std::uniform_int_distribution<long> moment(0, whole.count() * 5 / 4);
  const auto budget = Clock::now() + std::chrono::seconds(20);
  int kills = 0, swapped = 0, cutOffs = 0, untouched = 0, midway = 0, complete = 0;
  // Past the budget only until the least number of kills (a sanitizer build runs slowly).
  for (; kills < 200 && (Clock::now() < budget || kills < kLeastKills); ++kills) {
    restore();
    const std::uintmax_t journaled = sizeOf(gt.pathOf("TALVO.JNL"));
    {
      Child run({gt.path});
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      run.kill();
      run.wait();
    }
    // The killed run's lines: a RUN without its END is what the next run must tell.
    const std::vector<JournaledRun> killed =
        readJournal(journalFrom(gt.pathOf("TALVO.JNL"), journaled));
    const bool cutOff = !killed.empty() && !killed.back().end;
    const std::string left = gt.read("USER.CTL");
    ASSERT_TRUE(eachRecordOldOrNew(left, original, lowered))
        << "kill " << kills << ": USER.CTL is " << (left == "(absent)" ? "missing" : "torn");
    untouched += left == original;
    complete += left == lowered;
    midway += left != original && left != lowered;
    std::string output;
    ASSERT_EQ(runToEnd({gt.path}, &output), 0) << "after kill " << kills << ": " << output;
    const std::string told = cutOff ? "the run of " + killed.back().run.time + " in " + gt.path +
                                          " was cut off after " +
                                          std::to_string(killed.back().changes.size()) + " changes"
                                    : "was cut off";
    ASSERT_EQ(output.find(told) != std::string::npos, cutOff)
        << "after kill " << kills << ": " << output;
    ASSERT_EQ(gt.read("TALVO.RPT").rfind("**** THE RUN OF ", 0) == 0, cutOff)
        << "after kill " << kills;
    cutOffs += cutOff;
    ASSERT_TRUE(gt.read("USER.CTL") == lowered) << "after kill " << kills;
    for (const auto& entry : std::filesystem::directory_iterator(gt.path))
      ASSERT_NE(entry.path().filename().string().rfind("$$", 0), 0u)
          << "after kill " << kills << ": " << entry.path();
  }
  RecordProperty("kills", kills);
  RecordProperty("swapped", swapped);
  RecordProperty("cutOffs", cutOffs);
  RecordProperty("untouched", untouched);
  RecordProperty("midway", midway);
  RecordProperty("complete", complete);
  // The kills spread over the whole run: some before it wrote a level byte, some among its
  // level writes, some after its last; a series of kills that all missed the run would prove
  // nothing.
  EXPECT_GE(kills, kLeastKills);
  EXPECT_GT(untouched, 0) << "no kill came before the level writes";
  EXPECT_GT(midway, 0) << "no kill came in the middle of the level writes";
  EXPECT_GT(complete, 0) << "no kill came after the level writes";
}

INSTANTIATE_TEST_SUITE_P(Series, KilledRuns, ::testing::Values(20261224, 1224));

// GT writing callers' records while a run sweeps: what it wrote is in USER.CTL afterwards,
// or the run says that it was not. In real time, so that the run sees the file system's
// clock as it is; the writes start when the sweep does.
TEST(BoardAtWork, ItsChangesDuringARunAreKept) {
  const RatioConfig config = automaticConfig();
  const std::string original = largeUserFile(100000);
  const std::string lowered = afterAnAutomaticRun(original, config);
  constexpr std::size_t kByte = 100;  // a byte of GT's own that the rules do not read
  // On a loaded machine the run can end before the board's first write: the attempts go on
  // (a few more at most) until three of them had the board at work during the run.
  int attemptsWithTheBoard = 0;
  for (int attempt = 0; attempt < 10 && attemptsWithTheBoard < 3; ++attempt) {
    GtDirectory gt;
    gt.write("TALVO.CFG", configFileOf(config));
    gt.write("USER.CTL", original);
    std::map<std::size_t, char> written;  // record -> the last byte GT wrote there
    Child run({gt.path, {}, {}, true});
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    while (run.output().find("WORKING") == std::string::npos && Clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_NE(run.output().find("WORKING"), std::string::npos)
        << "the run never started its sweep: " << run.output();
    std::mt19937 random(attempt);
    const auto until = Clock::now() + std::chrono::milliseconds(10 + 15 * attempt);
    int duringTheRun = 0;
    for (char value = 1; Clock::now() < until; ++value) {
      duringTheRun += run.running();
      std::size_t record = random() % 100000;
      int file = ::open(gt.pathOf("USER.CTL").c_str(), O_WRONLY);
      ASSERT_GE(file, 0);
      ASSERT_EQ(::pwrite(file, &value, 1, off_t(record * kUserRecordSize + kByte)), 1);
      ::close(file);
      written[record] = value;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    const int exitCode = run.wait();
    ASSERT_TRUE(exitCode == 0 || exitCode == kUserFileKeptChangingExitCode) << run.output();
    attemptsWithTheBoard += duringTheRun > 0;
    std::string expected = lowered;
    for (const auto& [record, value] : written) expected[record * kUserRecordSize + kByte] = value;
    if (exitCode == 0) {
      EXPECT_TRUE(sameBytes(gt.read("USER.CTL"), expected)) << "attempt " << attempt;
    } else {
      EXPECT_NE(run.output().find("USER.CTL"), std::string::npos) << run.output();
    }
  }
  EXPECT_GT(attemptsWithTheBoard, 0) << "the board wrote only once each run had ended";
}

// Owner, group and bits as the board set them (CI runs as root, as cron often does).
TEST(BoardsOwner, IsKeptOnEveryFileARunReplaces) {
  if (::geteuid() != 0) TALVO_SKIP() << "needs root";
  GtDirectory gt;
  gt.copySample();
  gt.write("TALVO.RPT", "an earlier report\r\n");
  for (const char* name : {"USER.CTL", "TALVO.CFG", "TALVO.RPT"}) {
    ASSERT_EQ(::chown(gt.pathOf(name).c_str(), 12345, 12345), 0);
    ASSERT_EQ(::chmod(gt.pathOf(name).c_str(), 0660), 0);
  }
  ASSERT_EQ(runToEnd({gt.path}), 0);
  ASSERT_EQ(runToEnd({gt.path, {}, {}, false, {}, "1E", TALVO_INSTALL_BINARY}), 0);
  for (const char* name : {"USER.CTL", "USER.OLX", "TALVO.CFG", "TALVO.RPT"}) {
    struct stat info {};
    ASSERT_EQ(::stat(gt.pathOf(name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_uid, 12345u) << name;
    EXPECT_EQ(info.st_gid, 12345u) << name;
    EXPECT_EQ(info.st_mode & 07777, 0660u) << name;
  }
}

// Root in a directory the board's account owns acts as that account: every file the run
// and a save make is the board's, and a planted link leads nowhere the account could not go.
TEST(RootRun, ActsAsTheDirectorysOwner) {
  if (::geteuid() != 0) TALVO_SKIP() << "needs root, as cron often runs talvo";
  GtDirectory gt;
  gt.copySample();
  for (const std::string& name : {std::string("."), std::string("USER.CTL"),
                                  std::string("TALVO.CFG"), std::string("GTUSER.BBS")})
    ASSERT_EQ(::chown(gt.pathOf(name).c_str(), 12345, 12346), 0) << name;
  ASSERT_EQ(::chmod(gt.path.c_str(), 0755), 0);
  // A decoy outside the directory that only root may write, linked where the run writes.
  const std::string decoy = gt.scratch.pathOf("decoy");
  std::ofstream(decoy) << "root's own file\n";
  ASSERT_EQ(::symlink(decoy.c_str(), gt.pathOf("TALVO.RPT").c_str()), 0);
  std::string output;
  ASSERT_EQ(runToEnd({gt.path}, &output), 0) << output;
  ASSERT_EQ(runToEnd({gt.path, {}, {}, false, {}, "1E", TALVO_INSTALL_BINARY}, &output), 0)
      << output;
  for (const auto& entry : std::filesystem::directory_iterator(gt.path)) {
    struct stat info {};
    ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 12345u) << entry.path();
  }
  std::ifstream in(decoy);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "root's own file");
}

// A root-owned directory that its group or others may write has no owner to become, sticky
// or not: every program and every mode is refused before it opens a file, with the line
// that names the directory and one that says what to do. Planted in it, a link at TALVO.JNL
// to a file only root may write, as the board's account could leave it in a directory like
// the system's temporary one.
class RootInADirectoryOthersMayWrite : public ::testing::TestWithParam<mode_t> {};

TEST_P(RootInADirectoryOthersMayWrite, IsRefusedAndNothingWritten) {
  if (::geteuid() != 0) TALVO_SKIP() << "needs root";
  GtDirectory gt;
  gt.copySample();
  ASSERT_EQ(runToEnd({gt.path}), 0);  // a journal for the undo to act on
  ASSERT_EQ(::unlink(gt.pathOf("TALVO.JNL").c_str()), 0);
  const std::string decoy = gt.scratch.pathOf("root-only");
  std::ofstream(decoy) << "root's own file\n";
  ASSERT_EQ(::chmod(decoy.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(decoy.c_str(), gt.pathOf("TALVO.JNL").c_str()), 0);
  ASSERT_EQ(::chmod(gt.path.c_str(), GetParam()), 0);
  const auto before = gt.everything();
  const std::map<std::string, std::string> gtPath = {{"GTPATH", gt.path}};
  const std::vector<Start> runs = {
      {gt.path},
      {gt.path, {"Q"}, gtPath},
      {gt.path, {"--undo"}},
      {gt.path, {"--dry-run"}},
      {gt.path, {}, {}, false, {}, "1E", TALVO_INSTALL_BINARY},
  };
  for (const Start& start : runs) {
    const std::string program = start.binary == TALVO_BINARY ? "talvo" : "talvo-install";
    SCOPED_TRACE(program + (start.parameters.empty() ? "" : " " + start.parameters[0]));
    std::string output;
    EXPECT_EQ(runToEnd(start, &output), kDirectoryOpenToAllExitCode);
    EXPECT_EQ(output, "WILL NOT RUN AS ROOT IN " + gt.path +
                          " - IT IS ROOT'S AND OTHERS MAY WRITE IN IT\n" + program + ": give " +
                          gt.path + " to the board's account (chown ACCOUNT " + gt.path +
                          "), and the run acts as that account, or let only root write in it "
                          "(chmod go-w " +
                          gt.path + ")\n");
    EXPECT_EQ(gt.everything(), before);
  }
  std::ifstream in(decoy);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "root's own file");
}

INSTANTIATE_TEST_SUITE_P(Modes, RootInADirectoryOthersMayWrite,
                         ::testing::Values(0777, 01777, 0775, 01770), [](const auto& mode) {
                           std::ostringstream name;
                           name << "Mode" << std::oct << mode.param;
                           return name.str();
                         });

// In a directory the board's account owns, root becomes that account, and a link the account
// planted where the run writes is not followed even to a file the account may write itself
// (so that the test does not rest on the switch): TALVO.JNL in a batch run, USER.CTL in a
// quick run. The directory is not sticky, so fs.protected_symlinks plays no part. (The
// notices that say it is a link are not repeated where standard error is the console.)
class PlantedAsTheBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) TALVO_SKIP() << "needs root, as cron often runs talvo";
    gt.copySample();
    ASSERT_EQ(::chmod(gt.scratch.path().c_str(), 0711), 0);  // the account reaches the target
    ASSERT_EQ(::chmod(gt.path.c_str(), 0755), 0);
  }
  // A file outside GT's directory that the board's account may write, linked at name.
  void plant(const std::string& name, const std::string& bytes) {
    std::ofstream(target, std::ios::binary) << bytes;
    ASSERT_EQ(::symlink(target.c_str(), gt.pathOf(name).c_str()), 0);
    for (const std::string& path :
         {gt.path, target, gt.pathOf("USER.CTL"), gt.pathOf("TALVO.CFG"), gt.pathOf("GTUSER.BBS")})
      ASSERT_EQ(::lchown(path.c_str(), kBoard, kBoard), 0) << path;
    ASSERT_EQ(::lchown(gt.pathOf(name).c_str(), kBoard, kBoard), 0);
  }
  std::string targetBytes() const {
    std::ifstream in(target, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static constexpr uid_t kBoard = 12345;
  GtDirectory gt;
  std::string target = gt.scratch.pathOf("elsewhere");
};

TEST_F(PlantedAsTheBoard, AJournalLinkIsRefusedBeforeAnyFileIsWritten) {
  const std::string bytes = "the board's own file\n";
  plant("TALVO.JNL", bytes);
  const auto before = gt.everything();
  std::string output;
  EXPECT_EQ(runToEnd({gt.path}, &output), 1) << output;
  EXPECT_NE(output.find("TALVO.JNL IS A SYMBOLIC LINK - THE JOURNAL MUST BE THE FILE ITSELF"),
            std::string::npos)
      << output;
  EXPECT_EQ(targetBytes(), bytes);
  EXPECT_EQ(gt.everything(), before);
}

TEST_F(PlantedAsTheBoard, AUserFileLinkInQuickModeIsAUserFileThatCannotBeOpened) {
  const std::string users = gt.read("USER.CTL");
  ASSERT_EQ(::unlink(gt.pathOf("USER.CTL").c_str()), 0);
  gt.write("USER.CTL", users);  // the board's own, for the owner switch; then replaced
  plant("USER.CTL.link", users);
  ASSERT_EQ(::rename(gt.pathOf("USER.CTL.link").c_str(), gt.pathOf("USER.CTL").c_str()), 0);
  const auto before = gt.everything();
  std::string output;
  EXPECT_EQ(runToEnd({gt.path, {"Q"}, {{"GTPATH", gt.path}}}, &output), 1) << output;
  EXPECT_NE(output.find("Unable to locate USER.CTL file"), std::string::npos) << output;
  EXPECT_TRUE(sameBytes(targetBytes(), users));
  EXPECT_EQ(gt.everything(), before);
}

// Each file a night's run writes, read-only (the DOS attribute: no owner-write bit), ends
// the run with that file's line before the backup, USER.CTL or any report changes: run by
// root (the emulated attribute) and by the board's own account (root acting as the
// directory's owner, or the test's own account, which the kernel refuses as well).
struct UnwritableOutput {
  const char* name;
  int exitCode;
  const char* line;
};

class EachUnwritableOutput
    : public ::testing::TestWithParam<std::tuple<UnwritableOutput, bool /* as the owner */>> {};

TEST_P(EachUnwritableOutput, EndsTheRunBeforeAnythingChanges) {
  const auto& [output, asOwner] = GetParam();
  if (!asOwner && ::geteuid() != 0) TALVO_SKIP() << "needs root";
  GtDirectory gt;
  gt.copySample();
  ASSERT_EQ(runToEnd({gt.path}), 0);
  ASSERT_EQ(runToEnd({gt.path, {"--undo"}}), 0);  // every output there, levels to change again
  if (asOwner && ::geteuid() == 0) {
    ASSERT_EQ(::chmod(gt.path.c_str(), 0755), 0);
    for (const auto& entry : std::filesystem::directory_iterator(gt.path))
      ASSERT_EQ(::chown(entry.path().c_str(), 12345, 12345), 0);
    ASSERT_EQ(::chown(gt.path.c_str(), 12345, 12345), 0);
  }
  ASSERT_EQ(::chmod(gt.pathOf(output.name).c_str(), 0444), 0);
  const auto before = gt.everything();
  std::string shown;
  EXPECT_EQ(runToEnd({gt.path}, &shown), output.exitCode) << shown;
  EXPECT_NE(shown.find(output.line), std::string::npos) << shown;
  EXPECT_EQ(gt.everything(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, EachUnwritableOutput,
    ::testing::Combine(
        ::testing::Values(
            UnwritableOutput{"TALVO.RPT", 1,
                             "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE"},
            UnwritableOutput{"EXTALVO.RPT", 1,
                             "ERROR OPEN REPORT FILE # 2 PLEASE CK AVAILABLE DISK SPACE"},
            UnwritableOutput{"TALVO.BBS", 13, "Runtime error 13 at creating TALVO.bbs."},
            UnwritableOutput{"TALVO.CBS", 13, "Runtime error 13 at creating TALVO.cbs."},
            UnwritableOutput{"USER.OLX", 13, "Runtime error 13 at erasing USER.OLX."},
            UnwritableOutput{"TALVO.JNL", 13,
                             "TALVO.JNL IS READ-ONLY - THE JOURNAL MUST BE WRITABLE"}),
        ::testing::Bool()),
    [](const auto& outputAndAccount) {
      std::string name = std::get<0>(outputAndAccount.param).name;
      std::erase(name, '.');
      return name + (std::get<1>(outputAndAccount.param) ? "AsTheOwner" : "AsRoot");
    });

}  // namespace
}  // namespace talvo::testing
