#include "platform/terminal/terminal_owner.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/terminal/terminal_io.h"

namespace talvo {

namespace {
constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr std::size_t kLayers = 2;

// What a signal handler needs, prepared beforehand: it may only make system calls.
struct SignalRestore {
  int outputFd = -1;
  int inputFd = -1;
  std::array<std::array<char, 64>, kLayers> text{};  // per layer, the uppermost first
  std::array<std::size_t, kLayers> length{};
  termios original{};
  termios keyMode{};
  volatile sig_atomic_t inKeyMode = 0;
};
SignalRestore signalRestore;
std::array<struct sigaction, kEndingSignals.size()> previousActions;
struct sigaction previousResizeAction;
struct sigaction previousContinueAction;
struct sigaction previousStopAction;
bool stopHandled = false;
volatile sig_atomic_t pictureLossCount = 0;
volatile sig_atomic_t continueCount = 0;

extern "C" void noteTerminalResized(int) { pictureLossCount = pictureLossCount + 1; }
extern "C" void noteTerminalContinued(int) {
  pictureLossCount = pictureLossCount + 1;
  continueCount = continueCount + 1;
}

void putBackEndingActions() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
    sigaction(kEndingSignals[i], &previousActions[i], nullptr);
}

// Whether the terminal on fd is ours to draw on: it is when this process's group is in its
// foreground, or when it is no controlling terminal at all. A job sent to the background
// (Ctrl-Z, bg) leaves the terminal to the shell. Only system calls: also used by handlers.
bool inForegroundOf(int fd) {
  pid_t group = ::tcgetpgrp(fd);
  return group < 0 || group == ::getpgrp();
}

void giveTerminalBack() {
  if (!inForegroundOf(signalRestore.outputFd)) return;  // given back when the job stopped
  for (std::size_t layer = 0; layer < kLayers; ++layer) {
    if (signalRestore.length[layer] == 0) continue;
    ssize_t ignored = ::write(signalRestore.outputFd, signalRestore.text[layer].data(),
                              signalRestore.length[layer]);
    (void)ignored;
  }
  if (signalRestore.inKeyMode) ::tcsetattr(signalRestore.inputFd, TCSANOW, &signalRestore.original);
}

extern "C" void restoreTerminalAndRaise(int signalNumber) {
  giveTerminalBack();
  putBackEndingActions();
  ::raise(signalNumber);  // delivered when the handler returns, to what handled it before
}

// Ctrl-Z: the terminal goes back to the shell as at exit, then the process stops as it would
// have without this handler. Continued, it takes key mode again; SIGCONT's own handler has
// noted the lost picture, which the layers draw anew.
extern "C" void restoreTerminalAndStop(int) {
  int savedErrno = errno;
  giveTerminalBack();
  struct sigaction stop {};
  struct sigaction ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  ::raise(SIGTSTP);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  if (signalRestore.inKeyMode && inForegroundOf(signalRestore.inputFd))
    ::tcsetattr(signalRestore.inputFd, TCSANOW, &signalRestore.keyMode);
  errno = savedErrno;
}

// Keeps the ending signals and Ctrl-Z away while the terminal and the handler's copy change
// together.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : kEndingSignals) sigaddset(&held, s);
    sigaddset(&held, SIGTSTP);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Keeps SIGWINCH and SIGCONT away until the wait for input, which lets them in atomically.
class ChangesHeld {
 public:
  ChangesHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGWINCH);
    sigaddset(&held, SIGCONT);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~ChangesHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  ChangesHeld(const ChangesHeld&) = delete;
  ChangesHeld& operator=(const ChangesHeld&) = delete;
  const sigset_t& before() const { return before_; }

 private:
  sigset_t before_;
};

void installHandlers() {
  struct sigaction action {};
  action.sa_handler = restoreTerminalAndRaise;
  sigemptyset(&action.sa_mask);
  for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGTSTP);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
    if (previousActions[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
  }
  struct sigaction resize {};
  resize.sa_handler = noteTerminalResized;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = SA_RESTART;  // reads and writes go on; only the wait for a key wakes
  sigaction(SIGWINCH, &resize, &previousResizeAction);
  struct sigaction resume = resize;
  resume.sa_handler = noteTerminalContinued;
  sigaction(SIGCONT, &resume, &previousContinueAction);
  struct sigaction stop = action;
  stop.sa_handler = restoreTerminalAndStop;
  stop.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, nullptr, &previousStopAction);
  // A shell without job control starts its jobs with SIGTSTP ignored: nothing to stop then.
  stopHandled = previousStopAction.sa_handler != SIG_IGN;
  if (stopHandled) sigaction(SIGTSTP, &stop, nullptr);
}

void removeHandlers() {
  putBackEndingActions();
  sigaction(SIGWINCH, &previousResizeAction, nullptr);
  sigaction(SIGCONT, &previousContinueAction, nullptr);
  if (stopHandled) sigaction(SIGTSTP, &previousStopAction, nullptr);
}

std::size_t indexOf(TerminalOwner::Layer layer) { return static_cast<std::size_t>(layer); }

}  // namespace

