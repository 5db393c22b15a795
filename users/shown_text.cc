#include "users/shown_text.h"

#include "platform/console/cp437.h"

namespace talvo {

namespace {

std::string utf8Of(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  for (char byte : bytes) appendCp437Glyph(shown, std::uint8_t(byte));
  return shown;
}

}  // namespace

std::string shownName(const UserRecord& record) {
  std::string_view name = textOf(record.userName);
  return utf8Of(name.substr(0, name.find('\0')));
}

std::string shownField(std::string_view field) {
  std::size_t end = field.find_last_not_of(std::string_view(" \0", 2));
  return utf8Of(field.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::string shownLevel(std::uint8_t level) {
  if (level == 0) return {};
  std::string shown;
  appendCp437Glyph(shown, level);
  return shown;
}

}  // namespace talvo
