#pragma once
// The texts of a user record as a sysop reads them today: code page 437 shown as UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

#include "rules/user_record.h"

namespace talvo {

// The bytes of the name: the field up to its first NUL byte (GT pads names with NULs).
std::string_view nameBytes(const UserRecord& record);
// A character field without the padding GT leaves behind it (spaces, NUL bytes).
std::string_view unpadded(std::string_view field);

// The name as UTF-8.
std::string shownName(const UserRecord& record);

// A character field without its padding, as UTF-8.
std::string shownField(std::string_view field);

// An access level: its glyph, or "" for the byte 0 (no level set).
std::string shownLevel(std::uint8_t level);

}  // namespace talvo
