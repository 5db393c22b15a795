/*
 * Converts a user record between its raw byte image and the UserRecord struct. decodeUserRecord
 * and encodeUserRecord each set up a FieldWalk for one direction and hand it to walk, which visits
 * the fields in file order. Each visit copies one field and moves the offset past it, so a field's
 * place follows from the widths before it.
 */
#include "enforcer/user_record.h"

#include <cstring>
#include <type_traits>

namespace talvo {

namespace {

// Walks the record image field by field in file order, in one direction. Decoding and
// encoding share one walk, so they cannot disagree about an offset.
class FieldWalk {
 public:
  FieldWalk(UserRecordBytes& bytes, bool decoding) : bytes_(bytes), decoding_(decoding) {}

  template <std::size_t N>
  void chars(std::array<char, N>& field) {
    copy(field.data(), N);
  }
  template <std::size_t N>
  void chars(std::array<std::uint8_t, N>& field) {
    copy(field.data(), N);
  }
  void byte(std::uint8_t& field) { copy(&field, 1); }

  template <typename Int>
  void little16(Int& field) {  // Int: int16_t, or int32_t holding an unsigned 16-bit value
    // Low byte first: bytes 0xFF 0xFF decode to -1 in an int16_t but to 65535 in an int32_t.
    // Encoding keeps the low 16 bits, so both give the same two bytes back.
    if (decoding_) {
      std::uint16_t v = std::uint16_t(bytes_[at_] | bytes_[at_ + 1] << 8);
      field = std::is_same_v<Int, std::int16_t> ? Int(std::int16_t(v)) : Int(v);
    } else {
      bytes_[at_] = std::uint8_t(std::uint32_t(field));
      bytes_[at_ + 1] = std::uint8_t(std::uint32_t(field) >> 8);
    }
    at_ += 2;
  }

 private:
  void copy(void* field, std::size_t width) {
    if (decoding_)
      std::memcpy(field, &bytes_[at_], width);
    else
      std::memcpy(&bytes_[at_], field, width);
    at_ += width;
  }

  UserRecordBytes& bytes_;
  bool decoding_;
  std::size_t at_ = 0;
};

// Adding, removing or reordering a call shifts the fields after it. The widths together must fit
// in UserRecordBytes, as FieldWalk checks no bounds.
void walk(FieldWalk& w, UserRecord& r) {
  w.byte(r.statusByte);
  w.chars(r.userName);
  w.chars(r.gtField32);
  w.chars(r.gtField41);
  w.chars(r.lastLogonDate);
  w.chars(r.lastLogonTime);
  w.chars(r.gtField62);
  w.chars(r.gtValue66);
  w.byte(r.gtByte70);
  w.chars(r.gtField71);
  w.chars(r.gtField102);
  w.byte(r.gtByte112);
  w.chars(r.gtField113);
  w.chars(r.gtField129);
  w.byte(r.accessLevel);
  w.chars(r.gtField135);
  w.little16(r.kbUploaded);
  w.little16(r.filesUploaded);
  w.little16(r.kbDownloaded);
  w.little16(r.filesDownloaded);
  w.chars(r.gtField150);
}

}  // namespace

UserRecord decodeUserRecord(const UserRecordBytes& bytes) {
  // FieldWalk needs a mutable image even when it only reads, hence the copy.
  UserRecordBytes image = bytes;
  UserRecord record;
  FieldWalk w(image, true);
  walk(w, record);
  return record;
}

UserRecordBytes encodeUserRecord(const UserRecord& record) {
  UserRecordBytes image{};
  UserRecord copy = record;
  FieldWalk w(image, false);
  walk(w, copy);
  return image;
}

}  // namespace talvo
