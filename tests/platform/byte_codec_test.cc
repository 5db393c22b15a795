// The checked little-endian reader and writer: numbers in both directions, and every move
// past the end refused without touching a byte.
#include "platform/byte_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct NumberCase {
  Bytes bytes;
  std::uint32_t unsignedValue;
  std::int32_t signedValue;
};

// Reads the bytes as one number of their width, signed and unsigned, and writes both back.
class LittleEndianNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LittleEndianNumbers, ReadAndWriteTheSameBytes) {
  const NumberCase& c = GetParam();
  ByteReader in(c.bytes), signedIn(c.bytes);
  Bytes out(c.bytes.size()), signedOut(c.bytes.size());
  ByteWriter writer(out), signedWriter(signedOut);
  switch (c.bytes.size()) {
    case 1:
      EXPECT_EQ(in.u8(), c.unsignedValue);
      EXPECT_EQ(signedIn.i8(), c.signedValue);
      writer.u8(std::uint8_t(c.unsignedValue));
      signedWriter.i8(std::int8_t(c.signedValue));
      break;
    case 2:
      EXPECT_EQ(in.u16(), c.unsignedValue);
      EXPECT_EQ(signedIn.i16(), c.signedValue);
      writer.u16(std::uint16_t(c.unsignedValue));
      signedWriter.i16(std::int16_t(c.signedValue));
      break;
    case 4:
      EXPECT_EQ(in.u32(), c.unsignedValue);
      EXPECT_EQ(signedIn.i32(), c.signedValue);
      writer.u32(c.unsignedValue);
      signedWriter.i32(c.signedValue);
      break;
  }
  EXPECT_TRUE(in.finished() && signedIn.finished());
  EXPECT_TRUE(writer.finished() && signedWriter.finished());
  EXPECT_EQ(out, c.bytes);
  EXPECT_EQ(signedOut, c.bytes);
}

std::string hexOf(const Bytes& bytes) {
  std::string hex;
  for (std::uint8_t byte : bytes) {
    hex += "0123456789ABCDEF"[byte >> 4];
    hex += "0123456789ABCDEF"[byte & 15];
  }
  return hex;
}

void PrintTo(const NumberCase& c, std::ostream* out) { *out << hexOf(c.bytes); }

// The case's name: its bytes in hex, as in Bytes_3412.
std::string bytesInHex(const ::testing::TestParamInfo<NumberCase>& info) {
  return "Bytes_" + hexOf(info.param.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, LittleEndianNumbers,
    ::testing::Values(NumberCase{{0x7F}, 127, 127}, NumberCase{{0x80}, 128, -128},
                      NumberCase{{0xFF}, 255, -1}, NumberCase{{0x34, 0x12}, 0x1234, 0x1234},
                      NumberCase{{0x00, 0x80}, 0x8000, -32768}, NumberCase{{0xFF, 0xFF}, 65535, -1},
                      NumberCase{{0x78, 0x56, 0x34, 0x12}, 0x12345678, 0x12345678},
                      NumberCase{{0xFE, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFE, -2},
                      NumberCase{{0x00, 0x00, 0x00, 0x80}, 0x80000000, INT32_MIN}),
    bytesInHex);

TEST(ByteReader, RefusesToReadPastTheEndAndStaysRefused) {
  Bytes bytes = {1, 2, 3};
  ByteReader in(bytes);
  EXPECT_EQ(in.u16(), 0x0201);
  EXPECT_EQ(in.u16(), 0);  // one byte left: refused, nothing taken
  EXPECT_FALSE(in.ok());
  EXPECT_EQ(in.position(), 2u);
  EXPECT_EQ(in.u8(), 0);  // the byte that is there is refused too, once failed
  EXPECT_FALSE(in.finished());
}

TEST(ByteReader, RefusesASeekOrSkipPastTheEndButNotToIt) {
  Bytes bytes(4);
  ByteReader toEnd(bytes);
  toEnd.seek(4);
  EXPECT_TRUE(toEnd.finished());

  ByteReader past(bytes);
  past.seek(5);
  EXPECT_FALSE(past.ok());
  EXPECT_EQ(past.position(), 0u);

  ByteReader skipping(bytes);
  skipping.skip(3);
  EXPECT_TRUE(skipping.ok());
  EXPECT_FALSE(skipping.finished());
  skipping.skip(2);
  EXPECT_FALSE(skipping.ok());
}

TEST(ByteReader, CopiesFieldsAsTheyAreAndLeavesThemWhenRefused) {
  Bytes bytes = {'A', 0, 0xFF, 'B'};
  ByteReader in(bytes);
  std::array<char, 3> text{};
  in.field(text);
  EXPECT_EQ(std::string(text.data(), 3), std::string("A\0\xFF", 3));
  std::array<std::uint8_t, 2> rest = {7, 7};
  in.field(rest);
  EXPECT_FALSE(in.ok());
  EXPECT_EQ(rest, (std::array<std::uint8_t, 2>{7, 7}));
}

TEST(ByteWriter, RefusesToWritePastTheEndAndTouchesNoByte) {
  Bytes bytes = {9, 9, 9};
  ByteWriter out(bytes);
  out.u8(1);
  out.u32(0xAABBCCDD);  // two bytes left: refused
  EXPECT_FALSE(out.ok());
  out.u8(2);  // refused too, once failed
  EXPECT_EQ(bytes, (Bytes{1, 9, 9}));

  ByteWriter copying(bytes);
  copying.copyFrom(std::span<const char>("WXYZ", 4));
  EXPECT_FALSE(copying.ok());
  EXPECT_EQ(bytes, (Bytes{1, 9, 9}));
}

TEST(ByteWriter, WritesAnUnsigned16FieldAsItsLow16Bits) {
  Bytes bytes(2);
  ByteWriter out(bytes);
  out.unsigned16Field(0x12345);
  EXPECT_EQ(bytes, (Bytes{0x45, 0x23}));
  ByteReader in(bytes);
  std::int32_t value = -1;
  in.unsigned16Field(value);
  EXPECT_EQ(value, 0x2345);
}

// A walk's width is known to the compiler: a format that does not fill its record fails to
// build rather than at run time.
constexpr bool threeFieldsFillSevenBytes() {
  std::array<std::uint8_t, 7> image{};
  ByteWriter out(image);
  out.field(std::uint8_t{1});
  out.field(std::int16_t{2});
  out.field(std::int32_t{3});
  return out.finished() && image[1] == 2 && image[3] == 3;
}
static_assert(threeFieldsFillSevenBytes());

}  // namespace
}  // namespace talvo
