/*
 * Trims the padding from record fields and converts their code page 437 bytes to UTF-8, either as
 * strings or through a table of glyphs prepared once for whole listings.
 */
#include "users/shown_text.h"

#include <algorithm>

#include "platform/terminal/cp437.h"

namespace talvo {

namespace {

std::string utf8Of(std::string_view bytes) {
  std::string shown;
  appendCp437Text(shown, bytes);
  return shown;
}

}  // namespace

std::string_view nameBytes(const UserRecord& record) {
  std::string_view name = textOf(record.userName);
  return name.substr(0, name.find('\0'));
}

std::string_view unpadded(std::string_view field) {
  // The length 2 is needed: without it the literal would end at its NUL and only spaces would be
  // trimmed. "AB \0" gives "AB", and a field of nothing but padding gives "".
  std::size_t end = field.find_last_not_of(std::string_view(" \0", 2));
  return field.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

std::string shownName(const UserRecord& record) { return utf8Of(nameBytes(record)); }

std::string shownField(std::string_view field) { return utf8Of(unpadded(field)); }

std::string shownLevel(std::uint8_t level) {
  if (level == 0) return {};
  char byte = char(level);
  return utf8Of(std::string_view(&byte, 1));
}

GlyphTable::GlyphTable() {
  for (std::size_t byte = 0; byte < glyphs_.size(); ++byte) {
    std::string utf8;
    appendCp437Glyph(utf8, std::uint8_t(byte));
    std::copy(utf8.begin(), utf8.end(), glyphs_[byte].bytes.begin());
    glyphs_[byte].size = utf8.size();
  }
}

GlyphTable GlyphTable::escaping(char reserved, char escape) const {
  GlyphTable escaped = *this;
  // The cast keeps the index within 0 to 255 where char is signed; size 2 makes write() copy both
  // bytes.
  escaped.glyphs_[std::uint8_t(reserved)] = {{escape, reserved}, 2};
  return escaped;
}

const GlyphTable& shownGlyphs() {
  static const GlyphTable table;
  return table;
}

}  // namespace talvo
