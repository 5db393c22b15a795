#pragma once
// The few system calls the terminal's owner and the console devices share.

#include <string_view>

namespace talvo {

// Writes all of text to fd, going on after interruptions; gives up silently when the
// output is gone (there is nowhere left to report it).
void writeOrGiveUp(int fd, std::string_view text);

// Sleeps for real, also across signals that interrupt the sleep.
void sleepMilliseconds(int milliseconds);

}  // namespace talvo
