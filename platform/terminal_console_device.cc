/*
 * Shows the virtual screen on a terminal, reads keys from it, and gives the terminal back at a
 * normal end or an ending signal. Output gathers in pending_ and leaves through flush, which also
 * runs before a delay or a key read. The first readKey switches to key mode, and restore undoes
 * everything once. The signal handler works from a file-wide copy of the restore data, changed
 * only while the signals are held. There is one such copy, so one device at a time may handle
 * signals.
 */
#include "platform/terminal_console_device.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/console_io.h"

namespace talvo {

namespace {
constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

// What a signal handler needs, prepared beforehand: it may only make system calls.
struct SignalRestore {
  int outputFd = -1;
  int inputFd = -1;
  // A fixed buffer, since a handler must not allocate memory.
  std::array<char, 64> text{};
  std::size_t length = 0;
  termios original{};
  // A type that a handler may read while the main code changes it.
  volatile sig_atomic_t inKeyMode = 0;
};
SignalRestore signalRestore;
std::array<struct sigaction, kEndingSignals.size()> previousActions;

extern "C" void restoreTerminalAndRaise(int signalNumber) {
  if (signalRestore.length > 0) {
    ssize_t ignored = ::write(signalRestore.outputFd, signalRestore.text.data(), signalRestore.length);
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
  // Puts back the mask found at construction, so a nested hold, such as flush inside restore,
  // leaves the signals blocked until the outer one ends.
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

void installHandlers() {
  struct sigaction action{};
  action.sa_handler = restoreTerminalAndRaise;
  sigemptyset(&action.sa_mask);
  // The other ending signals wait while the handler runs, so a second one cannot cut into the
  // restoring.
  for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
    // A signal the caller chose to ignore (nohup, background jobs) stays ignored.
    if (previousActions[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
  }
}

void removeHandlers() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) sigaction(kEndingSignals[i], &previousActions[i], nullptr);
}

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
  // Read before any change, as both key mode and the final restore start from it.
  if (inputIsTerminal_) ::tcgetattr(inputFd_, &original_);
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
  renderer_.render(screen, pending_);
  flush();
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
  enterKeyMode();
  return keys_.readKey();
}

void TerminalConsoleDevice::restore() {
  if (restored_) return;
  // Set first, so a later readKey cannot enter key mode again.
  restored_ = true;
  SignalsHeld held;
  pending_ += renderer_.exitSequence();
  flush();
  if (inKeyMode_) ::tcsetattr(inputFd_, TCSANOW, &original_);
  inKeyMode_ = false;
  if (handleSignals_) {
    // Must follow flush, which may have stored a new signal text.
    signalRestore.inKeyMode = 0;
    signalRestore.length = 0;
    // A signal that arrived during the hold is delivered when it ends, and then meets the caller's
    // own action.
    removeHandlers();
  }
}

void TerminalConsoleDevice::flush() {
  if (pending_.empty()) return;
  SignalsHeld held;
  writeAll(outputFd_, pending_);
  pending_.clear();
  // Taken after the write and under the same hold, so the handler's text matches what the terminal
  // has received.
  if (handleSignals_) setSignalText(renderer_.signalExitSequence());
}

// Keys one at a time as they are pressed, without echo; Ctrl-C still interrupts, and
// Enter arrives as CR as on the PC.
void TerminalConsoleDevice::enterKeyMode() {
  if (inKeyMode_ || !inputIsTerminal_ || restored_) return;
  termios keyMode = original_;
  keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keyMode.c_lflag |= ISIG;
  keyMode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  // A read waits without limit for at least one byte.
  keyMode.c_cc[VMIN] = 1;
  keyMode.c_cc[VTIME] = 0;
  SignalsHeld held;
  // On failure inKeyMode_ stays false, so the next readKey tries again and restore leaves the
  // settings alone.
  if (::tcsetattr(inputFd_, TCSANOW, &keyMode) != 0) return;
  inKeyMode_ = true;
  if (handleSignals_) signalRestore.inKeyMode = 1;
}

}  // namespace talvo
