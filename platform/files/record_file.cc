#include "platform/files/record_file.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/files/write_error.h"
#include "platform/program_end.h"

namespace talvo {

namespace {
constexpr std::size_t kBufferBytes = 64 * 1024;
}  // namespace

RecordFile::RecordFile(DosFiles& files, std::string name, std::size_t recordSize)
    : files_(files), name_(std::move(name)), recordSize_(recordSize) {}

RecordFile::~RecordFile() { closeQuietly(); }

int RecordFile::opened(int result, bool empty) {
  if (result != 0) return result;
  open_ = true;
  position_ = diskPosition_ = readStart_ = writtenEnd_ = 0;
  readBuffer_.clear();
  writeBuffer_.clear();
  sizeMeasured_ = empty;  // a file just created is known to be empty
  measuredSize_ = 0;
  return 0;
}

int RecordFile::openExisting() {
  return opened(files_.open(name_, OpenMode::kReadWriteExisting, handle_), false);
}

int RecordFile::createAnew() {
  return opened(files_.open(name_, OpenMode::kCreateAnew, handle_), true);
}

bool RecordFile::isOpen() const { return open_; }

void RecordFile::readRecord(std::span<std::uint8_t> record) {
  if (record.size() < recordSize_) throw std::logic_error("record buffer too small");
  flushWrites();
  bool buffered =
      position_ >= readStart_ && position_ + recordSize_ <= readStart_ + readBuffer_.size();
  if (!buffered) fillReadBuffer();
  if (position_ + recordSize_ > readStart_ + readBuffer_.size()) fail(kShortReadError, "reading");
  auto from = readBuffer_.begin() + std::ptrdiff_t(position_ - readStart_);
  std::copy(from, from + std::ptrdiff_t(recordSize_), record.begin());
  position_ += recordSize_;
}

// Reads ahead from the position: as many whole records as fit in the buffer.
void RecordFile::fillReadBuffer() {
  dropReadBuffer();
  moveDiskTo(position_);
  readBuffer_.resize(std::max<std::size_t>(1, kBufferBytes / recordSize_) * recordSize_);
  std::size_t got = 0;
  int error = files_.read(handle_, readBuffer_, got);
  diskPosition_ += got;
  readBuffer_.resize(got);
  readStart_ = position_;
  if (error != 0) fail(error, "reading");
}

void RecordFile::writeRecord(std::span<const std::uint8_t> record) {
  if (record.size() < recordSize_) throw std::logic_error("record buffer too small");
  dropReadBuffer();
  writeBuffer_.insert(writeBuffer_.end(), record.begin(),
                      record.begin() + std::ptrdiff_t(recordSize_));
  position_ += recordSize_;
  writtenEnd_ = std::max(writtenEnd_, position_);
  if (writeBuffer_.size() >= kBufferBytes) flushWrites();
}

void RecordFile::flushWrites() {
  if (writeBuffer_.empty()) return;
  moveDiskTo(position_ - writeBuffer_.size());
  std::size_t written = 0;
  int error = files_.write(handle_, writeBuffer_, written);
  diskPosition_ += written;
  if (error != 0) fail(writeErrorNumber(error), "writing");
  if (written < writeBuffer_.size()) fail(kShortWriteError, "writing");
  writeBuffer_.clear();
}

void RecordFile::dropReadBuffer() {
  readBuffer_.clear();
  readStart_ = 0;
}

void RecordFile::moveDiskTo(std::uint64_t bytePosition) {
  if (diskPosition_ == bytePosition) return;
  if (int error = files_.seek(handle_, bytePosition); error != 0) fail(error, "moving in");
  diskPosition_ = bytePosition;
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
bool RecordFile::atEnd() {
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
  if (int error = files_.close(handle_); error != 0) fail(error, "closing");
}

FileStatus RecordFile::status(bool settled) {
  if (!open_) throw std::logic_error("status of a closed file");
  FileStatus status;
  int error = settled ? files_.settledStatus(handle_, status) : files_.status(handle_, status);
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
  std::uint64_t start = position_ - writeBuffer_.size();
  bool placed = diskPosition_ == start || files_.seek(handle_, start) == 0;
  if (!writeBuffer_.empty() && placed) {
    std::size_t written = 0;
    files_.write(handle_, writeBuffer_, written);
  }
  files_.close(handle_);
}

void RecordFile::fail(int error, const char* what) const {
  failWithIoError(error, std::string(what) + " " + name_);
}

}  // namespace talvo
