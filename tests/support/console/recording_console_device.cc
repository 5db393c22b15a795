#include "tests/support/console/recording_console_device.h"

#include <numeric>

#include "platform/console/transcript_console_device.h"

namespace talvo::testing {

RecordingConsoleDevice::RecordingConsoleDevice(Attribute startup) : startup_(startup) {}

void RecordingConsoleDevice::queueKeys(const std::string& bytes) { keys_ += bytes; }

int RecordingConsoleDevice::elapsedMilliseconds() const {
  return std::accumulate(delays_.begin(), delays_.end(), 0);
}

// The same formatting as the transcript device, so the two cannot drift apart.
void RecordingConsoleDevice::textWritten(std::string_view bytes) {
  appendTranscriptText(transcript_, bytes);
}

void RecordingConsoleDevice::lineEnded() { transcript_ += kTranscriptLineEnd; }

void RecordingConsoleDevice::present(const VirtualScreen& screen) {
  ++presents_;
  lastPresented_ = screen;
}

std::optional<int> RecordingConsoleDevice::readKey() {
  if (nextKey_ >= keys_.size()) return std::nullopt;
  return static_cast<unsigned char>(keys_[nextKey_++]);
}

// Scripted keys behave like input that is not a terminal: CR LF is one Enter.
void RecordingConsoleDevice::consumeLineFeedAfterReturn() {
  if (nextKey_ < keys_.size() && keys_[nextKey_] == '\n') ++nextKey_;
}

}  // namespace talvo::testing
