#pragma once
// Why a file of GT's directory could not be opened, in a sysop's words, for the lines on
// standard error: the file layer's errno alone cannot tell a read-only file (the DOS
// attribute, which holds for root too) from a permission the account lacks.

#include <string>

#include "platform/files/dos_files.h"

namespace talvo {

// "it is missing", "it is read-only (chmod u+w NAME lets its owner write it)",
// "permission denied", "it is not a regular file (a FIFO or a device)", "it is a directory",
// "it is a symbolic link", "it has a second name outside the directory", or strerror's
// text. forWriting: the open wanted to write, so a file without its owner-write bit is
// read-only.
std::string openFailureReason(DosFiles& files, const std::string& name, int error, bool forWriting);

}  // namespace talvo
