/*
 * Ignoring the signal leaves the oversized write to report the error.
 */
#include "platform/process/file_size_limit.h"

#include <csignal>

namespace talvo {

void letWritesBeyondTheSizeLimitFail() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace talvo
