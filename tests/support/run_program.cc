#include "tests/support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace talvo::testing {

namespace {
constexpr const char* kFaketime = "/usr/bin/faketime";

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
}  // namespace

ProgramRun runProgram(const std::string& binary, const std::string& directory,
                      const RunOptions& options) {
  std::string base = (std::filesystem::temp_directory_path() / "talvo-run-XXXXXX").string();
  int outFd = mkstemp(base.data());
  std::string inPath = base + ".in";
  { std::ofstream(inPath, std::ios::binary) << options.input; }
  int gonePipe[2] = {-1, -1};
  if (options.outputReaderGone && pipe(gonePipe) == 0)
    close(gonePipe[0]);  // no reader from the start
  pid_t child = fork();
  if (child == 0) {
    int inFd = ::open(inPath.c_str(), O_RDONLY);
    dup2(inFd, 0);
    dup2(options.outputReaderGone ? gonePipe[1] : outFd, 1);
    dup2(outFd, 2);
    if (chdir(directory.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<std::string> words;
    if (!options.realTime && access(kFaketime, X_OK) == 0) {
      words = {kFaketime, "-f", "+0 x1000"};
      // The address sanitizer wants to come first among preloaded libraries.
      std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
      setenv("ASAN_OPTIONS",
             (asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(), 1);
    }
    words.push_back(binary);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    for (const auto& p : options.parameters) argv.push_back(const_cast<char*>(p.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (gonePipe[1] >= 0) close(gonePipe[1]);
  int status = 0;
  waitpid(child, &status, 0);
  close(outFd);
  ProgramRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = readWhole(base);
  std::remove(base.c_str());
  std::remove(inPath.c_str());
  return run;
}

}  // namespace talvo::testing
