/*
 * Converts between record numbers and byte positions, and ends the program through failWithIoError
 * when a record transfer fails.
 */
#include "platform/record_file.h"

#include "platform/program_end.h"

namespace talvo {

// Placeholder until the file layer lands.
RecordFile::RecordFile(DosFiles& files, std::string name, std::size_t recordSize)
    : files_(files), name_(std::move(name)), recordSize_(recordSize) {}
RecordFile::~RecordFile() = default;
// The error number goes back to the caller instead of ending the program.
int RecordFile::openExisting() { return files_.open(name_, OpenMode::kReadWriteExisting, handle_); }
int RecordFile::createAnew() { return files_.open(name_, OpenMode::kCreateAnew, handle_); }
bool RecordFile::isOpen() const { return open_; }
void RecordFile::readRecord(std::span<std::uint8_t>) { fail(kShortReadError, "reading"); }
void RecordFile::writeRecord(std::span<const std::uint8_t>) { fail(kShortWriteError, "writing"); }
// Rounds down to whole records: byte 250 of 100-byte records is record 2. The record size must not
// be 0.
std::uint64_t RecordFile::positionInRecords() const { return position_ / recordSize_; }
void RecordFile::seekRecord(std::uint64_t index) { position_ = index * recordSize_; }
bool RecordFile::atEnd() { return true; }
void RecordFile::flushToDisk() {}
void RecordFile::close() {}
void RecordFile::flushWrites() {}
void RecordFile::dropReadBuffer() {}
// Does not return: failWithIoError throws ProgramEnd, with a place such as "reading USER.CTL".
void RecordFile::fail(int error, const char* what) const {
  failWithIoError(error, std::string(what) + " " + name_);
}

}  // namespace talvo
