#include "platform/files/record_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/files/full_block.h"
#include "platform/files/write_error.h"
#include "platform/process/program_end.h"

namespace talvo {

namespace {
constexpr std::size_t kBufferBytes = 128 * 1024;       // read ahead at a time, as cat reads
constexpr std::size_t kWriteBufferBytes = 512 * 1024;  // written out at a time
constexpr std::size_t kPageBytes = 4096;               // of memory, for aligning the read buffer
// A short last record is read again for up to two seconds: DOSBox sends a held append as a
// block's worth now and the rest only at the handle's next seek, read or close.
constexpr int kShortTailPauseMilliseconds = 50;
constexpr int kShortTailRereads = 40;
// No byte offset: the next read or write moves the file's position first.
constexpr std::uint64_t kPositionUnknown = ~std::uint64_t(0);
constexpr std::uint64_t kWritebackBytes = 8 * 1024 * 1024;
}  // namespace

RecordFile::RecordFile(DosFiles& files, std::string name, std::size_t recordSize)
    : files_(files), name_(std::move(name)), recordSize_(recordSize) {}

RecordFile::~RecordFile() { closeQuietly(); }

int RecordFile::opened(int result, bool empty) {
  if (result != 0) return result;
  open_ = true;
  position_ = diskPosition_ = readStart_ = writtenEnd_ = reserved_ = writebackStarted_ = 0;
  readLength_ = 0;
  writeLength_ = 0;
  sizeMeasured_ = empty;  // a file just created is known to be empty
  measuredSize_ = 0;
  return 0;
}

int RecordFile::openExisting() {
  return opened(files_.open(name_, OpenMode::kReadWriteExisting, handle_), false);
}

int RecordFile::openForReading() {
  return opened(files_.open(name_, OpenMode::kReadRegularFile, handle_), false);
}

int RecordFile::openFileItself() {
  return opened(files_.open(name_, OpenMode::kReadWriteFileItself, handle_), false);
}

int RecordFile::createAnew() {
  return opened(files_.open(name_, OpenMode::kCreateAnew, handle_), true);
}

void RecordFile::reserve(std::uint64_t bytes) {
  if (!open_) return;
  files_.reserve(handle_, 0, bytes);
  reserved_ = std::max(reserved_, bytes);
}

// What a file left short of its reserved size does not fill goes back to the file system: a
// run that ended on a full disk leaves it no fuller than the bytes it wrote.
void RecordFile::releaseReservedBeyondEnd() noexcept {
  if (reserved_ > writtenEnd_) files_.releaseReserved(handle_);
}

void RecordFile::readRecord(std::span<std::uint8_t> record) {
  if (record.size() < recordSize_) throw std::logic_error("record buffer too small");
  std::span<const std::uint8_t> bytes = readRecordInPlace();
  std::copy(bytes.begin(), bytes.end(), record.begin());
}

// What the inline part leaves: writes to flush, or a buffer to fill.
std::span<const std::uint8_t> RecordFile::readRecordAfterFill() {
  flushWrites();
  bool buffered = position_ >= readStart_ && position_ + recordSize_ <= readStart_ + readLength_;
  if (!buffered) fillReadBuffer();
  // A record cut short at the end is one GT is appending: Linux can show an append that
  // crosses a page as a file ending at the page for a moment, and DOSBox holds the rest of
  // one until the board's next seek, read or close. It is read again before the file counts
  // as cut off.
  for (int pause = 0; pause < kShortTailRereads && shortTail(); ++pause) {
    files_.waitForOtherWriters(kShortTailPauseMilliseconds);
    fillReadBuffer();
  }
  if (position_ + recordSize_ > readStart_ + readLength_) fail(kShortReadError, "reading");
  std::span<const std::uint8_t> bytes(readRoom_.data() + (position_ - readStart_), recordSize_);
  position_ += recordSize_;
  return bytes;
}

// Some bytes of a record read ahead at the position, but not the whole record.
bool RecordFile::shortTail() const {
  const std::uint64_t end = readStart_ + readLength_;
  return position_ >= readStart_ && position_ < end && position_ + recordSize_ > end;
}

std::span<const std::uint8_t> RecordFile::readBufferedRecords() {
  std::span<const std::uint8_t> first = readRecordInPlace();
  const std::size_t more = (readStart_ + readLength_ - position_) / recordSize_ * recordSize_;
  position_ += more;
  return {first.data(), first.size() + more};
}

// Reads ahead from the position: as many whole records as fit in the buffer.
void RecordFile::fillReadBuffer() {
  // Sized once: a resize on every fill would clear the buffer each time.
  if (readRoom_.empty()) makeReadRoom();
  const std::uint64_t start = fillStart();
  dropReadBuffer();
  moveDiskTo(start);
  std::size_t got = 0;
  int error = files_.read(handle_, readRoom_, got);
  diskPosition_ += got;
  readLength_ = got;
  readStart_ = start;
  if (error != 0) fail(error, "reading");
}

// A position within the block after the one read ahead (the records a run changes, a few
// in each block) is read with that block: the file read in order, without a move.
std::uint64_t RecordFile::fillStart() const {
  const std::uint64_t end = readStart_ + readLength_;
  const bool inNextBlock =
      readLength_ != 0 && position_ >= end && position_ + recordSize_ <= end + readRoom_.size();
  return inNextBlock ? end : position_;
}

// Whole records, starting on a page boundary: the kernel copies into an aligned buffer at
// its full speed.
void RecordFile::makeReadRoom() {
  const std::size_t bytes = std::max<std::size_t>(1, kBufferBytes / recordSize_) * recordSize_;
  readBuffer_.resize(bytes + kPageBytes);
  const auto address = reinterpret_cast<std::uintptr_t>(readBuffer_.data());
  const std::size_t skip = (kPageBytes - address % kPageBytes) % kPageBytes;
  readRoom_ = std::span<std::uint8_t>(readBuffer_.data() + skip, bytes);
}

void RecordFile::writeRecord(std::span<const std::uint8_t> record) {
  bufferRecord(record);
  recordBuffered();
}

// Copies the record to the end of the write buffer; returns where it lies there.
std::uint8_t* RecordFile::bufferRecord(std::span<const std::uint8_t> record) {
  if (record.size() < recordSize_) throw std::logic_error("record buffer too small");
  dropReadBuffer();
  // Room for a whole block from the first write on, sized once: growing by doubling would
  // hold twice it, and each record is then one copy.
  if (writeBuffer_.empty()) writeBuffer_.resize(kWriteBufferBytes + recordSize_);
  std::uint8_t* at = writeBuffer_.data() + writeLength_;
  std::memcpy(at, record.data(), recordSize_);
  writeLength_ += recordSize_;
  return at;
}

void RecordFile::recordBuffered() {
  position_ += recordSize_;
  writtenEnd_ = std::max(writtenEnd_, position_);
  if (writeLength_ >= kWriteBufferBytes) writeFullBlock();
}

// Up to the last page boundary the buffer reaches (see full_block.h); the rest moves to the
// buffer's start.
void RecordFile::writeFullBlock() {
  const std::size_t length = fullBlockLength(position_ - writeLength_, writeLength_);
  writePending(length);
  std::memmove(writeBuffer_.data(), writeBuffer_.data() + length, writeLength_ - length);
  writeLength_ -= length;
}

void RecordFile::flushWrites() {
  if (writeLength_ == 0) return;
  writePending(writeLength_);
  writeLength_ = 0;
}

// Writes the first length bytes buffered; they stay buffered (for the destructor to try
// again) when the write fails.
void RecordFile::writePending(std::size_t length) {
  moveDiskTo(position_ - writeLength_);
  std::size_t written = 0;
  int error = files_.write(handle_, pendingWrites().first(length), written);
  diskPosition_ += written;
  if (error != 0) fail(writeErrorNumber(error), "writing");
  if (written < length) fail(kShortWriteError, "writing");
  startWritebackOfWhatIsWritten();
}

// A file written whole (the one with room set aside: the new backup) goes to the disk while
// the sweep goes on, a few megabytes at a time, so that its flush has little left to do.
void RecordFile::startWritebackOfWhatIsWritten() {
  if (reserved_ == 0 || diskPosition_ == kPositionUnknown ||
      diskPosition_ < writebackStarted_ + kWritebackBytes)
    return;
  files_.startWriteback(handle_, writebackStarted_, diskPosition_ - writebackStarted_);
  writebackStarted_ = diskPosition_;
}

void RecordFile::dropReadBuffer() {
  readLength_ = 0;
  readStart_ = 0;
}

void RecordFile::moveDiskTo(std::uint64_t bytePosition) {
  if (diskPosition_ == bytePosition) return;
  if (int error = files_.seek(handle_, bytePosition); error != 0) fail(error, "moving in");
  diskPosition_ = bytePosition;
}

bool RecordFile::readRecordNow(std::uint64_t recordIndex, std::span<std::uint8_t> into) {
  if (into.size() < recordSize_) throw std::logic_error("record buffer too small");
  flushWrites();
  std::size_t got = 0;
  const int error = files_.readAt(handle_, recordIndex * recordSize_, into.first(recordSize_), got);
  diskPosition_ = kPositionUnknown;
  if (error != 0) fail(error, "reading");
  return got == recordSize_;
}

StoreOutcome RecordFile::storeIfRecordHolds(std::uint64_t recordIndex,
                                            std::span<const std::uint8_t> expected,
                                            std::size_t offsetInRecord, std::uint8_t byte,
                                            std::span<std::uint8_t> found) {
  if (expected.size() != recordSize_ || found.size() < recordSize_ || offsetInRecord >= recordSize_)
    throw std::logic_error("record store out of its record");
  flushWrites();
  const std::uint64_t at = recordIndex * recordSize_;
  StoreOutcome outcome = StoreOutcome::kBeyondEnd;
  const int error =
      files_.storeIfUnchanged(handle_, at, expected, at + offsetInRecord, byte, found, outcome);
  diskPosition_ = kPositionUnknown;
  if (error != 0) fail(writeErrorNumber(error), "writing");
  // What was read ahead shows the file as it now is; a store never grows the file.
  const std::uint64_t stored = at + offsetInRecord;
  if (outcome == StoreOutcome::kStored && stored >= readStart_ && stored < readStart_ + readLength_)
    readRoom_[stored - readStart_] = byte;
  return outcome;
}

std::uint64_t RecordFile::positionInRecords() const { return position_ / recordSize_; }

void RecordFile::seekRecord(std::uint64_t recordIndex) {
  flushWrites();
  if (recordIndex > std::numeric_limits<std::int64_t>::max() / recordSize_)
    fail(EINVAL, "moving in");
  position_ = recordIndex * recordSize_;
}

// The size counts bytes still in the write buffer.
std::uint64_t RecordFile::fileSize() {
  if (!sizeMeasured_) {
    if (int error = files_.size(handle_, measuredSize_); error != 0) fail(error, "measuring");
    sizeMeasured_ = true;
  }
  return std::max(measuredSize_, writtenEnd_);
}

// Once the position reaches the size last measured, the size is measured again: records
// that GT appends while a sweep runs are still read (and so kept by the swap), at the cost
// of one more system call per sweep.
bool RecordFile::atEndMeasured() {
  if (position_ < fileSize()) return false;
  sizeMeasured_ = false;
  return position_ >= fileSize();
}

void RecordFile::flushToDisk() {
  flushWrites();
  if (int error = files_.sync(handle_); error != 0)
    failWithIoError(error, "flushing " + name_ + " to disk");
}

void RecordFile::close() {
  if (!open_) return;
  flushWrites();
  open_ = false;
  dropReadBuffer();
  releaseReservedBeyondEnd();
  if (int error = files_.close(handle_); error != 0) fail(error, "closing");
}

FileStatus RecordFile::status() {
  if (!open_) throw std::logic_error("status of a closed file");
  FileStatus status;
  int error = files_.status(handle_, status);
  if (error != 0) fail(error, "examining");
  return status;
}

void RecordFile::setOwnership(const FileOwnership& ownership) {
  if (int error = files_.setOwnership(handle_, ownership); error != 0)
    failWithIoError(error, "setting the owner of " + name_);
}

// Leaves the file as far as written; failures no longer matter to a program that ends.
void RecordFile::closeQuietly() noexcept {
  if (!open_) return;
  open_ = false;
  writeLength_ = 0;
  if (reserved_ != 0) files_.releaseReserved(handle_);  // whatever the writes reached
  files_.close(handle_);
}

void RecordFile::fail(int error, const char* what) const {
  failWithIoError(error, std::string(what) + " " + name_);
}

}  // namespace talvo
