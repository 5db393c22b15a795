#include "bench/timed_run.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace talvo::bench {

namespace {

struct Channel {
  int reader = -1;  // the runner's end
  int writer = -1;  // the command's standard output
  int input = -1;   // the command's standard input
};

// A terminal of the PC screen's size whose output processing is off, so that the bytes the
// runner reads are the bytes the command wrote.
Channel openTerminal() {
  Channel c;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  if (::openpty(&c.reader, &c.writer, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("cannot open a pseudo-terminal");
  termios modes{};
  ::tcgetattr(c.writer, &modes);
  modes.c_oflag &= ~tcflag_t(OPOST);
  ::tcsetattr(c.writer, TCSANOW, &modes);
  c.input = c.writer;
  return c;
}

Channel openPipe() {
  Channel c;
  int ends[2];
  if (::pipe(ends) != 0) throw std::runtime_error("cannot open a pipe");
  c.reader = ends[0];
  c.writer = ends[1];
  c.input = ::open("/dev/null", O_RDONLY);
  return c;
}

[[noreturn]] void startCommand(const std::vector<std::string>& command,
                               const std::string& directory, const Channel& c, Output output) {
  if (output == Output::kTerminal) {
    ::setsid();
    ::ioctl(c.writer, TIOCSCTTY, 0);
  }
  ::dup2(c.input, 0);
  ::dup2(c.writer, 1);
  if (::chdir(directory.c_str()) != 0) ::_exit(127);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

// Reads until the command and every process holding the output have gone (end of file on
// a pipe, EIO on a terminal whose other side has closed).
void drain(int reader, TimedRun& run, bool keepOutput) {
  std::array<char, 1 << 16> buffer;
  for (;;) {
    ssize_t got = ::read(reader, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    run.outputBytes += std::size_t(got);
    if (keepOutput) run.output.append(buffer.data(), std::size_t(got));
  }
}

}  // namespace

TimedRun runTimed(const std::vector<std::string>& command, const std::string& directory,
                  Output output, bool keepOutput) {
  Channel c = output == Output::kTerminal ? openTerminal() : openPipe();
  // The command's peak memory counts what its process held before the exec, a copy of the
  // runner's: what the runner has freed goes back to the system first.
  ::malloc_trim(0);
  TimedRun run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) startCommand(command, directory, c, output);
  ::close(c.writer);
  if (c.input != c.writer) ::close(c.input);
  drain(c.reader, run, keepOutput);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(c.reader);
  run.peakKilobytes = usage.ru_maxrss;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace talvo::bench
