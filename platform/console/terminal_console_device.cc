#include "platform/console/terminal_console_device.h"

#include "platform/console/console_io.h"

namespace talvo {

TerminalConsoleDevice::TerminalConsoleDevice(TerminalOwner& terminal)
    : terminal_(terminal),
      renderer_(startupAttribute()),
      keys_(terminal.inputFd(),
            terminal.inputIsTerminal() ? KeyReader::Mode::terminalKeys : KeyReader::Mode::bytes) {
  terminal_.acquire();
  takeTerminalSize();
  terminal_.setRefresh(TerminalOwner::Layer::text, [this] {
    if (seenPictureLosses_ != terminal_.pictureLosses()) drawLastScreen();
  });
}

TerminalConsoleDevice::~TerminalConsoleDevice() { restore(); }

void TerminalConsoleDevice::present(const VirtualScreen& screen) {
  lastScreen_ = screen;
  drawLastScreen();
}

void TerminalConsoleDevice::drawLastScreen() {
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
  terminal_.send(TerminalOwner::Layer::text, pending_ + renderer_.exitSequence(), {});
  pending_.clear();
  terminal_.leaveKeyMode();
  terminal_.setRefresh(TerminalOwner::Layer::text, {});
  terminal_.release();
}

void TerminalConsoleDevice::flush() {
  if (pending_.empty()) return;
  terminal_.send(TerminalOwner::Layer::text, pending_, renderer_.signalExitSequence());
  pending_.clear();
}

}  // namespace talvo
