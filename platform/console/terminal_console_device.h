#pragma once
// The console in a real terminal: the virtual screen rendered with ECMA-48 sequences in
// UTF-8, keys read without echo in non-canonical mode (signals stay on). The terminal is
// given back as it was found at the end of the run and when SIGINT, SIGQUIT, SIGTERM or
// SIGHUP ends it; what the screen showed last stays visible. When the terminal changes size
// (SIGWINCH) the screen is drawn anew at the new size, at once while a key is awaited, else with
// the next output; a terminal smaller than the screen shows the screen's top left part. After a
// stop (Ctrl-Z) and continue, the screen is drawn anew and keys are read without echo again.

#include <string>

#include "platform/console/console_device.h"
#include "platform/console/key_input.h"
#include "platform/console/terminal_owner.h"
#include "platform/console/terminal_renderer.h"

namespace talvo {

class TerminalConsoleDevice : public ConsoleDevice {
 public:
  // Draws the text layer of terminal's owner until restore.
  explicit TerminalConsoleDevice(TerminalOwner& terminal);
  ~TerminalConsoleDevice() override;
  TerminalConsoleDevice(const TerminalConsoleDevice&) = delete;
  TerminalConsoleDevice& operator=(const TerminalConsoleDevice&) = delete;

  // The terminal's own colours stand for the PC's light grey on black.
  Attribute startupAttribute() override { return {}; }
  void textWritten(std::string_view) override {}
  void lineEnded() override {}
  void present(const VirtualScreen& screen) override;
  // Rung with the next output, which the next delay, key read or exit sends.
  void bell() override { pending_ += '\a'; }
  void delay(int milliseconds) override;
  // The terminal has no tones: a tone is a bell, rung at once.
  void sound(int) override;
  void noSound() override {}
  std::optional<int> readKey() override;
  void consumeLineFeedAfterReturn() override { keys_.consumeLineFeedAfterReturn(); }
  void keysTypedAhead(std::string_view keys) override { keys_.addBytesReadElsewhere(keys); }
  void restore() override;

 private:
  void flush();
  void drawLastScreen();
  void takeTerminalSize();
  void awaitInputRepaintingOnResize();

  TerminalOwner& terminal_;
  bool restored_ = false;
  int seenPictureLosses_ = 0;
  TerminalRenderer renderer_;
  VirtualScreen lastScreen_;  // what the last present showed, for a repaint while waiting
  KeyReader keys_;
  std::string pending_;
};

}  // namespace talvo
