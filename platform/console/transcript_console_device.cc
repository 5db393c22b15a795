#include "platform/console/transcript_console_device.h"

#include <unistd.h>

#include "platform/console/console_io.h"
#include "platform/console/cp437.h"

namespace talvo {

namespace {
constexpr std::size_t kFlushSize = 64 * 1024;  // keeps a long run's memory flat

bool isPlainAscii(char c) { return c >= 0x20 && c < 0x7F; }
}  // namespace

// Runs of plain ASCII, nearly all of every line, go through as they stand.
void appendTranscriptText(std::string& transcript, std::string_view cp437Bytes) {
  std::size_t i = 0;
  while (i < cp437Bytes.size()) {
    std::size_t plain = i;
    while (plain < cp437Bytes.size() && isPlainAscii(cp437Bytes[plain])) ++plain;
    transcript.append(cp437Bytes.data() + i, plain - i);
    if (plain == cp437Bytes.size()) return;
    const auto byte = static_cast<std::uint8_t>(cp437Bytes[plain]);
    if (byte == 0x0A) {
      transcript += kTranscriptLineEnd;
    } else if (byte != 0x07 && byte != 0x08 && byte != 0x0D) {
      appendCp437Glyph(transcript, byte);
    }
    i = plain + 1;
  }
}

// Output to a log does not change where keys come from: a sysop at a terminal still sends
// special keys as escape sequences, each one key press.
TranscriptConsoleDevice::TranscriptConsoleDevice(int outputFd, int inputFd)
    : outputFd_(outputFd),
      keys_(inputFd,
            ::isatty(inputFd) == 1 ? KeyReader::Mode::terminalKeys : KeyReader::Mode::bytes) {}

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
  writeAll(outputFd_, pending_);
  pending_.clear();
}

void TranscriptConsoleDevice::flushWhenLarge() {
  if (pending_.size() >= kFlushSize) flush();
}

}  // namespace talvo
