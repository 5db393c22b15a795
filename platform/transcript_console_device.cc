/*
 * Writes console output as plain running text, and holds the write and sleep helpers that the
 * terminal device uses too. Converted text gathers in pending_ and is sent before a delay or key
 * read, on present, at destruction, or once it reaches 64 KiB.
 */
#include "platform/transcript_console_device.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/cp437.h"

namespace talvo {

namespace {
constexpr std::size_t kFlushSize = 64 * 1024;  // keeps a long run's memory flat
}  // namespace

// Bell, backspace and CR are dropped, so CR LF gives a single line end; other control bytes become
// their CP437 glyphs.
void appendTranscriptText(std::string& transcript, std::string_view cp437Bytes) {
  for (char c : cp437Bytes) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte == 0x0A) {
      transcript += kTranscriptLineEnd;
    } else if (byte != 0x07 && byte != 0x08 && byte != 0x0D) {
      appendCp437Glyph(transcript, byte);
    }
  }
}

// One write may take only part of the text, so the loop goes on with the rest.
void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void sleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  // 1500 ms becomes 1 s and 500000000 ns; nanosleep needs the second part below one billion.
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // An interrupted sleep stores the time left, so signals do not lengthen the delay.
  while (::nanosleep(&left, &left) < 0 && errno == EINTR) {
  }
}

TranscriptConsoleDevice::TranscriptConsoleDevice(int outputFd, int inputFd)
    : outputFd_(outputFd), keys_(inputFd, KeyReader::Mode::bytes) {}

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
