#pragma once
// The console when standard output is not a terminal (scheduled jobs, pipes, logs): the
// text of every write in order as UTF-8, "\n" for each line end, nothing for what only
// moves or colours the screen. Keys come from standard input, one byte each, or decoded
// as from a terminal (escape sequences as one key) when standard input is one.

#include <string>
#include <string_view>

#include "platform/console/console_device.h"
#include "platform/console/key_input.h"

namespace talvo {

// Appends written CP437 bytes as the transcript shows them: 0x0A a "\n"; 0x07, 0x08 and
// 0x0D nothing (they only sound or move); every other byte its glyph, 0x00 a space.
void appendTranscriptText(std::string& transcript, std::string_view cp437Bytes);
// The transcript of a line end.
inline constexpr std::string_view kTranscriptLineEnd = "\n";

class TranscriptConsoleDevice : public ConsoleDevice {
 public:
  TranscriptConsoleDevice(int outputFd, int inputFd);
  ~TranscriptConsoleDevice() override;

  Attribute startupAttribute() override { return {}; }
  void textWritten(std::string_view cp437Bytes) override;
  void lineEnded() override;
  void present(const VirtualScreen& screen) override;
  void bell() override {}
  void delay(int milliseconds) override;
  void sound(int) override {}
  void noSound() override {}
  std::optional<int> readKey() override;
  void consumeLineFeedAfterReturn() override { keys_.consumeLineFeedAfterReturn(); }
  void restore() override { flush(); }

 private:
  void flush();
  void flushWhenLarge();

  int outputFd_;
  KeyReader keys_;
  std::string pending_;
};

}  // namespace talvo
