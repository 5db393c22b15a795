#include "platform/console/transcript_console_device.h"

#include <unistd.h>

#include "platform/terminal/cp437.h"
#include "platform/terminal/terminal_io.h"

namespace talvo {

namespace {
constexpr std::size_t kFlushSize = 64 * 1024;  // keeps a long run's memory flat
}  // namespace

// A line end becomes the log's line end; the bell, backspace and carriage return leave no
// trace; every other byte is its glyph.
void appendTranscriptText(std::string& transcript, std::string_view cp437Bytes) {
  constexpr std::string_view kControls = "\a\b\n\r";
  while (!cp437Bytes.empty()) {
    std::size_t control = cp437Bytes.find_first_of(kControls);
    appendCp437Text(transcript, cp437Bytes.substr(0, control));
    if (control == std::string_view::npos) return;
    if (cp437Bytes[control] == '\n') transcript += kTranscriptLineEnd;
    cp437Bytes.remove_prefix(control + 1);
  }
}

// Output to a log does not change where keys come from: a sysop at a terminal still sends
// special keys as escape sequences, each one key press.
TranscriptConsoleDevice::TranscriptConsoleDevice(int outputFd, int inputFd)
    : outputFd_(outputFd),
      keys_(inputFd,
            ::isatty(inputFd) == 1 ? KeyReader::Mode::kTerminalKeys : KeyReader::Mode::kBytes) {}

TranscriptConsoleDevice::~TranscriptConsoleDevice() { flush(); }

void TranscriptConsoleDevice::textWritten(std::string_view cp437Bytes) {
  appendTranscriptText(pending_, cp437Bytes);
  flushWhenLarge();
}

void TranscriptConsoleDevice::lineEnded() {
  pending_ += kTranscriptLineEnd;
  flushWhenLarge();
}

void TranscriptConsoleDevice::present(const VirtualScreen&) { flush(); }

void TranscriptConsoleDevice::delay(int milliseconds) {
  flush();
  sleepMilliseconds(milliseconds);
}

std::optional<int> TranscriptConsoleDevice::readKey() {
  flush();
  return keys_.readKey();
}

void TranscriptConsoleDevice::flush() {
  writeOrGiveUp(outputFd_, pending_);
  pending_.clear();
}

void TranscriptConsoleDevice::flushWhenLarge() {
  if (pending_.size() >= kFlushSize) flush();
}

}  // namespace talvo
