#pragma once
// ASCII case folding, as DOS folds names and as terminal names are compared: only A-Z and
// a-z; every other byte, code page 437 letters included, stays as it is.

#include <string>
#include <string_view>

namespace talvo {

inline char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

inline std::string asciiLowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = asciiLower(c);
  return lowered;
}

inline std::string asciiUppered(std::string_view text) {
  std::string uppered(text);
  for (char& c : uppered)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return uppered;
}

inline bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

}  // namespace talvo
