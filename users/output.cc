/*
 * Turns numbers and code page 437 text into buffered bytes, and passes the buffer on to a sink
 * that repeats write until all is gone or an error comes up.
 */
#include "users/output.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "platform/console/cp437.h"

namespace talvo {

Output& Output::operator<<(std::int64_t number) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  return *this << std::string_view(digits, std::size_t(end - digits));
}

Output& Output::operator<<(std::uint64_t number) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  return *this << std::string_view(digits, std::size_t(end - digits));
}

Output& Output::putCp437(std::string_view bytes) {
  appendCp437Text(buffer_, bytes);
  if (buffer_.size() >= kFlushAt) flush();
  return *this;
}

void Output::flush() {
  if (buffer_.empty()) return;
  int error = sink_.write(buffer_);
  // Emptied before the throw, so that a later flush does not send the same bytes again.
  buffer_.clear();
  if (error != 0) throw OutputFailed(error);
}

int DescriptorSink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = ::write(descriptor_, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    // Without this a write that takes nothing would repeat forever.
    if (count == 0) return EIO;
    bytes.remove_prefix(std::size_t(count));
  }
  return 0;
}

}  // namespace talvo
