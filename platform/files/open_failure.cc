/*
 * Turns an error of the file layer into words for a person. The error alone picks them, except for
 * EACCES on a write, where the file's status is looked up by name to tell two causes apart.
 */
#include "platform/files/open_failure.h"

#include <sys/stat.h>

#include <cstring>

namespace talvo {

namespace {

// A failed status call or anything but a regular file counts as not read-only, so the caller then
// falls back to "permission denied".
bool isReadOnly(DosFiles& files, const std::string& name) {
  FileStatus status;
  return files.status(name, status) == 0 && status.regularFile &&
         (status.ownership.permissions & S_IWUSR) == 0;
}

}  // namespace

std::string openFailureReason(DosFiles& files, const std::string& name, int error,
                              bool forWriting) {
  switch (error) {
    case ENOENT:
      return "it is missing";
    case EACCES:
      // Mode 0444 gives the read-only text for a write, but "permission denied" for a read, which
      // the owner-write bit cannot have stopped.
      if (forWriting && isReadOnly(files, name))
        return "it is read-only (chmod u+w " + name + " lets its owner write it)";
      return "permission denied";
    case EISDIR:
      return "it is a directory";
    case kNotRegularFile:
      return "it is not a regular file (a FIFO or a device)";
    case kSymbolicLinkRefused:
      return "it is a symbolic link";
    case kLinkedElsewhere:
      return "it has a second name outside the directory";
    default:
      return std::strerror(error);
  }
}

}  // namespace talvo
