/*
 * Compares names with only ASCII letters folded: whole in sameName, or by wildcards in
 * NamePattern, which puts a star at both ends so the pattern may match anywhere.
 */
#include "users/name_match.h"

#include <cstdint>

namespace talvo {

namespace {

char folded(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool continuationByte(char c) { return (std::uint8_t(c) & 0xC0) == 0x80; }

// Where the UTF-8 character at `at` ends.
std::size_t afterCharacter(std::string_view text, std::size_t at) {
  ++at;
  while (at < text.size() && continuationByte(text[at])) ++at;
  return at;
}

// Wildcard matching over the whole text, going back to the last '*' on a mismatch: linear
// in practice and never recursive, whatever the pattern.
bool wildcardMatch(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::size_t starAt = std::string_view::npos, resumeAt = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for nothing; both places are kept for a later retry.
      starAt = p++;
      resumeAt = t;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      // Steps over a whole UTF-8 character, so that ? also matches a letter of several bytes.
      t = afterCharacter(text, t);
    } else if (p < pattern.size() && folded(pattern[p]) == folded(text[t])) {
      ++p;
      ++t;
    } else if (starAt != std::string_view::npos) {
      // The last star takes one character more and the pattern restarts behind it: *SM* fails on
      // the J of JSMITH, then matches from the S.
      p = starAt + 1;
      t = resumeAt = afterCharacter(text, resumeAt);
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool sameName(std::string_view shownName, std::string_view wanted) {
  // Folding never changes a length, so different sizes settle it.
  if (shownName.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i)
    if (folded(shownName[i]) != folded(wanted[i])) return false;
  return true;
}

NamePattern::NamePattern(std::string pattern) {
  pattern_.reserve(pattern.size() + 2);
  pattern_.push_back('*');
  pattern_.append(pattern);
  pattern_.push_back('*');
}

bool NamePattern::matches(std::string_view shownName) const {
  return wildcardMatch(pattern_, shownName);
}

}  // namespace talvo
