#pragma once
// Code page 437, the character set of every text this system shows or writes, mapped to
// Unicode for today's terminals and logs.

#include <cstdint>
#include <string>
#include <string_view>

namespace talvo {

// The Unicode code point of a CP437 byte as the PC shows it: 0x00 a space, 0x01-0x1F and
// 0x7F their glyphs (U+263A ... U+25BC, U+2302), 0x80-0xFF the accented letters, box
// drawing and symbols.
char32_t cp437ToUnicode(std::uint8_t byte);

// Appends the UTF-8 encoding of a code point.
void appendUtf8(std::string& out, char32_t codePoint);

// Appends the glyph of a CP437 byte as UTF-8.
void appendCp437Glyph(std::string& out, std::uint8_t byte);
// Appends the glyphs of CP437 text as UTF-8, a run of plain ASCII at a time.
void appendCp437Text(std::string& out, std::string_view cp437);

}  // namespace talvo
