#include "platform/console/terminal_console_device.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/console/console_io.h"

namespace talvo {

namespace {
constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// What a signal handler needs, prepared beforehand: it may only make system calls.
struct SignalRestore {
  int outputFd = -1;
  int inputFd = -1;
  std::array<char, 64> text{};
  std::size_t length = 0;
  termios original{};
  volatile sig_atomic_t inKeyMode = 0;
};
SignalRestore signalRestore;
std::array<struct sigaction, kEndingSignals.size()> previousActions;
struct sigaction previousResizeAction;
struct sigaction previousContinueAction;
// Set when the terminal changed size, or when the program went on after a stop (Ctrl-Z)
// during which the shell wrote on the terminal: the device takes the size anew and draws
// everything before it next draws.
volatile sig_atomic_t terminalResized = 0;
// Set when the program went on after a stop: the shell may have put its own modes back.
volatile sig_atomic_t terminalContinued = 0;

extern "C" void noteTerminalResized(int) { terminalResized = 1; }
extern "C" void noteTerminalContinued(int) {
  terminalResized = 1;
  terminalContinued = 1;
}

extern "C" void restoreTerminalAndRaise(int signalNumber) {
  if (signalRestore.length > 0) {
    ssize_t ignored =
        ::write(signalRestore.outputFd, signalRestore.text.data(), signalRestore.length);
    (void)ignored;
  }
  if (signalRestore.inKeyMode) ::tcsetattr(signalRestore.inputFd, TCSANOW, &signalRestore.original);
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);  // delivered when the handler returns: the default end, by this signal
}

// Keeps the ending signals away while the terminal and the handler's copy change together.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : kEndingSignals) sigaddset(&held, s);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

void installHandlers() {
  struct sigaction action {};
  action.sa_handler = restoreTerminalAndRaise;
  sigemptyset(&action.sa_mask);
  for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
    // A signal the caller chose to ignore (nohup, background jobs) stays ignored.
    if (previousActions[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
  }
  struct sigaction resize {};
  resize.sa_handler = noteTerminalResized;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = SA_RESTART;  // reads and writes go on; only the wait for a key wakes
  terminalResized = 0;
  sigaction(SIGWINCH, &resize, &previousResizeAction);
  struct sigaction resume = resize;
  resume.sa_handler = noteTerminalContinued;
  terminalContinued = 0;
  sigaction(SIGCONT, &resume, &previousContinueAction);
}

void removeHandlers() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
    sigaction(kEndingSignals[i], &previousActions[i], nullptr);
  sigaction(SIGWINCH, &previousResizeAction, nullptr);
  sigaction(SIGCONT, &previousContinueAction, nullptr);
}

// Keeps SIGWINCH and SIGCONT away until the wait for input, which lets them in atomically.
class ResizeHeld {
 public:
  ResizeHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGWINCH);
    sigaddset(&held, SIGCONT);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~ResizeHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  ResizeHeld(const ResizeHeld&) = delete;
  ResizeHeld& operator=(const ResizeHeld&) = delete;
  const sigset_t& before() const { return before_; }

 private:
  sigset_t before_;
};

void setSignalText(const std::string& text) {
  signalRestore.length = std::min(text.size(), signalRestore.text.size());
  std::memcpy(signalRestore.text.data(), text.data(), signalRestore.length);
}
}  // namespace

TerminalConsoleDevice::TerminalConsoleDevice(int outputFd, int inputFd, bool handleSignals)
    : outputFd_(outputFd),
      inputFd_(inputFd),
      inputIsTerminal_(::isatty(inputFd) == 1),
      handleSignals_(handleSignals),
      renderer_(startupAttribute()),
      keys_(inputFd, inputIsTerminal_ ? KeyReader::Mode::terminalKeys : KeyReader::Mode::bytes) {
  if (inputIsTerminal_) ::tcgetattr(inputFd_, &original_);
  takeTerminalSize();
  if (!handleSignals_) return;
  SignalsHeld held;
  signalRestore = {};
  signalRestore.outputFd = outputFd_;
  signalRestore.inputFd = inputFd_;
  signalRestore.original = original_;
  installHandlers();
}

