#include "users/user_file_reader.h"

#include <algorithm>

namespace talvo {

namespace {
constexpr std::size_t kBlockRecords = 372;  // just under 64 KiB a read
}  // namespace

UserFileReader::UserFileReader(DosFiles& files, std::string name)
    : files_(files), name_(std::move(name)) {}

UserFileReader::~UserFileReader() {
  if (open_) files_.close(handle_);
}

int UserFileReader::open() {
  if (int error = files_.open(name_, OpenMode::kReadRegularFile, handle_); error != 0) return error;
  open_ = true;
  if (int error = files_.size(handle_, sizeAtOpen_); error != 0) return error;
  block_.resize(kBlockRecords * kUserRecordSize);
  return 0;
}

// Moves what is left of the block to its front and reads on behind it; false when nothing
// more came.
bool UserFileReader::refill() {
  if (fileEnded_ || !open_) return false;
  std::copy(block_.begin() + std::ptrdiff_t(at_), block_.begin() + std::ptrdiff_t(end_),
            block_.begin());
  end_ -= at_;
  at_ = 0;
  std::size_t got = 0;
  readError_ = files_.read(handle_, std::span(block_).subspan(end_), got);
  end_ += got;
  if (readError_ != 0 || got == 0) fileEnded_ = true;
  return got != 0;
}

bool UserFileReader::next(UserRecordBytes& record) {
  while (end_ - at_ < kUserRecordSize) {
    if (!refill()) {
      leftover_ = end_ - at_;
      return false;
    }
  }
  std::copy_n(block_.begin() + std::ptrdiff_t(at_), kUserRecordSize, record.begin());
  at_ += kUserRecordSize;
  ++recordsRead_;
  return true;
}

}  // namespace talvo
