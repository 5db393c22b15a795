#pragma once
// The texts of a user record as a sysop reads them today: code page 437 shown as UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

#include "enforcer/user_record.h"

namespace talvo {

// The name: the field up to its first NUL byte (GT pads names with NUL bytes).
std::string shownName(const UserRecord& record);

// A character field with the padding GT leaves behind it (spaces, NUL bytes) taken off.
std::string shownField(std::string_view field);

// An access level: its glyph, or "" for the byte 0 (no level set).
std::string shownLevel(std::uint8_t level);

}  // namespace talvo
