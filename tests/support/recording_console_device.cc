/*
 * Keeps what the console writes as one string and feeds it queued keys, one byte per read, with
 * nextKey_ marking how far the reading has come.
 */
#include "tests/support/recording_console_device.h"

#include <numeric>

namespace talvo::testing {

// Placeholder until the console's double lands: the transcript is the raw bytes.
RecordingConsoleDevice::RecordingConsoleDevice(Attribute startup) : startup_(startup) {}
void RecordingConsoleDevice::queueKeys(const std::string& bytes) { keys_ += bytes; }
int RecordingConsoleDevice::elapsedMilliseconds() const {
  return std::accumulate(delays_.begin(), delays_.end(), 0);
}
void RecordingConsoleDevice::textWritten(std::string_view bytes) { transcript_ += bytes; }
void RecordingConsoleDevice::lineEnded() { transcript_ += '\n'; }
void RecordingConsoleDevice::present(const VirtualScreen&) {}
std::optional<int> RecordingConsoleDevice::readKey() {
  if (nextKey_ >= keys_.size()) return std::nullopt;
  // Through unsigned char, so a byte such as 0xE9 comes back as 233 and not as a negative number.
  return static_cast<unsigned char>(keys_[nextKey_++]);
}

}  // namespace talvo::testing
