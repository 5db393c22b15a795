#pragma once
// The sysop's typed answers to the menu's questions: whole numbers (keys 2 and 3) and
// access levels (keys 6 to 9).

#include <cstdint>
#include <string_view>

#include "setup/install_run.h"

namespace talvo {

struct NumberAnswer {
  std::int32_t value = 0;
  bool valid = false;
};

// Converts the whole answer: leading spaces, an optional sign, then decimal digits (magnitude
// below 2,147,483,648) or '$' and hexadecimal digits (within 32 bits); nothing after them.
NumberAnswer parseNumberAnswer(std::string_view answer);

// The level an answer gives: its first byte, or carriage return (0x0D) for an empty one.
std::uint8_t levelFromAnswer(std::string_view answer);

// Read a line with echo in the current window and convert it as above. The end of input
// ends the program as an abort with exit code 1.
NumberAnswer readNumberAnswer(InstallRun& run);
std::uint8_t readLevelAnswer(InstallRun& run);

}  // namespace talvo
