#pragma once
// The quoting of the two machine formats: CSV fields as RFC 4180 has them, JSON strings.

#include <string_view>

#include "users/output.h"

namespace talvo {

// A CSV field: as it stands, or in double quotes with each quote doubled when it holds a
// comma, a quote, CR or LF.
void putCsvField(Output& out, std::string_view field);
// The same for a text in code page 437, written as UTF-8. Its CR and LF bytes show as
// their glyphs, so only a comma or a quote makes it quoted.
void putCsvCp437(Output& out, std::string_view bytes);
void putCsvCp437(InPlace& text, std::string_view bytes);
// CSV records end in CR LF.
inline constexpr std::string_view kCsvLineEnd = "\r\n";

// A JSON string in double quotes: quote, backslash and control characters escaped, UTF-8 as
// it stands.
void putJsonString(Output& out, std::string_view text);
// A JSON string of a text in code page 437, as UTF-8; its control bytes are glyphs.
void putJsonCp437(Output& out, std::string_view bytes);
void putJsonCp437(InPlace& text, std::string_view bytes);

// The most bytes putCsvCp437 and putJsonCp437 write in place for a text of `bytes` bytes:
// each byte's glyph or escape, and the quotes.
constexpr std::size_t mostQuotedBytes(std::size_t bytes) {
  return bytes * GlyphTable::kMostBytes + 2;
}

}  // namespace talvo
