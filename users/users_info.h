#pragma once
// What talvo-users says about itself: --help and --version.

#include <string>

namespace talvo {

std::string usersUsage();
std::string usersVersionLine();

}  // namespace talvo
