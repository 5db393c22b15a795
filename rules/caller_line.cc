/*
 * Turns the drop file's path and first line into values the rules can compare: the line is split
 * into words, of which the first is the level and the next two make the name.
 */
#include "rules/caller_line.h"

#include <algorithm>

namespace talvo {

std::string dropFilePath(const std::optional<std::string>& gtPath) {
  std::string path = gtPath.value_or("") + "\\GTUSER.BBS";
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

CallerWords splitCallerWords(std::string_view callerLine) {
  CallerWords words;
  std::size_t index = 0;  // word 1
  for (char c : callerLine) {
    if (c == ' ') {
      ++index;
    } else if (index < kCallerWordCount) {
      // The index may run past the last word, since spaces go on counting; the test above keeps
      // this access inside the array.
      words[index] += c;
    }
  }
  return words;
}

CallerName callerNameFrom(const CallerWords& words) {
  std::string joined = words[1] + " " + words[2];
  CallerName name{};  // NUL bytes
  std::copy_n(joined.begin(), std::min(joined.size(), name.size()), name.begin());
  return name;
}

bool callerLevelAboveOffender(std::string_view callerLevel, std::uint8_t offenderLevel) {
  if (callerLevel.empty()) return false;  // the empty text is smaller than any other
  const auto first = static_cast<unsigned char>(callerLevel.front());
  if (first != offenderLevel) return first > offenderLevel;
  return callerLevel.size() > 1;  // the one-letter offender level is its beginning
}

}  // namespace talvo
