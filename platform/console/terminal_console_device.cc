#include "platform/console/terminal_console_device.h"

#include <chrono>

namespace talvo {

namespace {
std::int64_t steadyMilliseconds() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}
}  // namespace

TerminalConsoleDevice::TerminalConsoleDevice(TerminalOwner& terminal, TerminalStyle style,
                                             Clock clock)
    : terminal_(terminal),
      clock_(clock ? std::move(clock) : Clock(steadyMilliseconds)),
      renderer_(style),
      keys_(terminal.inputFd(),
            terminal.inputIsTerminal() ? KeyReader::Mode::kTerminalKeys : KeyReader::Mode::kBytes) {
  terminal_.acquire();
  takeTerminalSize();
  lastSent_ = clock_();
  terminal_.setRefresh(TerminalOwner::Layer::kText, [this] { refreshIfLost(); });
}

TerminalConsoleDevice::~TerminalConsoleDevice() { restore(); }

void TerminalConsoleDevice::present(const VirtualScreen& screen) {
  lastScreen_ = screen;
  drawLastScreen();
}

void TerminalConsoleDevice::written(const VirtualScreen& screen) {
  if (restored_) return;
  // No cell written since the screen was last sent: nothing to send, and no need to read
  // the clock (a sweep writes the same line in the same place a million times).
  if (screen.changes() == sentChanges_) return;
  std::int64_t now = clock_();
  if (now - lastSent_ < kSendInterval) return;
  present(screen);
}

void TerminalConsoleDevice::refreshIfLost() {
  if (seenPictureLosses_ != terminal_.pictureLosses()) drawLastScreen();
}

void TerminalConsoleDevice::drawLastScreen() {
  lastSent_ = clock_();
  sentChanges_ = lastScreen_.changes();
  if (!terminal_.inForeground()) return;
  if (seenPictureLosses_ != terminal_.pictureLosses()) takeTerminalSize();
  renderer_.render(lastScreen_, pending_);
  flush();
}

// The size the terminal reports; where it reports none the screen's own size is assumed.
void TerminalConsoleDevice::takeTerminalSize() {
  seenPictureLosses_ = terminal_.pictureLosses();
  TerminalSize size = terminal_.size();
  renderer_.resize(size.columns, size.rows);
}

// A resize or a continue during the wait draws the uppermost picture (the screen, or the
// title over it) anew at once.
void TerminalConsoleDevice::delay(int milliseconds) {
  flush();
  terminal_.sleepRefreshing(milliseconds);
}

void TerminalConsoleDevice::sound(int) {
  pending_ += '\a';
  flush();
}

std::optional<int> TerminalConsoleDevice::readKey() {
  flush();
  terminal_.takeBackKeyModeAfterStop();
  if (!restored_) terminal_.enterKeyMode();
  awaitInputRepaintingOnResize();
  return keys_.readKey();
}

// A sysop may resize the terminal while the program waits for a key: the screen is drawn
// anew at once rather than with the next key.
void TerminalConsoleDevice::awaitInputRepaintingOnResize() {
  if (restored_ || keys_.hasBufferedInput()) return;
  terminal_.awaitInput();
}

void TerminalConsoleDevice::restore() {
  if (restored_) return;
  restored_ = true;
  // A background job's terminal is the shell's: the stop that sent it there gave it back.
  std::string last = terminal_.inForeground() ? pending_ + renderer_.finalSequence() : "";
  terminal_.send(TerminalOwner::Layer::kText, last, {});
  pending_.clear();
  terminal_.leaveKeyMode();
  terminal_.setRefresh(TerminalOwner::Layer::kText, {});
  terminal_.release();
}

void TerminalConsoleDevice::flush() {
  if (pending_.empty()) return;
  terminal_.send(TerminalOwner::Layer::kText, pending_, renderer_.exitSequence());
  pending_.clear();
}

}  // namespace talvo
