#include "users/shown_text.h"

#include <array>

#include "platform/console/cp437.h"

namespace talvo {

namespace {

struct Glyph {
  char bytes[4];
  std::uint8_t size;
};

// The UTF-8 of every code page 437 byte, worked out once.
const std::array<Glyph, 256>& glyphs() {
  static const std::array<Glyph, 256> table = [] {
    std::array<Glyph, 256> t{};
    for (int byte = 0; byte < 256; ++byte) {
      std::string utf8;
      appendCp437Glyph(utf8, std::uint8_t(byte));
      t[byte].size = std::uint8_t(utf8.size());
      utf8.copy(t[byte].bytes, utf8.size());
    }
    return t;
  }();
  return table;
}

bool plainAscii(char c) { return c >= 0x20 && c < 0x7F; }

// Hands the UTF-8 of bytes to append piece by piece: runs of printable ASCII, which read
// the same in UTF-8, whole; every other byte as its glyph.
template <typename Append>
void forEachPiece(std::string_view bytes, Append append) {
  const auto& table = glyphs();
  while (!bytes.empty()) {
    std::size_t run = 0;
    while (run < bytes.size() && plainAscii(bytes[run])) ++run;
    if (run > 0) append(bytes.substr(0, run));
    bytes.remove_prefix(run);
    if (bytes.empty()) break;
    const Glyph& glyph = table[std::uint8_t(bytes[0])];
    append(std::string_view(glyph.bytes, glyph.size));
    bytes.remove_prefix(1);
  }
}

std::string utf8Of(std::string_view bytes) {
  std::string shown;
  forEachPiece(bytes, [&shown](std::string_view piece) { shown.append(piece); });
  return shown;
}

}  // namespace

void putCp437(Output& out, std::string_view bytes) {
  forEachPiece(bytes, [&out](std::string_view piece) { out << piece; });
}

std::string_view nameBytes(const UserRecord& record) {
  std::string_view name = textOf(record.userName);
  return name.substr(0, name.find('\0'));
}

std::string_view unpadded(std::string_view field) {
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

}  // namespace talvo
