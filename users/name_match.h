#pragma once
// Callers looked up by name as GT compares names: letters without regard to case (ASCII
// letters, as DOS folds them), every other character as it stands. Names are compared as
// they are shown (code page 437 as UTF-8), so a name typed in a terminal finds its caller.

#include <string>
#include <string_view>

namespace talvo {

// The whole name: "john smith" is the caller "JOHN SMITH", not "JOHN SMITHERS".
bool sameName(std::string_view shownName, std::string_view wanted);

// A pattern found anywhere in the name: "smith" finds "JOHN SMITH" and "SMITHERS"; '*'
// stands for any characters (none too), '?' for one: "j* smith" finds "JOHN SMITH" and
// "JANE SMITH".
class NamePattern {
 public:
  explicit NamePattern(std::string pattern);
  bool matches(std::string_view shownName) const;

 private:
  std::string pattern_;  // with '*' at both ends
};

}  // namespace talvo
