#pragma once
// UserRecord: one 176-byte record of GT's user file USER.CTL and its in-memory form, the
// working copy. Every byte is carried through; only accessLevel is ever changed, so a record
// written back equals the record read in all bytes but byte 134.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace talvo {

inline constexpr std::size_t kUserRecordSize = 176;
inline constexpr std::size_t kUserNameOffset = 1;
inline constexpr std::size_t kUserNameSize = 31;
inline constexpr std::size_t kAccessLevelOffset = 134;
using UserRecordBytes = std::array<std::uint8_t, kUserRecordSize>;

// A character field: exactly N bytes, no length byte, no terminator; NUL bytes are data.
template <std::size_t N>
using FixedText = std::array<char, N>;

template <std::size_t N>
std::string_view textOf(const FixedText<N>& field) {
  return std::string_view(field.data(), N);
}

struct UserRecord {
  std::uint8_t statusByte = 0;          // the sweep evaluates only records where it is 0
  FixedText<kUserNameSize> userName{};  // GT pads with NUL bytes
  FixedText<9> gtField32{};             // fields named gt... are GT's own, carried through
  FixedText<6> gtField41{};
  FixedText<9> lastLogonDate{};
  FixedText<6> lastLogonTime{};
  FixedText<4> gtField62{};
  std::array<std::uint8_t, 4> gtValue66{};
  std::uint8_t gtByte70 = 0;
  FixedText<31> gtField71{};
  FixedText<10> gtField102{};
  std::uint8_t gtByte112 = 0;
  FixedText<16> gtField113{};
  FixedText<5> gtField129{};
  std::uint8_t accessLevel = 0;  // a level letter; a smaller byte is a higher level
  FixedText<7> gtField135{};
  std::int16_t kbUploaded = 0;
  std::int16_t filesUploaded = 0;
  std::int32_t kbDownloaded = 0;  // stored unsigned 16-bit: 0 to 65535
  std::int16_t filesDownloaded = 0;
  FixedText<26> gtField150{};

  friend bool operator==(const UserRecord&, const UserRecord&) = default;
};

UserRecord decodeUserRecord(const UserRecordBytes& bytes);
// The same into a record of the caller's, from the record's bytes wherever they lie: a sweep
// decodes a million, each where it was read.
void decodeUserRecordInto(std::span<const std::uint8_t, kUserRecordSize> bytes, UserRecord& record);
// Only the numbers and single bytes (the status byte, the level, uploads and downloads: what
// the ratio rules read) into record; its texts and GT's other fields keep what they held. A
// run that decides again on each record it kept decodes no more than the rules need.
void decodeRuleFieldsInto(std::span<const std::uint8_t, kUserRecordSize> bytes, UserRecord& record);
// The record image: every byte from the working copy, kbDownloaded by its low 16 bits.
UserRecordBytes encodeUserRecord(const UserRecord& record);

}  // namespace talvo
