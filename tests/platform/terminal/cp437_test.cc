/*
 * Checks the mapping of code page 437 to Unicode and its UTF-8 form: first that the bytes have
 * distinct printable characters, then a sample of known glyphs, the encoder, and whole text
 * against single glyphs.
 */
#include "platform/terminal/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace talvo {
namespace {

TEST(Cp437, EveryByteIsAPrintableCharacterOfItsOwn) {
  std::set<char32_t> seen;
  // Byte 0 is left out because it maps to a space, as 0x20 does, and would count as a duplicate.
  for (int byte = 1; byte < 256; ++byte) {
    char32_t code = cp437ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_FALSE(code < 0x20 || (code >= 0x7F && code < 0xA0))
        << "byte " << byte << " maps to a control";
    EXPECT_TRUE(seen.insert(code).second)
        << "byte " << byte << " maps to a code point already used";
  }
  EXPECT_EQ(cp437ToUnicode(0x00), U' ');
}

TEST(Cp437, KnownGlyphs) {
  struct Case {
    std::uint8_t byte;
    char32_t code;
  };
  for (Case c : {Case{0x01, U'☺'}, Case{0x07, U'•'}, Case{0x0D, U'♪'}, Case{0x1F, U'▼'},
                 Case{0x41, U'A'}, Case{0x7F, U'⌂'}, Case{0x80, U'Ç'}, Case{0x9E, U'₧'},
                 Case{0xB3, U'│'}, Case{0xC9, U'╔'}, Case{0xCD, U'═'}, Case{0xDB, U'█'},
                 Case{0xE1, U'ß'}, Case{0xE6, U'µ'}, Case{0xFE, U'■'}, Case{0xFF, U'\u00A0'}}) {
    EXPECT_EQ(cp437ToUnicode(c.byte), c.code) << int(c.byte);
  }
}

TEST(Cp437, EncodesUtf8) {
  std::string out;
  // One code point for each UTF-8 length, from one byte to four.
  for (char32_t code : {U'A', U'\u00E9', U'\u2550', U'\U0001F600'}) appendUtf8(out, code);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x95\x90\xF0\x9F\x98\x80");
}

// Text is mapped a run of plain ASCII at a time: it must give what the glyphs one by one
// give, for every byte, in runs of every kind.
TEST(Cp437, TextMapsEveryByteAsItsGlyphDoes) {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) {
    bytes += char(byte);
    // After every seventh byte, beginning with 0, a longer ASCII run follows, so runs meet
    // control, plain and high bytes.
    if (byte % 7 == 0) bytes += "plain text";
  }
  std::string byGlyph;
  for (char c : bytes) appendCp437Glyph(byGlyph, static_cast<std::uint8_t>(c));
  // Text already in the output must survive, as the function appends.
  std::string byText = "kept";
  appendCp437Text(byText, bytes);
  EXPECT_EQ(byText, "kept" + byGlyph);
  for (int byte = 0; byte < 256; ++byte) {
    std::string glyph, utf8;
    appendCp437Glyph(glyph, static_cast<std::uint8_t>(byte));
    appendUtf8(utf8, cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    EXPECT_EQ(glyph, utf8) << byte;
  }
}

}  // namespace
}  // namespace talvo
