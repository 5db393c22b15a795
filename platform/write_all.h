#pragma once
// The one loop that writes a whole buffer to a descriptor, for files and terminals alike.

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace talvo {

// Writes size bytes from data to fd, going on after interruptions and partial writes.
// Returns 0 or the errno of the failed write; written says how far it got, which is short
// of size without an error only when the system accepted nothing more (a full disk can).
inline int writeAll(int fd, const void* data, std::size_t size, std::size_t& written) {
  const char* bytes = static_cast<const char*>(data);
  written = 0;
  while (written < size) {
    ssize_t count = ::write(fd, bytes + written, size - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) break;
    written += std::size_t(count);
  }
  return 0;
}

}  // namespace talvo
