#include "users/user_file_reader.h"

#include <algorithm>

#include "platform/process/program_end.h"

namespace talvo {

UserFileReader::UserFileReader(DosFiles& files, std::string name)
    : name_(name), file_(files, std::move(name), kUserRecordSize) {}

int UserFileReader::open() {
  if (int error = file_.openForReading(); error != 0) return error;
  open_ = true;
  try {
    sizeAtOpen_ = file_.sizeInBytes();
  } catch (const ProgramEnd& failed) {
    return failed.exitCode();
  }
  return 0;
}

bool UserFileReader::next(UserRecordBytes& record) {
  const std::uint8_t* bytes = nextInPlace();
  if (bytes) std::copy_n(bytes, kUserRecordSize, record.begin());
  return bytes != nullptr;
}

bool UserFileReader::next(UserRecord& record) {
  const std::uint8_t* bytes = nextInPlace();
  if (bytes)
    decodeUserRecordInto(std::span<const std::uint8_t, kUserRecordSize>(bytes, kUserRecordSize),
                         record);
  return bytes != nullptr;
}

// The record reader ends a program on a failure; here the failure is kept: a record cut
// short at the end is bytes left over, anything else a read error.
const std::uint8_t* UserFileReader::nextInPlace() {
  if (!open_) return nullptr;
  const std::uint8_t* bytes = nullptr;
  try {
    if (file_.atEnd()) return nullptr;
    bytes = file_.readRecordInPlace().data();
  } catch (const ProgramEnd& failed) {
    open_ = false;
    if (failed.exitCode() == kShortReadError) {
      leftover_ = std::size_t(file_.sizeInBytes() - recordsRead_ * kUserRecordSize);
    } else {
      readError_ = failed.exitCode();
    }
    return nullptr;
  }
  ++recordsRead_;
  return bytes;
}

}  // namespace talvo
