#include "platform/console/key_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace talvo {
namespace {

// Key presses read from a pipe holding bytes, up to the end of input.
std::vector<int> keysFrom(const std::string& bytes, KeyReader::Mode mode) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  // All bytes are written before anything is read, so they must fit the pipe's buffer. Closing the
  // write end afterwards lets the reader see the end of input instead of blocking.
  EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(ends[1]);
  KeyReader reader(ends[0], mode);
  std::vector<int> keys;
  while (auto key = reader.readKey()) keys.push_back(*key);
  ::close(ends[0]);
  return keys;
}

TEST(KeyReader, DecodesAnEscapeSequenceFromATerminalAsOneKeyPress) {
  struct Case {
    std::string bytes;
    std::vector<int> keys;
  };
  const std::vector<Case> cases = {
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
      {"\x1bOA\x1bOP\x1bOS", {kKeyUp, kKeyF1, kKeyF1 + 3}},
      {"\x1b[H\x1b[F\x1b[1~\x1b[4~", {kKeyHome, kKeyEnd, kKeyHome, kKeyEnd}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {kKeyInsert, kKeyDelete, kKeyPageUp, kKeyPageDown}},
      {"\x1b[15~\x1b[17~\x1b[24~", {kKeyF1 + 4, kKeyF1 + 5, kKeyF1 + 11}},
      {"\x1b[1;5A\x1b[99~\x1b[200~", {kSpecialKey, kSpecialKey, kSpecialKey}},
      {"1\x1b[Ae", {'1', kKeyUp, 'e'}},
      {"\x1b", {27}},
      {"\x1b"
       "a",
       {27, 'a'}},
      {"\x1b\x1b[A", {27, kKeyUp}},
      {"\x1b[", {kSpecialKey}},
      {"\x1bO", {kSpecialKey}},
      {"\r\x7f\x03", {'\r', 0x7F, 0x03}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keysFrom(c.bytes, KeyReader::Mode::kTerminalKeys), c.keys) << c.bytes.substr(1);
  }
}

TEST(KeyReader, EveryKeyOfASequenceIsAKeyPress) {
  EXPECT_EQ(keysFrom("\x1b[A", KeyReader::Mode::kBytes), (std::vector<int>{27, '[', 'A'}));
}

TEST(KeyReader, AReturnDirectlyFollowedByALineFeedIsOneEnterWhenReadingBytes) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string bytes = "\r\n\rx\r";
  ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), 5);
  ::close(ends[1]);
  KeyReader reader(ends[0], KeyReader::Mode::kBytes);
  EXPECT_EQ(reader.readKey(), '\r');
  reader.consumeLineFeedAfterReturn();
  EXPECT_EQ(reader.readKey(), '\r');
  reader.consumeLineFeedAfterReturn();
  EXPECT_EQ(reader.readKey(), 'x');
  EXPECT_EQ(reader.readKey(), '\r');
  reader.consumeLineFeedAfterReturn();  // at the end of input: nothing to consume
  EXPECT_EQ(reader.readKey(), std::nullopt);
  ::close(ends[0]);
}

}  // namespace
}  // namespace talvo
