#include "platform/console/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace talvo {
namespace {

TEST(Cp437, EveryByteIsAPrintableCharacterOfItsOwn) {
  std::set<char32_t> seen;
  // Byte 0 is left out because it maps to a space, as 0x20 does, and would fail the uniqueness
  // check.
  for (int byte = 1; byte < 256; ++byte) {
    char32_t code = cp437ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_FALSE(code < 0x20 || (code >= 0x7F && code < 0xA0))
        << "byte " << byte << " maps to a control";
    // insert reports false when the code point is already in the set.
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

}  // namespace
}  // namespace talvo
