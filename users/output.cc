#include "users/output.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "platform/terminal/cp437.h"
#include "platform/write_all.h"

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
  buffer_.clear();
  if (error != 0) throw OutputFailed(error);
}

int DescriptorSink::write(std::string_view bytes) {
  std::size_t written = 0;
  if (int error = writeAll(descriptor_, bytes.data(), bytes.size(), written); error != 0)
    return error;
  return written < bytes.size() ? EIO : 0;
}

}  // namespace talvo
