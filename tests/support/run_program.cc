/*
 * Runs a program in a forked child and collects its exit code and output through temporary files
 * that share one unique base name. The parent prepares the input, the descriptors and the clock
 * before the fork; the child only puts them in place and executes the binary. The parent waits for
 * the child's end before it reads the files, then closes and removes everything, on the failure
 * paths after the fork as well.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/support/fake_clock.h"

namespace talvo::testing {

namespace {
std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

[[noreturn]] void runChild(const std::string& binary, const std::string& directory,
                           const RunOptions& options, const FakeClock* clock, int inFd, int outFd,
                           int gonePipe, int errFd) {
  dup2(inFd, 0);
  dup2(options.outputReaderGone ? gonePipe : outFd, 1);
  // Sharing outFd with standard output means sharing its file offset, so the two streams follow
  // one another in the file instead of overwriting each other.
  dup2(errFd >= 0 ? errFd : outFd, 2);
  if (chdir(directory.c_str()) != 0) _exit(127);
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
  // Set after the caller's variables, so the clock's value wins where both give the same name.
  if (clock)
    for (const auto& [name, value] : clock->environment()) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const auto& p : options.parameters) argv.push_back(const_cast<char*>(p.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// A fault of the harness itself, told as such rather than as a wrong result of the program.
ProgramRun harnessFault(const std::string& what) {
  ADD_FAILURE() << "cannot run the program: " << what << ": " << std::strerror(errno);
  return {-1, "(not run: " + what + ")", {}};
}
}  // namespace

ProgramRun runProgram(const std::string& binary, const std::string& directory,
                      const RunOptions& options) {
  // mkstemp replaces the X's in base itself, so the names derived from it below are unique too.
  std::string base = (std::filesystem::temp_directory_path() / "talvo-run-XXXXXX").string();
  int outFd = mkstemp(base.data());
  if (outFd < 0) return harnessFault("mkstemp " + base);
  const std::string inPath = base + ".in";
  { std::ofstream(inPath, std::ios::binary) << options.input; }
  int inFd = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
  const std::string errPath = base + ".err";
  int errFd = options.errorsApart
                  ? ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                  : -1;
  int gonePipe[2] = {-1, -1};
  if (options.outputReaderGone && pipe(gonePipe) == 0)
    close(gonePipe[0]);  // no reader from the start
  std::optional<FakeClock> clock;
  if (!options.realTime) clock.emplace("x1000");
  // Without an input file there is no fork, and the -1 leads to the harness fault below.
  pid_t child = inFd < 0 ? -1 : fork();
  if (child == 0)
    runChild(binary, directory, options, clock ? &*clock : nullptr, inFd, outFd, gonePipe[1],
             errFd);
  ProgramRun run;
  if (child < 0) {
    run = harnessFault(inFd < 0 ? "open " + inPath : "fork");
  } else {
    int status = 0;
    pid_t waited;
    // A signal can interrupt the wait while the child still runs, so EINTR means waiting again.
    do waited = waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited != child) {
      run = harnessFault("waitpid");
    } else {
      run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      run.output = readWhole(base);
      if (options.errorsApart) run.errors = readWhole(errPath);
    }
  }
  for (int fd : {gonePipe[1], inFd, outFd, errFd})
    if (fd >= 0) close(fd);
  std::remove(base.c_str());
  std::remove(errPath.c_str());
  std::remove(inPath.c_str());
  return run;
}

}  // namespace talvo::testing
