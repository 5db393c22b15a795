#pragma once
// GT's drop file GTUSER.BBS as quick mode reads it: where it lies, and what its first line
// says about the caller on line (the access level, then the two words of the name).

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "rules/user_record.h"

namespace talvo {

inline constexpr std::size_t kCallerLineMax = 255;  // longer lines are cut here
inline constexpr std::size_t kCallerWordCount = 40;
using CallerWords = std::array<std::string, kCallerWordCount>;  // words 1 to 40
using CallerName = FixedText<31>;                               // compared with userName

// The drop file's name for the file layer: gtPath (empty when GTPATH is unset) and
// "\GTUSER.BBS" joined as they stand, every backslash then a "/". A DOS drive such as "D:"
// thus becomes a directory name; a trailing backslash only doubles the separator.
std::string dropFilePath(const std::optional<std::string>& gtPath);

// The words of the line: every space starts the next word, so two spaces leave an empty
// word and a leading space an empty word 1. Characters past word 40 are dropped.
CallerWords splitCallerWords(std::string_view callerLine);

// Word 2, one space, word 3, then NUL bytes; only the first 31 characters are kept.
CallerName callerNameFrom(const CallerWords& words);

// True when the drop file's level is above the offender level as texts are compared (byte
// by byte, unsigned; a beginning is smaller than the whole): such a caller is not checked.
bool callerLevelAboveOffender(std::string_view callerLevel, std::uint8_t offenderLevel);

}  // namespace talvo
