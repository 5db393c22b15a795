/*
 * Gathers text and numbers in one buffer and passes it to a sink in large pieces. A write asks
 * room for space, fills it and tells used where it ended.
 */
#include "users/output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/write_all.h"

namespace talvo {

Output& Output::operator<<(std::string_view text) {
  char* at = room(text.size());
  std::copy(text.begin(), text.end(), at);
  used(at + text.size());
  return *this;
}

Output& Output::operator<<(std::int64_t number) {
  InPlace text(*this, InPlace::kMostDigits);
  text << number;
  text.done();
  return *this;
}

Output& Output::operator<<(std::uint64_t number) {
  InPlace text(*this, InPlace::kMostDigits);
  text << number;
  text.done();
  return *this;
}

char* Output::room(std::size_t bytes) {
  // Flushing comes before growing: the new buffer replaces the old one without copying, so nothing
  // may be waiting in it.
  if (bytes > room_ - size_) flush();
  if (bytes > room_) {
    buffer_ = std::make_unique_for_overwrite<char[]>(bytes);
    room_ = bytes;
  }
  return buffer_.get() + size_;
}

void Output::used(char* end) {
  size_ = std::size_t(end - buffer_.get());
  if (size_ >= kFlushAt) flush();
}

void Output::flush() {
  if (size_ == 0) return;
  int error = sink_.write(std::string_view(buffer_.get(), size_));
  // Emptied before the throw, so a later flush doesn't send the failed bytes again.
  size_ = 0;
  if (error != 0) throw OutputFailed(error);
}

int DescriptorSink::write(std::string_view bytes) {
  std::size_t written = 0;
  if (int error = writeAll(descriptor_, bytes.data(), bytes.size(), written); error != 0)
    return error;
  // A short write without an error still counts as a failure.
  return written < bytes.size() ? EIO : 0;
}

}  // namespace talvo
