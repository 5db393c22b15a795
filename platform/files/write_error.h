#pragma once
// How a failed write shows in the standard I/O error: a full disk or a file grown past what
// the file system allows is a write that could not write everything (101); any other
// failure keeps its own error number.

#include <cerrno>

#include "platform/process/program_end.h"

namespace talvo {

inline int writeErrorNumber(int error) {
  if (error == ENOSPC || error == EFBIG || error == EDQUOT) return kShortWriteError;
  return error;
}

}  // namespace talvo
