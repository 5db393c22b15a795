/*
 * Words a file-layer error, catching the layer's own code before strerror sees it.
 */
#include "users/messages.h"

#include <cstring>

#include "platform/files/dos_files.h"

namespace talvo {

std::string reasonOf(int error) {
  if (error == kNotRegularFile) return "not a regular file (a FIFO or a device)";
  return std::strerror(error);
}

}  // namespace talvo
