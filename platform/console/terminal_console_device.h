#pragma once
// The console in a real terminal: the virtual screen rendered with ECMA-48 sequences in
// UTF-8, keys read without echo in non-canonical mode (signals stay on). The screen follows
// the work: what changed is sent at every wait and key read, and while the program works,
// at most every 50 ms. The terminal is given back as it was found at the end of the run,
// when SIGINT, SIGQUIT, SIGTERM or SIGHUP ends it and when Ctrl-Z stops it; what the screen
// showed last stays visible above the shell's prompt. When the terminal changes size
// (SIGWINCH) or the program goes on after a stop, the screen is drawn anew in full, at once
// while the program waits, else with the next output; a terminal smaller than the screen
// shows the screen's top left part.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/console/console_device.h"
#include "platform/console/key_input.h"
#include "platform/console/terminal_renderer.h"
#include "platform/terminal/terminal_owner.h"

namespace talvo {

class TerminalConsoleDevice : public ConsoleDevice {
 public:
  // A clock in milliseconds, for the pace of sending while the program works.
  using Clock = std::function<std::int64_t()>;
  // The longest the terminal's picture lags behind the screen while the program works.
  static constexpr std::int64_t kSendInterval = 50;

  // Draws the text layer of terminal's owner until restore, in style; clock defaults to
  // the system's steady clock.
  explicit TerminalConsoleDevice(TerminalOwner& terminal,
                                 TerminalStyle style = TerminalStyle::kColour, Clock clock = {});
  ~TerminalConsoleDevice() override;
  TerminalConsoleDevice(const TerminalConsoleDevice&) = delete;
  TerminalConsoleDevice& operator=(const TerminalConsoleDevice&) = delete;

  // The PC's light grey on black, as every cell is sent in the PC's own colours.
  Attribute startupAttribute() override { return {}; }
  void textWritten(std::string_view) override {}
  void lineEnded() override {}
  void present(const VirtualScreen& screen) override;
  // Sends the screen when kSendInterval has passed since it was last sent.
  void written(const VirtualScreen& screen) override;
  // Rung with the next output, which the next delay, key read or exit sends.
  void bell() override { pending_ += '\a'; }
  // Waits, drawing the screen anew at once when its picture is lost meanwhile.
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
  void refreshIfLost();
  void takeTerminalSize();
  void awaitInputRepaintingOnResize();

  TerminalOwner& terminal_;
  Clock clock_;
  bool restored_ = false;
  int seenPictureLosses_ = 0;
  std::int64_t lastSent_ = 0;
  std::uint64_t sentChanges_ = 0;  // the screen's count of cell writes when last sent
  TerminalRenderer renderer_;
  VirtualScreen lastScreen_;  // what the last present showed, for a repaint while waiting
  KeyReader keys_;
  std::string pending_;
};

}  // namespace talvo
