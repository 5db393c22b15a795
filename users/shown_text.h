#pragma once
// The texts of a user record as a sysop reads them today: code page 437 shown as UTF-8.

#include <array>
#include <cstdint>
#include <cstring>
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

// How a listing writes each byte of code page 437: its glyph in UTF-8 (one to three bytes),
// or, for a byte its format reserves, that byte after an escape. Every byte is one glyph,
// so a text takes as many columns as it has bytes.
class GlyphTable {
 public:
  GlyphTable();  // every byte its glyph
  // The same with reserved written as escape and itself ('"' as "\"" in JSON).
  GlyphTable escaping(char reserved, char escape) const;

  // Writes cp437 at `at` and gives the end. A glyph of more than one byte is copied as
  // kMostBytes, the bytes after it slack that the next overwrites: the room must hold
  // kMostBytes times the text's size.
  char* write(char* at, std::string_view cp437) const {
    for (char c : cp437) {
      const Glyph& glyph = glyphs_[std::uint8_t(c)];
      if (glyph.size == 1) {  // plain ASCII, most of every text, one byte at a time
        *at++ = glyph.bytes[0];
        continue;
      }
      std::memcpy(at, glyph.bytes.data(), kMostBytes);
      at += glyph.size;
    }
    return at;
  }

  static constexpr std::size_t kMostBytes = 4;

 private:
  struct Glyph {
    std::array<char, kMostBytes> bytes{};
    std::size_t size = 0;
  };
  std::array<Glyph, 256> glyphs_;
};

// Each byte its glyph, as the table shows it.
const GlyphTable& shownGlyphs();

}  // namespace talvo
