#pragma once
// How talvo-users words a failure: the reason for an errno of the file layer.

#include <string>

namespace talvo {

inline constexpr const char* kUsersProgramName = "talvo-users";

// strerror's text, and "not a regular file (a FIFO or a device)" for the file layer's
// refusal of anything but a regular file.
std::string reasonOf(int error);

}  // namespace talvo
