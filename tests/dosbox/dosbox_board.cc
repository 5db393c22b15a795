/*
 * Starts DOSBox and talvo as child processes on the same GT directory and lets a test step one
 * against the other. Both go through spawn(), which gives each child its own process group, so the
 * destructors can kill a child with what it started. The test and the DOS program signal each
 * other by marker files: waitFor() polls for one, signal() creates one. Each object remembers in
 * reaped_ whether its child still has to be waited for, and the calls that wait or kill go by that
 * flag.
 */
#include "tests/dosbox/dosbox_board.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace talvo::testing {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollPause = 5ms;  // between two looks at what the other side did

using Environment = std::map<std::string, std::string>;

struct Spawn {
  std::vector<std::string> arguments;
  std::string directory;
  std::string outputPath;        // standard output and error
  Environment environment = {};  // on top of the test's own
};

// The program in a process group of its own, so that a kill reaches all it started.
pid_t spawn(const Spawn& start) {
  // Keyed by name, so an entry of start.environment replaces the inherited one instead of standing
  // beside it as a duplicate.
  Environment variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : start.environment) variables[name] = value;
  std::vector<std::string> texts;
  for (const auto& [name, value] : variables) texts.push_back(name + "=" + value);
  std::vector<char*> envp, argv;
  // The pointers go into the strings of texts, so they are taken only once that vector has stopped
  // growing, and it must live until posix_spawn() returns.
  for (std::string& text : texts) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = start.arguments;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, start.outputPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Needs descriptor 1 opened first: both streams then share one file offset and do not overwrite
  // each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, start.directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child the leader of a new group numbered like its pid, which is what
  // kill(-pid_) relies on.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  if (int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
      error != 0) {
    // posix_spawn() returns its error instead of setting errno, where the constructors look for
    // it.
    errno = error;
    pid = -1;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// DOSBox as the board runs it, minus what a test has no use for: no window (SDL's dummy
// video driver), no sound, no devices beyond the disk. The mounted paths are quoted, so that
// a temporary directory with spaces in its path still mounts.
std::string configuration(const std::string& gtDirectory, const std::string& program) {
  // The program is started from drive D while C is current, so file names without a drive lead to
  // the GT directory. The final exit ends DOSBox after the program, which waitUntilEnded() depends
  // on.
  std::ostringstream text;
  text << "[sdl]\nfullscreen=false\noutput=surface\n"
       << "[dosbox]\nmachine=svga_s3\nmemsize=4\n"
       << "[cpu]\ncore=normal\ncycles=max\n"
       << "[mixer]\nnosound=true\n"
       << "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
       << "[sblaster]\nsbtype=none\n[gus]\ngus=false\n"
       << "[midi]\nmpu401=none\nmididevice=none\n"
       << "[joystick]\njoysticktype=none\n"
       << "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
       << "[dos]\nxms=false\nems=false\numb=false\n"
       << "[autoexec]\n"
       << "mount c \"" << gtDirectory << "\"\n"
       << "mount d \"" << kDosPrograms << "\"\n"
       << "c:\n"
       << "d:\\" << program << "\n"
       << "exit\n";
  return text.str();
}

}  // namespace

std::string missingTools() {
  if (kDosbox.empty() || ::access(kDosbox.c_str(), X_OK) != 0) return "needs Debian's dosbox";
  if (kDosPrograms.empty()) return "needs nasm to assemble the DOS programs";
  return {};
}

// A file that cannot be opened gives the same empty string as an empty file.
std::string readFileOrEmpty(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

DosboxBoard::DosboxBoard(const std::string& workDirectory, const std::string& gtDirectory,
                         const std::string& program)
    : gtDirectory_(gtDirectory), logPath_(workDirectory + "/dosbox.log") {
  const std::string home = workDirectory + "/home";  // DOSBox may keep its own files there
  std::filesystem::create_directories(home);
  const std::string configPath = workDirectory + "/dosbox.conf";
  // The temporary stream closes at the end of this statement, so the configuration is written out
  // before DOSBox starts.
  std::ofstream(configPath) << configuration(gtDirectory, program);
  pid_ = spawn({.arguments = {kDosbox, "-conf", configPath},
                .directory = workDirectory,
                .outputPath = logPath_,
                .environment = {
                    {"HOME", home}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}}});
  // Without a child nothing may be waited for or killed: with pid_ at -1, waitpid() would take any
  // child of the test and kill(-pid_) would aim at process 1.
  reaped_ = pid_ < 0;
  if (pid_ < 0) startError_ = std::strerror(errno);
}

