#include "users/formats.h"

#include "users/shown_text.h"

namespace talvo {

void putCsvField(Output& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out << field;
    return;
  }
  out << '"';
  for (char c : field) {
    if (c == '"') out << '"';
    out << c;
  }
  out << '"';
}

void putJsonString(Output& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out << '"';
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out << '\\' << c;
    } else if (byte < 0x20) {
      out << "\\u00" << kHex[byte >> 4] << kHex[byte & 0xF];
    } else {
      out << c;
    }
  }
  out << '"';
}

namespace {

// Where the first of the reserved characters stands in bytes: a comparison per byte, where
// find_first_of looks each byte up in the set with a call (a quarter of a JSON listing).
std::size_t firstReserved(std::string_view bytes, std::string_view reserved) {
  for (std::size_t at = 0; at < bytes.size(); ++at)
    for (char c : reserved)
      if (bytes[at] == c) return at;
  return std::string_view::npos;
}

// bytes in code page 437 with each of the reserved ASCII characters preceded by escape.
void putEscaped(Output& out, std::string_view bytes, std::string_view reserved, char escape) {
  while (!bytes.empty()) {
    std::size_t at = firstReserved(bytes, reserved);
    out.putCp437(bytes.substr(0, at));
    if (at == std::string_view::npos) break;
    out << escape << bytes[at];
    bytes.remove_prefix(at + 1);
  }
}

}  // namespace

void putCsvCp437(Output& out, std::string_view bytes) {
  if (bytes.find_first_of(",\"") == std::string_view::npos) {
    out.putCp437(bytes);
    return;
  }
  out << '"';
  putEscaped(out, bytes, "\"", '"');
  out << '"';
}

void putJsonCp437(Output& out, std::string_view bytes) {
  out << '"';
  putEscaped(out, bytes, "\"\\", '\\');
  out << '"';
}

}  // namespace talvo
