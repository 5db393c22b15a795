#include "setup/answers.h"

#include <gtest/gtest.h>

#include <string>

namespace talvo {
namespace {

struct NumberCase {
  std::string answer;
  bool valid;
  std::int32_t value;
};

TEST(NumberAnswer, ConvertsTheWholeAnswerOrRefusesIt) {
  const NumberCase cases[] = {
      {"500", true, 500},
      {" 500", true, 500},
      {"   +7", true, 7},
      {"-5", true, -5},
      {"0", true, 0},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483647", true, -2147483647},
      {"$1F", true, 31},
      {"$1f", true, 31},
      {"-$10", true, -16},
      {"$7FFFFFFF", true, 2147483647},
      {"$FFFFFFFF", true, -1},  // 32 bits, taken as two's complement
      {"$80000000", true, -2147483647 - 1},
      {"$000000001", true, 1},  // leading zeros do not count against the 32 bits
      {"500 ", false, 0},       // nothing may follow the digits
      {"5O0", false, 0},        // the letter O
      {"", false, 0},
      {"   ", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"-$", false, 0},
      {"2147483648", false, 0},  // decimal magnitude must stay below 2^31
      {"-2147483648", false, 0},
      {"99999999999999999999", false, 0},
      {"$100000000", false, 0},  // more than 32 bits
      {"$1G", false, 0},
      {"1F", false, 0},  // hexadecimal digits only after '$'
      {"$ 1", false, 0},
      {"- 5", false, 0},
      {"+-5", false, 0},
      {"\t5", false, 0},  // only spaces are skipped
      {"5.0", false, 0},
      {"1e3", false, 0},
  };
  for (const NumberCase& c : cases) {
    NumberAnswer got = parseNumberAnswer(c.answer);
    EXPECT_EQ(got.valid, c.valid) << '"' << c.answer << '"';
    if (c.valid) {
      EXPECT_EQ(got.value, c.value) << '"' << c.answer << '"';
    }
  }
}

TEST(LevelAnswer, KeepsTheFirstByteAsTypedAndEnterAloneGivesCarriageReturn) {
  EXPECT_EQ(levelFromAnswer("Z"), 'Z');
  EXPECT_EQ(levelFromAnswer("abc"), 'a');
  EXPECT_EQ(levelFromAnswer(" x"), ' ');
  EXPECT_EQ(levelFromAnswer("\x8E"), 0x8E);
  EXPECT_EQ(levelFromAnswer(""), 0x0D);
}

}  // namespace
}  // namespace talvo
