/*
 * Checks the conversion between the stored bytes of the ratio configuration and its fields, both
 * ways, and the folding of the basis letter.
 */
#include "rules/ratio_config.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

TEST(RatioConfigLayout, UnpacksEveryFieldAtItsOffsetLittleEndian) {
  // The fields lie without padding: FE FF FF FF from offset 1 is -2 in 32 bits, and 00 80 from
  // offset 5 is 0x8000, -32768 in 16 bits.
  RatioConfigBytes bytes = {'B', 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x80, 2, 1, 'X', 0, 'Q', 'M', 'B'};
  RatioConfig c = unpackRatioConfig(bytes);
  EXPECT_EQ(c.ratioBasis, 'B');
  EXPECT_EQ(c.freeAllowance, -2);
  EXPECT_EQ(c.ratioFactor, -32768);
  EXPECT_EQ(c.autoDowngrade, 2);  // kept as stored: any non-zero byte is true
  EXPECT_EQ(c.createBulletin, 1);
  EXPECT_EQ(c.offenderLevel, 'X');
  EXPECT_EQ(c.autoUpgrade, 0);
  EXPECT_EQ(c.downgradeLevel, 'Q');
  EXPECT_EQ(c.reinstateLevel, 'M');
  EXPECT_EQ(c.exemptLevel, 'B');
  EXPECT_TRUE(c.automaticMode());
}

TEST(RatioConfigLayout, PackGivesBackTheSameBytes) {
  // The lower-case basis must come back as f: folding is left to foldedBasis, as it would change
  // the stored bytes.
  RatioConfigBytes bytes = {'f', 0x10, 0x27, 0, 0, 5, 0, 0, 0, 'z', 1, 'a', 0x0D, 0xFF};
  EXPECT_EQ(packRatioConfig(unpackRatioConfig(bytes)), bytes);
}

TEST(RatioConfigLayout, EveryValueAtEveryOffsetRoundTrips) {
  for (std::size_t at = 0; at < kRatioConfigSize; ++at) {
    for (int value = 0; value < 256; ++value) {
      // Built afresh for each value, so that a single byte is varied and a mismatch points to its
      // offset.
      RatioConfigBytes bytes = {'B', 0x10, 0x27, 0, 0, 5, 0, 1, 0, 'z', 1, 'a', 'M', 'B'};
      bytes[at] = std::uint8_t(value);
      ASSERT_EQ(packRatioConfig(unpackRatioConfig(bytes)), bytes)
          << "byte " << at << " = " << value;
    }
  }
}

TEST(RatioConfigBasis, FoldsOnlyAsciiLowerCase) {
  struct Case {
    std::uint8_t stored, folded;
  };
  for (Case c : {Case{'f', 'F'}, Case{'b', 'B'}, Case{'F', 'F'}, Case{'x', 'X'}, Case{'1', '1'},
                 Case{0xE1, 0xE1}}) {
    EXPECT_EQ(foldedBasis(RatioConfig{.ratioBasis = c.stored}), c.folded) << int(c.stored);
  }
}

}  // namespace
}  // namespace talvo