TerminalSize terminalSizeOf(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
  return {size.ws_col, size.ws_row, size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row};
}

TerminalOwner::TerminalOwner(int outputFd, int inputFd)
    : outputFd_(outputFd), inputFd_(inputFd), inputIsTerminal_(::isatty(inputFd) == 1) {
  if (inputIsTerminal_) ::tcgetattr(inputFd_, &original_);
}

TerminalOwner::~TerminalOwner() {
  if (users_ > 0) {
    users_ = 1;
    release();
  }
}

void TerminalOwner::acquire() {
  if (users_++ > 0) return;
  SignalsHeld held;
  signalRestore = {};
  signalRestore.outputFd = outputFd_;
  signalRestore.inputFd = inputFd_;
  signalRestore.original = original_;
  signalRestore.inKeyMode = inKeyMode_;
  seenContinues_ = continueCount;
  installHandlers();
}

void TerminalOwner::release() {
  if (users_ == 0 || --users_ > 0) return;
  SignalsHeld held;
  signalRestore.inKeyMode = 0;
  signalRestore.length = {};
  removeHandlers();
}

void TerminalOwner::send(Layer layer, std::string_view bytes, std::string_view restoreText) {
  SignalsHeld held;
  writeOrGiveUp(outputFd_, bytes);
  std::size_t i = indexOf(layer);
  signalRestore.length[i] = std::min(restoreText.size(), signalRestore.text[i].size());
  // copy_n, not memcpy: an empty restore text may have no data at all.
  std::copy_n(restoreText.data(), signalRestore.length[i], signalRestore.text[i].data());
}

void TerminalOwner::setRefresh(Layer layer, std::function<void()> refresh) {
  refreshes_[indexOf(layer)] = std::move(refresh);
}

void TerminalOwner::enterKeyMode() {
  if (inKeyMode_ || !inputIsTerminal_) return;
  termios keyMode = original_;
  keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keyMode.c_lflag |= ISIG;
  keyMode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  keyMode.c_cc[VMIN] = 1;
  keyMode.c_cc[VTIME] = 0;
  SignalsHeld held;
  if (::tcsetattr(inputFd_, TCSANOW, &keyMode) != 0) return;
  inKeyMode_ = true;
  signalRestore.keyMode = keyMode;
  if (users_ > 0) signalRestore.inKeyMode = 1;
}

// In the background the modes are the shell's already: the stop put them back.
void TerminalOwner::leaveKeyMode() {
  if (!inKeyMode_) return;
  SignalsHeld held;
  if (inForegroundOf(inputFd_)) ::tcsetattr(inputFd_, TCSANOW, &original_);
  inKeyMode_ = false;
  signalRestore.inKeyMode = 0;
}

void TerminalOwner::takeBackKeyModeAfterStop() {
  if (users_ == 0 || seenContinues_ == continueCount || !inForegroundOf(inputFd_)) return;
  seenContinues_ = continueCount;
  if (!inKeyMode_) return;
  inKeyMode_ = false;
  enterKeyMode();
}

int TerminalOwner::pictureLosses() const { return pictureLossCount; }

bool TerminalOwner::inForeground() const { return inForegroundOf(outputFd_); }

void TerminalOwner::awaitInput() {
  if (users_ == 0 || !inputIsTerminal_) return;
  ChangesHeld held;
  pollfd ready{inputFd_, POLLIN, 0};
  for (;;) {
    takeBackKeyModeAfterStop();
    refreshUppermost();
    int woken = ::ppoll(&ready, 1, nullptr, &held.before());
    if (woken < 0 && errno == EINTR) continue;
    if (woken > 0 && !inForeground() && stopAsBackgroundReader()) continue;
    return;
  }
}

// A background job that reads the terminal stops, as the kernel would stop it at the read;
// here the stop comes before the read, so that fg finds the program in this wait, which
// takes key mode again and draws the screen anew. Where SIGTTIN is ignored the read goes on
// and fails as the kernel decides.
bool TerminalOwner::stopAsBackgroundReader() {
  struct sigaction current {};
  sigaction(SIGTTIN, nullptr, &current);
  if (current.sa_handler == SIG_IGN) return false;
  ::kill(0, SIGTTIN);
  return true;
}

void TerminalOwner::sleepRefreshing(int milliseconds) {
  if (users_ == 0) return sleepMilliseconds(milliseconds);
  ChangesHeld held;
  takeBackKeyModeAfterStop();
  refreshUppermost();
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    int losses = pictureLossCount;
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    timespec wait{static_cast<time_t>(left.count() / 1000000000),
                  static_cast<long>(left.count() % 1000000000)};
    ::ppoll(nullptr, 0, &wait, &held.before());
    if (losses != pictureLossCount) {
      takeBackKeyModeAfterStop();
      refreshUppermost();
    }
  }
}

void TerminalOwner::refreshUppermost() {
  for (auto& refresh : refreshes_) {
    if (refresh) {
      refresh();
      return;
    }
  }
}

}  // namespace talvo