DosboxBoard::~DosboxBoard() {
  if (reaped_) return;
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

bool DosboxBoard::ended() {
  // A child can be waited for only once, and its pid may be reused afterwards, so the result is
  // kept.
  if (!reaped_ && ::waitpid(pid_, nullptr, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

bool DosboxBoard::waitFor(const std::string& marker, std::chrono::milliseconds deadline) {
  const auto giveUp = Clock::now() + deadline;
  const std::string path = gtDirectory_ + "/" + marker;
  while (Clock::now() < giveUp) {
    const bool gone = ended();  // looked at first: what DOSBox did before it ended counts
    if (std::filesystem::exists(path)) return true;
    if (gone) return false;
    std::this_thread::sleep_for(kPollPause);
  }
  return false;
}

void DosboxBoard::signal(const std::string& marker) const {
  std::ofstream(gtDirectory_ + "/" + marker);
}

bool DosboxBoard::waitUntilEnded(std::chrono::milliseconds deadline) {
  const auto giveUp = Clock::now() + deadline;
  while (!ended()) {
    // On a timeout DOSBox is left running; the destructor kills it.
    if (Clock::now() > giveUp) return false;
    std::this_thread::sleep_for(kPollPause);
  }
  return true;
}

std::string DosboxBoard::diagnosis() const {
  std::ostringstream text;
  if (!startError_.empty()) text << "DOSBox did not start: " << startError_ << "\n";
  text << "files in the GT directory:";
  for (const auto& entry : std::filesystem::directory_iterator(gtDirectory_))
    text << " " << entry.path().filename().string();
  const std::string failed = readFileOrEmpty(gtDirectory_ + "/FAILED.FLG");
  // The code is two bytes, low byte first: 2 then 1 gives 2 + 256 * 1 = 258. The casts keep bytes
  // from 128 up from turning negative.
  if (failed.size() == 2)
    text << "\nthe DOS program failed, code "
         << std::uint8_t(failed[0]) + 256 * std::uint8_t(failed[1]);
  if (std::filesystem::exists(gtDirectory_ + "/TIMEOUT.FLG"))
    text << "\nthe DOS program gave up waiting";
  text << "\nDOSBox's log:\n" << readFileOrEmpty(logPath_);
  return text.str();
}

// The output goes beside the directory, not into it, so it does not appear among the GT files. An
// empty clockRate creates no FakeClock and adds nothing to the environment.
TalvoProcess::TalvoProcess(const std::string& directory, const std::string& clockRate)
    : outputPath_(directory + "/../talvo-output") {
  if (!clockRate.empty()) clock_ = std::make_unique<FakeClock>(clockRate);
  pid_ = spawn({.arguments = {TALVO_BINARY},
                .directory = directory,
                .outputPath = outputPath_,
                .environment = clock_ ? clock_->environment() : Environment{}});
  reaped_ = pid_ < 0;
  if (pid_ < 0) startError_ = std::string("cannot start talvo: ") + std::strerror(errno);
}

TalvoProcess::~TalvoProcess() {
  if (reaped_) return;
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

bool TalvoProcess::running() {
  // The status is stored here because finish() derives the exit code from it after the loop.
  if (!reaped_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

std::optional<std::uint64_t> TalvoProcess::positionIn(const std::string& path) const {
  namespace fs = std::filesystem;
  if (pid_ < 0) return std::nullopt;
  const fs::path process = "/proc/" + std::to_string(pid_);
  std::error_code error;
  // The links under /proc hold resolved absolute paths, so a path with symbolic links or dots must
  // be resolved before comparing.
  const fs::path wanted = fs::weakly_canonical(path, error);
  for (const auto& entry : fs::directory_iterator(process / "fd", error)) {
    if (fs::read_symlink(entry.path(), error) != wanted) continue;
    std::ifstream info(process / "fdinfo" / entry.path().filename());
    std::string label;
    std::uint64_t position = 0;
    // The first line of fdinfo reads like "pos: 4096", the offset of that descriptor. If no
    // descriptor matches, the result is nullopt.
    if (info >> label >> position && label == "pos:") return position;
  }
  return std::nullopt;
}

// Exit codes below zero are the harness's own: -3 for a talvo that did not start, -2 for one
// killed at the deadline, -1 for one ended by a signal.
TalvoOutcome TalvoProcess::finish(std::chrono::milliseconds deadline) {
  if (pid_ < 0) return {-3, startError_};
  const auto giveUp = Clock::now() + deadline;
  TalvoOutcome outcome;
  while (running()) {
    if (Clock::now() > giveUp) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      // Already waited for, so the destructor must not kill or wait again.
      reaped_ = true;
      outcome.exitCode = -2;
      break;
    }
    std::this_thread::sleep_for(kPollPause);
  }
  if (outcome.exitCode != -2) outcome.exitCode = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  outcome.output = readFileOrEmpty(outputPath_);
  return outcome;
}

TalvoOutcome runTalvoWithin(const std::string& directory, std::chrono::milliseconds deadline) {
  // The temporary lives until finish() has returned its outcome by then complete, output included.
  return TalvoProcess(directory).finish(deadline);
}

}  // namespace talvo::testing
