#include "rules/user_record.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

UserRecordBytes patternedRecord() {
  UserRecordBytes bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 7 + 3);
  return bytes;
}

TEST(UserRecordLayout, EveryByteRoundTrips) {
  UserRecordBytes bytes = patternedRecord();
  EXPECT_EQ(encodeUserRecord(decodeUserRecord(bytes)), bytes);
}

// Same bytes out as in, whatever a byte holds and wherever it is: the walk neither drops,
// moves nor reinterprets a byte (a sign or a width shows up at the extremes).
TEST(UserRecordLayout, EveryValueAtEveryOffsetRoundTrips) {
  for (std::size_t at = 0; at < kUserRecordSize; ++at) {
    for (int value = 0; value < 256; ++value) {
      UserRecordBytes bytes = patternedRecord();
      bytes[at] = std::uint8_t(value);
      ASSERT_EQ(encodeUserRecord(decodeUserRecord(bytes)), bytes)
          << "byte " << at << " = " << value;
    }
  }
}

TEST(UserRecordLayout, NamesWithNulBytesAndTrailingSpacesRoundTrip) {
  UserRecordBytes bytes{};
  const char name[] = "JOHN SMITH   \0\0\0  \0";
  std::copy(name, name + sizeof name - 1, bytes.begin() + 1);
  UserRecord record = decodeUserRecord(bytes);
  EXPECT_EQ(textOf(record.userName).substr(0, sizeof name - 1),
            std::string_view(name, sizeof name - 1));
  EXPECT_EQ(encodeUserRecord(record), bytes);
}

TEST(UserRecordLayout, DecodesTheInterpretedFieldsAtTheirOffsets) {
  UserRecordBytes bytes{};
  bytes[0] = 1;
  bytes[1] = 'J';
  bytes[47] = '0';  // lastLogonDate starts here
  bytes[56] = '1';  // lastLogonTime starts here
  bytes[134] = 'M';
  bytes[142] = 0x00;
  bytes[143] = 0x80;  // kbUploaded: -32768
  bytes[144] = 0xFF;
  bytes[145] = 0xFF;  // filesUploaded: -1
  bytes[146] = 0xFF;
  bytes[147] = 0xFF;  // kbDownloaded: 65535, not -1
  bytes[148] = 0x0C;
  bytes[149] = 0x00;  // filesDownloaded: 12
  UserRecord r = decodeUserRecord(bytes);
  EXPECT_EQ(r.statusByte, 1);
  EXPECT_EQ(r.userName[0], 'J');
  EXPECT_EQ(r.lastLogonDate[0], '0');
  EXPECT_EQ(r.lastLogonTime[0], '1');
  EXPECT_EQ(r.accessLevel, 'M');
  EXPECT_EQ(r.kbUploaded, -32768);
  EXPECT_EQ(r.filesUploaded, -1);
  EXPECT_EQ(r.kbDownloaded, 65535);
  EXPECT_EQ(r.filesDownloaded, 12);
  EXPECT_EQ(encodeUserRecord(r), bytes);
}

// The rules' fields alone: each as the whole decode reads it, at every value of every byte;
// the texts and GT's arrays are left as they were.
TEST(UserRecordLayout, TheRuleFieldsDecodeAsTheWholeRecordDoes) {
  for (std::size_t at = 0; at < kUserRecordSize; ++at) {
    for (int value : {0, 1, 0x7F, 0x80, 0xFF}) {
      UserRecordBytes bytes = patternedRecord();
      bytes[at] = std::uint8_t(value);
      const UserRecord whole = decodeUserRecord(bytes);
      UserRecord rules;
      decodeRuleFieldsInto(bytes, rules);
      ASSERT_EQ(rules.statusByte, whole.statusByte) << "byte " << at;
      ASSERT_EQ(rules.accessLevel, whole.accessLevel) << "byte " << at;
      ASSERT_EQ(rules.kbUploaded, whole.kbUploaded) << "byte " << at;
      ASSERT_EQ(rules.filesUploaded, whole.filesUploaded) << "byte " << at;
      ASSERT_EQ(rules.kbDownloaded, whole.kbDownloaded) << "byte " << at;
      ASSERT_EQ(rules.filesDownloaded, whole.filesDownloaded) << "byte " << at;
      ASSERT_EQ(rules.userName, UserRecord{}.userName) << "byte " << at;
      ASSERT_EQ(rules.gtValue66, UserRecord{}.gtValue66) << "byte " << at;
    }
  }
}

TEST(UserRecordLayout, ChangingTheLevelChangesOnlyByte134) {
  UserRecordBytes bytes = patternedRecord();
  UserRecord record = decodeUserRecord(bytes);
  record.accessLevel = 'X';
  UserRecordBytes written = encodeUserRecord(record);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == kAccessLevelOffset)
      EXPECT_EQ(written[i], 'X');
    else
      EXPECT_EQ(written[i], bytes[i]) << "byte " << i;
  }
}

}  // namespace
}  // namespace talvo
