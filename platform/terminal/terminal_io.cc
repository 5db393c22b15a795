/*
 * Blocking writes and sleeps that report no failure to the caller.
 */
#include "platform/terminal/terminal_io.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/write_all.h"

namespace talvo {

void writeOrGiveUp(int fd, std::string_view text) {
  std::size_t written = 0;
  writeAll(fd, text.data(), text.size(), written);
}

void sleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // nanosleep stores the unslept time in left, so an interrupted sleep resumes with the remainder.
  while (::nanosleep(&left, &left) < 0 && errno == EINTR) {
  }
}

}  // namespace talvo
