#pragma once
// Reads a user file from its first record to its end through the file layer's record
// reader, the one talvo sweeps with, for reading only: it never writes, creates or locks
// anything, so it is safe while the board has the file open. A FIFO or a device is refused
// when opened. Failures are kept for the caller to word, not ended with.

#include <cstdint>
#include <string>

#include "platform/files/dos_files.h"
#include "platform/files/record_file.h"
#include "rules/user_record.h"

namespace talvo {

class UserFileReader {
 public:
  UserFileReader(DosFiles& files, std::string name);

  // 0, or the errno why the file cannot be read (kNotRegularFile: a FIFO or a device).
  int open();
  // The next complete record; false at the end of the file or when a read failed.
  bool next(UserRecordBytes& record);
  // The same, decoded straight from where it was read.
  bool next(UserRecord& record);

  const std::string& name() const { return name_; }
  // The size when the file was opened, in whole records: a caller GT adds meanwhile is
  // still read.
  std::uint64_t recordsAtOpen() const { return sizeAtOpen_ / kUserRecordSize; }
  std::uint64_t recordsRead() const { return recordsRead_; }
  // Bytes after the last complete record, once next() gave false.
  std::size_t leftoverBytes() const { return leftover_; }
  // The errno of a failed read, 0 when the end was reached.
  int readError() const { return readError_; }

 private:
  // Where the next complete record lies in the reader's buffer, valid until the next read;
  // nullptr at the end of the file or when a read failed.
  const std::uint8_t* nextInPlace();

  std::string name_;
  RecordFile file_;
  bool open_ = false;
  std::uint64_t sizeAtOpen_ = 0;
  std::uint64_t recordsRead_ = 0;
  std::size_t leftover_ = 0;
  int readError_ = 0;
};

}  // namespace talvo
