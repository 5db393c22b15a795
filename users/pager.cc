#include "users/pager.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/write_all.h"

namespace talvo {

namespace {

constexpr const char* kDefaultPager = "less -FRX";

bool installedOnPath(const std::string& program, const char* pathVariable) {
  std::string_view path = pathVariable ? pathVariable : "/usr/bin:/bin";
  while (true) {
    std::size_t colon = path.find(':');
    std::string directory(path.substr(0, colon));
    std::string candidate = (directory.empty() ? "." : directory) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    path.remove_prefix(colon + 1);
  }
}

int writeTo(int descriptor, std::string_view bytes) {
  std::size_t written = 0;
  if (int error = writeAll(descriptor, bytes.data(), bytes.size(), written); error != 0)
    return error;
  return written < bytes.size() ? EIO : 0;
}

}  // namespace

// A pager named without the shell's help (no quotes, pipes, redirections, variables or
// wildcards) that cannot be found: as git does, the text goes to the terminal rather than
// to a pager that never starts.
bool missingProgram(const std::string& command, const char* pathVariable) {
  if (command.find_first_of("|&;<>()$`\\\"'*?[#~=%") != std::string::npos) return false;
  std::size_t start = command.find_first_not_of(" \t");
  if (start == std::string::npos) return true;
  std::string program = command.substr(start, command.find_first_of(" \t", start) - start);
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) != 0;
  return !installedOnPath(program, pathVariable);
}

std::string pagerCommand(const char* pagerVariable, const char* pathVariable) {
  if (pagerVariable) {
    std::string command = pagerVariable;
    if (command == "cat" || missingProgram(command, pathVariable)) return {};
    return command;
  }
  return installedOnPath("less", pathVariable) ? kDefaultPager : "";
}

void RowCounter::add(std::string_view text) {
  for (char c : text) {
    auto byte = std::uint8_t(c);
    if (escape_ == Escape::kStarted) {  // ESC [ ... final byte; other escapes are two bytes
      escape_ = c == '[' ? Escape::kSequence : Escape::kNone;
    } else if (escape_ == Escape::kSequence) {
      if (byte >= 0x40 && byte <= 0x7E) escape_ = Escape::kNone;
    } else if (c == '\x1b') {
      escape_ = Escape::kStarted;
    } else if (c == '\n') {
      rows_ += rowsOfLine();
      column_ = 0;
    } else if ((byte & 0xC0) != 0x80 && byte >= 0x20) {
      ++column_;
    }
  }
}

int RowCounter::rowsOfLine() const { return column_ == 0 ? 1 : 1 + (column_ - 1) / columns_; }

int RowCounter::rows() const { return rows_ + (column_ > 0 ? rowsOfLine() : 0); }

PagedOutput::PagedOutput(int descriptor, TerminalSize size, std::string command)
    : descriptor_(descriptor),
      size_(size),
      command_(std::move(command)),
      state_(command_.empty() ? State::kDirect : State::kHolding),
      rowsHeld_(size.columns > 0 ? size.columns : 80) {}

PagedOutput::~PagedOutput() { finish(); }

void PagedOutput::turnOff() {
  if (state_ != State::kHolding) return;
  if (int error = writeHeld(); error != 0 && heldError_ == 0) heldError_ = error;
  state_ = State::kDirect;
}

int PagedOutput::write(std::string_view bytes) {
  switch (state_) {
    case State::kDirect:
    case State::kFinished:
      return writeTo(descriptor_, bytes);
    case State::kPaging:
      if (pagerGone_) return 0;
      if (int error = writeTo(pipe_, bytes); error == EPIPE) {
        pagerGone_ = true;  // q in less: the reader has what it wanted
      } else if (error != 0) {
        return error;
      }
      return 0;
    case State::kHolding:
      break;
  }
  held_.append(bytes);
  rowsHeld_.add(bytes);
  // Taller than the terminal, with a row left for the shell's prompt.
  if (rowsHeld_.rows() < size_.rows) return 0;
  if (!startPager()) {
    state_ = State::kDirect;
    return writeHeld();
  }
  state_ = State::kPaging;
  std::string held = std::move(held_);
  held_.clear();
  return write(held);
}

int PagedOutput::writeHeld() {
  std::string held = std::move(held_);
  held_.clear();
  return writeTo(descriptor_, held);
}

// The pager on the read end of a pipe, its output the terminal. While it runs, the signals
// of the keyboard are the pager's (Ctrl-C in less ends a search, not this program), and a
// write into a pager that has ended is EPIPE rather than the end of the program.
bool PagedOutput::startPager() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return false;
  }
  if (child == 0) {
    ::dup2(ends[0], STDIN_FILENO);
    if (descriptor_ != STDOUT_FILENO) ::dup2(descriptor_, STDOUT_FILENO);
    ::setenv("LESS", "FRX", 0);  // as git sets them, unless the user has
    ::setenv("LV", "-c", 0);
    ::execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[0]);
  pipe_ = ends[1];
  pager_ = child;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (std::size_t i = 0; i < kPagerSignals.size(); ++i)
    ::sigaction(kPagerSignals[i], &ignore, &before_[i]);
  return true;
}

int PagedOutput::finish() {
  int error = 0;
  if (state_ == State::kHolding) error = writeHeld();
  if (state_ == State::kPaging) {
    ::close(pipe_);
    pipe_ = -1;
    int status = 0;
    while (::waitpid(pager_, &status, 0) < 0 && errno == EINTR) {
    }
    for (std::size_t i = 0; i < kPagerSignals.size(); ++i)
      ::sigaction(kPagerSignals[i], &before_[i], nullptr);
  }
  state_ = State::kFinished;
  return error != 0 ? error : std::exchange(heldError_, 0);
}

}  // namespace talvo
