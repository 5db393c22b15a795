#pragma once
// Reads a user file from its first record to its end through the file layer, for reading
// only and in large blocks: it never writes, creates or locks anything, so it is safe while
// the board has the file open. A FIFO or a device is refused when opened.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/dos_files.h"
#include "rules/user_record.h"

namespace talvo {

class UserFileReader {
 public:
  UserFileReader(DosFiles& files, std::string name);
  ~UserFileReader();
  UserFileReader(const UserFileReader&) = delete;
  UserFileReader& operator=(const UserFileReader&) = delete;

  // 0, or the errno why the file cannot be read (kNotRegularFile: a FIFO or a device).
  int open();
  // The next complete record; false at the end of the file or when a read failed.
  bool next(UserRecordBytes& record);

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
  bool refill();

  DosFiles& files_;
  std::string name_;
  FileHandle handle_ = -1;
  bool open_ = false;
  std::uint64_t sizeAtOpen_ = 0;
  std::vector<std::uint8_t> block_;
  std::size_t at_ = 0;   // the next unread byte of block_
  std::size_t end_ = 0;  // the end of the bytes read into block_
  bool fileEnded_ = false;
  std::uint64_t recordsRead_ = 0;
  std::size_t leftover_ = 0;
  int readError_ = 0;
};

}  // namespace talvo
