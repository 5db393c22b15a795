#pragma once
// The results of the ratio rules for the record last decided. The three flags are cleared
// by the caller before each decision; ratioValue and ratioText are never cleared.

#include <cstdint>
#include <string>

namespace talvo {

struct RatioResults {
  bool isExempt = false;
  bool isOffender = false;
  bool isReinstated = false;
  std::int32_t ratioValue = 0;  // downloads per upload, truncated toward zero
  std::string ratioText;        // ratioValue in decimal, set with each quotient

  void clearFlags() { isExempt = isOffender = isReinstated = false; }
};

}  // namespace talvo
