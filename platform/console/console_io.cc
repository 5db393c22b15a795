/*
 * Wraps POSIX write and nanosleep in loops that finish the job despite partial writes and signals.
 */
#include "platform/console/console_io.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace talvo {

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    // A write may take only part of the text; the rest goes round again.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void sleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  // 1500 ms becomes 1 s and 500000000 ns.
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (::nanosleep(&left, &left) < 0 && errno == EINTR) {
  }
}

}  // namespace talvo
