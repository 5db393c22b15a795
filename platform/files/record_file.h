#pragma once
// A DOS file of fixed-size records over the DosFiles seam, buffered so that a sweep over a
// large file makes few system calls. Every operation but opening ends the program with the
// standard I/O error when it fails; the open results are for the callers to test.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/files/dos_files.h"

namespace talvo {

class RecordFile {
 public:
  // name is the DOS name used for opening and in error lines; nothing is opened yet.
  RecordFile(DosFiles& files, std::string name, std::size_t recordSize);
  ~RecordFile();  // closes silently if still open (the program is ending anyway)
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens the existing file for reading and writing at its first record; 0 or an errno.
  int openExisting();
  // Creates the file anew, empty, open for writing at its start; 0 or an errno.
  int createAnew();
  bool isOpen() const;

  // Reads the record at the position into record (recordSize bytes) and moves on by one.
  // Fewer bytes than a record: error 100.
  void readRecord(std::span<std::uint8_t> record);
  // Writes one record at the position and moves on by one. A short write: error 101.
  void writeRecord(std::span<const std::uint8_t> record);
  // Position in whole records from the start (the number of the next record, from 0).
  std::uint64_t positionInRecords() const;
  void seekRecord(std::uint64_t recordIndex);
  // True when the position in bytes is at or beyond the file's size.
  bool atEnd();
  // Writes out what is buffered and flushes the file's data to the disk (fsync).
  void flushToDisk();
  // Writes out what is buffered and closes.
  void close();
  // The open file's status (owner, permissions, identity); settled: taken such that any
  // later change shows in it (see DosFiles::settledStatus).
  FileStatus status(bool settled = false);
  // Gives the open file an owner, group and permission bits, as far as the system allows.
  void setOwnership(const FileOwnership& ownership);

  const std::string& name() const { return name_; }

 private:
  int opened(int result, bool empty);
  void flushWrites();
  void dropReadBuffer();
  void fillReadBuffer();
  void moveDiskTo(std::uint64_t bytePosition);
  std::uint64_t fileSize();
  void closeQuietly() noexcept;
  [[noreturn]] void fail(int error, const char* what) const;

  DosFiles& files_;
  std::string name_;
  std::size_t recordSize_;
  FileHandle handle_ = -1;
  bool open_ = false;
  std::uint64_t position_ = 0;            // logical byte position
  std::vector<std::uint8_t> readBuffer_;  // bytes read ahead, starting at readStart_
  std::uint64_t readStart_ = 0;
  std::vector<std::uint8_t> writeBuffer_;  // bytes not yet written, ending at position_
  std::uint64_t diskPosition_ = 0;         // where the file's own position stands
  bool sizeMeasured_ = false;
  std::uint64_t measuredSize_ = 0;  // the size on disk when measured
  std::uint64_t writtenEnd_ = 0;    // the end of the furthest byte written through this file
};

}  // namespace talvo
