#include "rules/user_record.h"

#include <cstring>
#include <utility>

#include "platform/byte_codec.h"

namespace talvo {

namespace {

// The record's fields in file order. Decoding walks them with a reader, encoding with a
// writer; one walk for both, so the two cannot disagree about an offset.
template <typename Codec, typename Record>  // Record: UserRecord, or const UserRecord
constexpr void walk(Codec& c, Record& r) {
  c.field(r.statusByte);
  c.field(r.userName);
  c.field(r.gtField32);
  c.field(r.gtField41);
  c.field(r.lastLogonDate);
  c.field(r.lastLogonTime);
  c.field(r.gtField62);
  c.field(r.gtValue66);
  c.field(r.gtByte70);
  c.field(r.gtField71);
  c.field(r.gtField102);
  c.field(r.gtByte112);
  c.field(r.gtField113);
  c.field(r.gtField129);
  c.field(r.accessLevel);
  c.field(r.gtField135);
  c.field(r.kbUploaded);
  c.field(r.filesUploaded);
  c.unsigned16Field(r.kbDownloaded);
  c.field(r.filesDownloaded);
  c.field(r.gtField150);
}

// The walk covers the record exactly: it ends at byte 176, and accessLevel is byte 134.
constexpr bool walkEndsAtTheRecordsEnd() {
  UserRecordBytes image{};
  ByteWriter writer(image);
  const UserRecord record{};
  walk(writer, record);
  ByteReader reader(image);
  UserRecord decoded{};
  walk(reader, decoded);
  return writer.finished() && reader.finished();
}
static_assert(walkEndsAtTheRecordsEnd(), "the user record's fields must cover its 176 bytes");

constexpr bool accessLevelIsAtItsOffset() {
  UserRecordBytes image{};
  ByteWriter writer(image);
  UserRecord record{};
  record.accessLevel = 'X';
  walk(writer, std::as_const(record));
  return image[kAccessLevelOffset] == 'X';
}
static_assert(accessLevelIsAtItsOffset(), "accessLevel must be byte 134 of the record");

}  // namespace

UserRecord decodeUserRecord(const UserRecordBytes& bytes) {
  UserRecord record;
  decodeUserRecordInto(bytes, record);
  return record;
}

namespace {

// The walk's reader for a span of exactly one record: the static_assert above proves the
// walk ends at its 176th byte, so no field needs the bounds check ByteReader makes; with the
// walk inlined each field is a copy from a fixed offset. A sweep decodes a million.
class WholeRecordReader {
 public:
  explicit WholeRecordReader(std::span<const std::uint8_t, kUserRecordSize> bytes)
      : bytes_(bytes.data()) {}

  void field(std::uint8_t& value) { value = bytes_[at_++]; }
  void field(std::int16_t& value) { value = std::int16_t(little16()); }
  void field(std::int32_t& value) {
    const std::uint32_t low = little16();
    value = std::int32_t(low | std::uint32_t(little16()) << 16);
  }
  template <typename Byte, std::size_t N>
  void field(std::array<Byte, N>& value) {
    static_assert(sizeof(Byte) == 1);
    std::memcpy(value.data(), bytes_ + at_, N);
    at_ += N;
  }
  void unsigned16Field(std::int32_t& value) { value = little16(); }

 private:
  std::uint16_t little16() {
    const std::uint16_t value = std::uint16_t(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return value;
  }

  const std::uint8_t* bytes_;
  std::size_t at_ = 0;
};

}  // namespace

void decodeUserRecordInto(std::span<const std::uint8_t, kUserRecordSize> bytes,
                          UserRecord& record) {
  WholeRecordReader reader(bytes);
  walk(reader, record);
}

namespace {

// The walk's reader that steps over texts and GT's byte arrays.
class RuleFieldReader : public ByteReader {
 public:
  using ByteReader::ByteReader;
  using ByteReader::field;
  template <typename Byte, std::size_t N>
  constexpr void field(std::array<Byte, N>&) {
    skip(N);
  }
};

}  // namespace

void decodeRuleFieldsInto(std::span<const std::uint8_t, kUserRecordSize> bytes,
                          UserRecord& record) {
  RuleFieldReader reader(bytes);
  walk(reader, record);
}

UserRecordBytes encodeUserRecord(const UserRecord& record) {
  UserRecordBytes image{};
  ByteWriter writer(image);
  walk(writer, record);
  return image;
}

}  // namespace talvo
