#include "users/user_file_reader.h"

#include <algorithm>

#include "platform/program_end.h"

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

// The record reader ends a program on a failure; here the failure is kept: a record cut
// short at the end is bytes left over, anything else a read error.
bool UserFileReader::next(UserRecordBytes& record) {
  if (!open_) return false;
  try {
    if (file_.atEnd()) return false;
    const std::span<const std::uint8_t> bytes = file_.readRecordInPlace();
    std::copy_n(bytes.begin(), kUserRecordSize, record.begin());
  } catch (const ProgramEnd& failed) {
    open_ = false;
    if (failed.exitCode() == kShortReadError) {
      leftover_ = std::size_t(file_.sizeInBytes() - recordsRead_ * kUserRecordSize);
    } else {
      readError_ = failed.exitCode();
    }
    return false;
  }
  ++recordsRead_;
  return true;
}

}  // namespace talvo
