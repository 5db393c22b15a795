#pragma once
// How two versions of one caller's record differ, field by field, in the record's order.

#include <string>
#include <vector>

#include "rules/user_record.h"

namespace talvo {

// A field's value as shown. The table quotes texts; JSON gives numbers as numbers and the
// rest as strings.
enum class ValueKind {
  kNumber,
  kText,   // a character field without its padding
  kLevel,  // an access level's letter
  kBytes,  // bytes in hexadecimal, for fields that differ only where nothing shows
};

struct ShownValue {
  std::string text;
  ValueKind kind = ValueKind::kText;
};

struct FieldChange {
  std::string field;  // "access level", "files downloaded", "GT's bytes 62-65", ...
  ShownValue before;
  ShownValue after;
};

std::vector<FieldChange> changesBetween(const UserRecord& before, const UserRecord& after);

}  // namespace talvo
