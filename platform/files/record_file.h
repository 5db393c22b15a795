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
  // Closes silently if still open: the program is ending on a failure, and what is still
  // buffered for writing is thrown away, never written after the failure.
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens the existing file for reading and writing at its first record; 0 or an errno.
  int openExisting();
  // The same, but a symbolic link at the name is refused (kSymbolicLinkRefused): for a file
  // that is to be replaced by name.
  int openFileItself();
  // Opens the existing file for reading only at its first record; 0 or an errno.
  int openForReading();
  // Creates the file anew, empty, open for writing at its start; 0 or an errno.
  int createAnew();
  // Sets aside room on disk for a file of this many bytes, so that writing them costs less.
  // Only a hint: a failure shows, if at all, when the records are written.
  void reserve(std::uint64_t bytes);

  // Reads the record at the position into record (recordSize bytes) and moves on by one.
  // Fewer bytes than a record, still so after a few short waits (GT may be appending it):
  // error 100.
  void readRecord(std::span<std::uint8_t> record);
  // The same without a copy: the record's bytes where they lie in the read buffer, valid
  // until the next operation on the file.
  std::span<const std::uint8_t> readRecordInPlace() {
    if (writeLength_ == 0 && position_ >= readStart_ &&
        position_ + recordSize_ <= readStart_ + readLength_) {
      const std::uint8_t* at = readRoom_.data() + (position_ - readStart_);
      position_ += recordSize_;
      return {at, recordSize_};
    }
    return readRecordAfterFill();
  }
  // Writes one record at the position and moves on by one. A short write: error 101.
  void writeRecord(std::span<const std::uint8_t> record);
  // The whole records from the position to the end of what is read ahead (reading ahead
  // when nothing is), without a copy; the position moves past them. Valid until the next
  // operation on the file. Fewer bytes than a record: error 100.
  std::span<const std::uint8_t> readBufferedRecords();
  // Forgets what was read ahead: the next read comes from the disk, with what other writers
  // changed since.
  void forgetReadAhead() { dropReadBuffer(); }
  // The record at recordIndex as the file holds it now, read straight from the file, never
  // from what was read ahead, and the position unchanged; false when the file ends before
  // the record does (another writer cut it).
  bool readRecordNow(std::uint64_t recordIndex, std::span<std::uint8_t> into);
  // Stores byte at offsetInRecord of the record at recordIndex only if the record holds
  // exactly expected at that moment, the look and the store one step where the system allows
  // it (DosFiles::storeIfUnchanged); found gets the record's bytes when it holds others.
  StoreOutcome storeIfRecordHolds(std::uint64_t recordIndex, std::span<const std::uint8_t> expected,
                                  std::size_t offsetInRecord, std::uint8_t byte,
                                  std::span<std::uint8_t> found);
  // Position in whole records from the start (the number of the next record, from 0).
  std::uint64_t positionInRecords() const;
  void seekRecord(std::uint64_t recordIndex);
  // The file's size in bytes when last measured (bytes still buffered for writing count).
  std::uint64_t sizeInBytes() { return fileSize(); }
  // True when the position in bytes is at or beyond the file's size.
  bool atEnd() {
    if (sizeMeasured_ && position_ < measuredSize_) return false;
    return atEndMeasured();
  }
  // Writes out what is buffered and flushes the file's data to the disk (fsync).
  void flushToDisk();
  // Writes out what is buffered and closes.
  void close();
  // The open file's status (owner, permissions, identity).
  FileStatus status();
  // Gives the open file an owner, group and permission bits, as far as the system allows.
  void setOwnership(const FileOwnership& ownership);

  const std::string& name() const { return name_; }

 private:
  int opened(int result, bool empty);
  std::span<const std::uint8_t> readRecordAfterFill();
  bool shortTail() const;
  bool atEndMeasured();
  void flushWrites();
  void writeFullBlock();
  void writePending(std::size_t length);
  std::span<const std::uint8_t> pendingWrites() const {
    return {writeBuffer_.data(), writeLength_};
  }
  std::uint8_t* bufferRecord(std::span<const std::uint8_t> record);
  void recordBuffered();
  void dropReadBuffer();
  void fillReadBuffer();
  std::uint64_t fillStart() const;
  void makeReadRoom();
  void moveDiskTo(std::uint64_t bytePosition);
  std::uint64_t fileSize();
  void closeQuietly() noexcept;
  void releaseReservedBeyondEnd() noexcept;
  void startWritebackOfWhatIsWritten();
  [[noreturn]] void fail(int error, const char* what) const;

  DosFiles& files_;
  std::string name_;
  std::size_t recordSize_;
  FileHandle handle_ = -1;
  bool open_ = false;
  std::uint64_t position_ = 0;            // logical byte position
  std::vector<std::uint8_t> readBuffer_;  // holds readRoom_
  std::span<std::uint8_t> readRoom_;      // room for the bytes read ahead
  std::size_t readLength_ = 0;            // how many of them there are, from readStart_
  std::uint64_t readStart_ = 0;
  std::vector<std::uint8_t> writeBuffer_;  // room for a block of writes, sized once
  std::size_t writeLength_ = 0;            // bytes not yet written, ending at position_
  std::uint64_t diskPosition_ = 0;         // where the file's own position stands
  bool sizeMeasured_ = false;
  std::uint64_t measuredSize_ = 0;      // the size on disk when measured
  std::uint64_t writtenEnd_ = 0;        // the end of the furthest byte written through this file
  std::uint64_t writebackStarted_ = 0;  // bytes before it are on their way to the disk
  std::uint64_t reserved_ = 0;          // the room set aside on disk, from the file's start
};

}  // namespace talvo
