/*
 * Compares two decoded records member by member and collects an entry for each field that differs,
 * with both values already in display form. changesBetween creates one FieldComparison, which
 * holds references to the two records and to the result vector. Each call on it appends at most
 * one entry, so the order of the calls is the order of the output.
 */
#include "users/record_changes.h"

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/byte_codec.h"
#include "users/shown_text.h"

namespace talvo {

namespace {

ShownValue number(std::int64_t value) { return {std::to_string(value), ValueKind::kNumber}; }

// Gives two digits per byte with a space between bytes, so "A" followed by a NUL becomes "41 00".
// The casts keep the table index in range: where char is signed, byte 0xE9 would otherwise shift
// to a negative index.
std::string hexOf(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (char c : bytes) {
    if (!hex.empty()) hex += ' ';
    hex += kHex[std::uint8_t(c) >> 4];
    hex += kHex[std::uint8_t(c) & 0xF];
  }
  return hex;
}

// Compares one field of the two records and notes it when its bytes differ.
class FieldComparison {
 public:
  FieldComparison(const UserRecord& before, const UserRecord& after,
                  std::vector<FieldChange>& changes)
      : before_(before), after_(after), changes_(changes) {}

  // N is deduced from the member pointer, so one body serves fields of every width.
  template <std::size_t N>
  void text(const char* field, FixedText<N> UserRecord::*member) {
    std::string_view a = textOf(before_.*member), b = textOf(after_.*member);
    if (a == b) return;
    // Both values are trimmed for display, so "AB" padded with spaces and "AB" padded with NULs
    // look alike. The hex then comes from the untrimmed a and b: "41 42 20 20" against "41 42 00
    // 00".
    ShownValue shownA{shownField(a)}, shownB{shownField(b)};
    if (shownA.text == shownB.text) {  // texts that differ only in their padding
      shownA = {hexOf(a), ValueKind::kBytes};
      shownB = {hexOf(b), ValueKind::kBytes};
    }
    changes_.push_back({field, shownA, shownB});
  }

  template <typename Int>
  void count(const char* field, Int UserRecord::*member) {
    if (before_.*member != after_.*member)
      changes_.push_back({field, number(before_.*member), number(after_.*member)});
  }

  // A level byte of 0 is shown as empty text, so a change from 0 to 'A' gives "" and "A".
  void level() {
    if (before_.accessLevel != after_.accessLevel)
      changes_.push_back({"access level",
                          {shownLevel(before_.accessLevel), ValueKind::kLevel},
                          {shownLevel(after_.accessLevel), ValueKind::kLevel}});
  }

  // Kept apart from text() because a name ends at its first NUL and keeps its trailing spaces,
  // while text() trims both from the end.
  void name() {
    if (before_.userName == after_.userName) return;
    ShownValue a{shownName(before_)}, b{shownName(after_)};
    if (a.text == b.text) {  // the same name, different bytes after its end
      a = {hexOf(textOf(before_.userName)), ValueKind::kBytes};
      b = {hexOf(textOf(after_.userName)), ValueKind::kBytes};
    }
    changes_.push_back({"name", a, b});
  }

  void value66() {
    const auto& a = before_.gtValue66;
    const auto& b = after_.gtValue66;
    if (a == b) return;
    auto little32 = [](const std::array<std::uint8_t, 4>& v) {
      return std::int64_t(ByteReader(v).u32());
    };
    changes_.push_back({"GT's bytes 66-69", number(little32(a)), number(little32(b))});
  }

 private:
  // References, not copies: the records and the vector must outlive this object.
  const UserRecord& before_;
  const UserRecord& after_;
  std::vector<FieldChange>& changes_;
};

}  // namespace

// Identical records give an empty vector. A new field belongs at its place in the record, since
// nothing sorts the entries afterwards.
std::vector<FieldChange> changesBetween(const UserRecord& before, const UserRecord& after) {
  std::vector<FieldChange> changes;
  FieldComparison c(before, after, changes);
  c.count("status byte", &UserRecord::statusByte);
  c.name();
  c.text("GT's bytes 32-40", &UserRecord::gtField32);
  c.text("GT's bytes 41-46", &UserRecord::gtField41);
  c.text("last logon date", &UserRecord::lastLogonDate);
  c.text("last logon time", &UserRecord::lastLogonTime);
  c.text("GT's bytes 62-65", &UserRecord::gtField62);
  c.value66();
  c.count("GT's byte 70", &UserRecord::gtByte70);
  c.text("GT's bytes 71-101", &UserRecord::gtField71);
  c.text("GT's bytes 102-111", &UserRecord::gtField102);
  c.count("GT's byte 112", &UserRecord::gtByte112);
  c.text("GT's bytes 113-128", &UserRecord::gtField113);
  c.text("GT's bytes 129-133", &UserRecord::gtField129);
  c.level();
  c.text("GT's bytes 135-141", &UserRecord::gtField135);
  c.count("kB uploaded", &UserRecord::kbUploaded);
  c.count("files uploaded", &UserRecord::filesUploaded);
  c.count("kB downloaded", &UserRecord::kbDownloaded);
  c.count("files downloaded", &UserRecord::filesDownloaded);
  c.text("GT's bytes 150-175", &UserRecord::gtField150);
  return changes;
}

}  // namespace talvo