TerminalConsoleDevice::~TerminalConsoleDevice() { restore(); }

void TerminalConsoleDevice::present(const VirtualScreen& screen) {
  lastScreen_ = screen;
  drawLastScreen();
}

void TerminalConsoleDevice::drawLastScreen() {
  if (terminalResized && handleSignals_) takeTerminalSize();
  renderer_.render(lastScreen_, pending_);
  flush();
}

// The size the terminal reports; where it reports none the screen's own size is assumed.
void TerminalConsoleDevice::takeTerminalSize() {
  terminalResized = 0;
  winsize size{};
  if (::ioctl(outputFd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    size.ws_col = kScreenColumns;
    size.ws_row = kScreenRows;
  }
  renderer_.resize(size.ws_col, size.ws_row);
}

void TerminalConsoleDevice::delay(int milliseconds) {
  flush();
  sleepMilliseconds(milliseconds);
}

void TerminalConsoleDevice::sound(int) {
  pending_ += '\a';
  flush();
}

std::optional<int> TerminalConsoleDevice::readKey() {
  flush();
  takeBackKeyModeAfterStop();
  enterKeyMode();
  awaitInputRepaintingOnResize();
  return keys_.readKey();
}

// A sysop may resize the terminal while the program waits for a key: the screen is drawn
// anew at once rather than with the next key.
void TerminalConsoleDevice::awaitInputRepaintingOnResize() {
  if (!handleSignals_ || !inputIsTerminal_ || restored_ || keys_.hasBufferedInput()) return;
  ResizeHeld held;
  pollfd ready{inputFd_, POLLIN, 0};
  for (;;) {
    takeBackKeyModeAfterStop();
    if (terminalResized) drawLastScreen();
    if (::ppoll(&ready, 1, nullptr, &held.before()) >= 0 || errno != EINTR) return;
  }
}

void TerminalConsoleDevice::restore() {
  if (restored_) return;
  restored_ = true;
  SignalsHeld held;
  pending_ += renderer_.exitSequence();
  flush();
  if (inKeyMode_) ::tcsetattr(inputFd_, TCSANOW, &original_);
  inKeyMode_ = false;
  if (handleSignals_) {
    signalRestore.inKeyMode = 0;
    signalRestore.length = 0;
    removeHandlers();
  }
}

void TerminalConsoleDevice::flush() {
  if (pending_.empty()) return;
  SignalsHeld held;
  writeAll(outputFd_, pending_);
  pending_.clear();
  if (handleSignals_) setSignalText(renderer_.signalExitSequence());
}

// After a stop the shell may have put canonical mode and echo back: key mode is set anew.
void TerminalConsoleDevice::takeBackKeyModeAfterStop() {
  if (!terminalContinued || !handleSignals_) return;
  terminalContinued = 0;
  if (!inKeyMode_) return;
  inKeyMode_ = false;
  enterKeyMode();
}

// Keys one at a time as they are pressed, without echo; Ctrl-C still interrupts, and
// Enter arrives as CR as on the PC.
void TerminalConsoleDevice::enterKeyMode() {
  if (inKeyMode_ || !inputIsTerminal_ || restored_) return;
  termios keyMode = original_;
  keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keyMode.c_lflag |= ISIG;
  keyMode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  keyMode.c_cc[VMIN] = 1;
  keyMode.c_cc[VTIME] = 0;
  SignalsHeld held;
  if (::tcsetattr(inputFd_, TCSANOW, &keyMode) != 0) return;
  inKeyMode_ = true;
  if (handleSignals_) signalRestore.inKeyMode = 1;
}

}  // namespace talvo
