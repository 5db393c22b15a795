#include "platform/console/transcript_console_device.h"

#include <unistd.h>

#include "platform/console/console_io.h"
#include "platform/console/cp437.h"

namespace talvo {

namespace {
constexpr std::size_t kFlushSize = 64 * 1024;  // keeps a long run's memory flat

bool isTranscriptControl(char c) { return c == 0x0A || c == 0x07 || c == 0x08 || c == 0x0D; }
}  // namespace

// The text between the bytes that only move or sound goes through in one piece.
void appendTranscriptText(std::string& transcript, std::string_view cp437Bytes) {
  while (!cp437Bytes.empty()) {
    std::size_t piece = 0;
    while (piece < cp437Bytes.size() && !isTranscriptControl(cp437Bytes[piece])) ++piece;
    appendCp437Text(transcript, cp437Bytes.substr(0, piece));
    if (piece == cp437Bytes.size()) return;
    if (cp437Bytes[piece] == 0x0A) transcript += kTranscriptLineEnd;
    cp437Bytes.remove_prefix(piece + 1);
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
