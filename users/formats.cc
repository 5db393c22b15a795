/*
 * Quotes text for the machine formats by two routes: one copies a string that is already fit to
 * write, the other maps code page 437 bytes through glyph tables that carry the escapes. The
 * Output forms of the second route claim room for the longest possible result, fill it through the
 * InPlace forms, then call done().
 */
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
    // Where char is signed, a UTF-8 byte above 0x7F is negative and would pass the control test
    // below without this cast.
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

// The glyphs of the machine formats: a quote doubled in CSV, a quote and a backslash after a
// backslash in JSON.
const GlyphTable& csvGlyphs() {
  static const GlyphTable table = shownGlyphs().escaping('"', '"');
  return table;
}

const GlyphTable& jsonGlyphs() {
  static const GlyphTable table = shownGlyphs().escaping('"', '\\').escaping('\\', '\\');
  return table;
}

bool needsCsvQuotes(std::string_view bytes) {
  for (char c : bytes)
    if (c == ',' || c == '"') return true;
  return false;
}

}  // namespace

void putCsvCp437(InPlace& text, std::string_view bytes) {
  if (!needsCsvQuotes(bytes)) {
    text.glyphs(bytes, shownGlyphs());
    return;
  }
  text << '"';
  text.glyphs(bytes, csvGlyphs());
  text << '"';
}

void putJsonCp437(InPlace& text, std::string_view bytes) {
  text << '"';
  text.glyphs(bytes, jsonGlyphs());
  text << '"';
}

void putCsvCp437(Output& out, std::string_view bytes) {
  InPlace text(out, mostQuotedBytes(bytes.size()));
  putCsvCp437(text, bytes);
  text.done();
}

void putJsonCp437(Output& out, std::string_view bytes) {
  InPlace text(out, mostQuotedBytes(bytes.size()));
  putJsonCp437(text, bytes);
  text.done();
}

}  // namespace talvo
