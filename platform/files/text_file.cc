#include "platform/files/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>

#include "platform/files/full_block.h"
#include "platform/files/write_error.h"
#include "platform/process/program_end.h"

namespace talvo {

namespace {
constexpr std::size_t kReadBufferBytes = 64 * 1024;
constexpr std::size_t kEntrySlack = 4096;
// Room on disk is set aside once a file has outgrown its first block, as much again as it
// has (at least this much, at most the second), and given back at the close.
constexpr std::uint64_t kLeastReserve = 4 * 1024 * 1024;
constexpr std::uint64_t kMostReserve = 64 * 1024 * 1024;
constexpr std::uint64_t kWritebackBytes = 8 * 1024 * 1024;

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
}  // namespace

TextFileWriter::TextFileWriter(DosFiles& files, std::string name)
    : files_(files), name_(std::move(name)) {}

TextFileWriter::TextFileWriter(DosFiles& files, std::string name, std::string temporaryName)
    : files_(files), name_(std::move(name)), temporaryName_(std::move(temporaryName)) {}

// Failures no longer matter to a program that ends.
TextFileWriter::~TextFileWriter() {
  if (open_) {
    releaseReserved();
    files_.close(handle_);
  }
  if (temporaryLeft_) files_.erase(temporaryName_);
}

int TextFileWriter::createAnew() {
  FileStatus replaced;
  bool replacing = false;
  if (!temporaryName_.empty()) {
    const int error = files_.status(name_, replaced);
    if (error != 0 && error != ENOENT) return error;
    replacing = error == 0;
  }
  // A symbolic link is replaced itself, whatever it points at; only a file of the directory
  // can be a special file or carry the DOS read-only attribute.
  if (replacing && replaced.symbolicLink) replacing = false;
  if (replacing && !replaced.regularFile) return kNotRegularFile;
  if (replacing && (replaced.ownership.permissions & 0200) == 0) return EACCES;  // read-only
  int result = files_.open(openedName(), OpenMode::kCreateAnew, handle_);
  if (result == 0) {
    open_ = true;
    temporaryLeft_ = !temporaryName_.empty();
    written_ = reserved_ = writebackStarted_ = 0;
    buffer_.clear();
    buffer_.reserve(kBufferBytes + kEntrySlack);  // a block and the entry that fills it
    // Only from the file itself: a name planted as a link (hard or symbolic) must not lend
    // the new file the owner or the permissions of whatever it points at.
    if (replacing && replaced.links == 1) {
      takeOverOwnership(replaced.ownership);
    } else if (newFilePermissions_) {
      if (int error = files_.setPermissions(handle_, *newFilePermissions_); error != 0)
        failWithIoError(error, "setting the permissions of " + name_);
    }
  }
  return result;
}

// The board reads its bulletin as before, and the callers' names in a report are readable
// by no more users than before. Never a set-id bit: the new file is only text.
void TextFileWriter::takeOverOwnership(const FileOwnership& old) {
  FileOwnership kept = old;
  kept.permissions &= 0777;
  if (int error = files_.setOwnership(handle_, kept); error != 0)
    failWithIoError(error, "setting the owner of " + name_);
}

void TextFileWriter::discard() {
  if (open_) {
    open_ = false;
    buffer_.clear();
    releaseReserved();
    files_.close(handle_);
  }
  if (temporaryLeft_) files_.erase(temporaryName_);
  temporaryLeft_ = false;
}

void TextFileWriter::publish() {
  if (!open_) return;
  flushBuffer();
  if (int error = files_.sync(handle_); error != 0)
    failWithIoError(error, "flushing " + name_ + " to disk");
  close();
  if (temporaryName_.empty()) return;
  if (int error = files_.replace(temporaryName_, name_); error != 0)
    failWithIoError(error, "renaming " + temporaryName_ + " to " + name_);
  temporaryLeft_ = false;
}

void TextFileWriter::write(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= kBufferBytes) writeFullBlock();
}

void TextFileWriter::writeLine(std::string_view bytes) {
  write(bytes);
  write("\r\n");
}

void TextFileWriter::close() {
  if (!open_) return;
  flushBuffer();
  releaseReserved();
  open_ = false;
  if (int error = files_.close(handle_); error != 0) failWithIoError(error, "closing " + name_);
}

void TextFileWriter::flushBuffer() { writeBuffered(buffer_.size()); }

// Up to the last page boundary the buffer reaches (see full_block.h).
void TextFileWriter::writeFullBlock() { writeBuffered(fullBlockLength(written_, buffer_.size())); }

void TextFileWriter::writeBuffered(std::size_t length) {
  if (length == 0) return;
  reserveAhead(length);
  std::size_t written = 0;
  int error = files_.write(handle_, bytesOf(buffer_).first(length), written);
  written_ += written;
  buffer_.erase(0, written);  // what is left is what the destructor may still try
  if (error != 0) failWithIoError(writeErrorNumber(error), "writing " + name_);
  if (written < length) failWithIoError(kShortWriteError, "writing " + name_);
  startWriteback();
}

// A large report (one with room set aside) goes to the disk as it grows, a few megabytes
// at a time, so that its flush at the end has little left to wait for.
void TextFileWriter::startWriteback() {
  if (reserved_ == 0 || written_ < writebackStarted_ + kWritebackBytes) return;
  files_.startWriteback(handle_, writebackStarted_, written_ - writebackStarted_);
  writebackStarted_ = written_;
}

// A report of a million callers is written in a fraction of the time when its blocks are
// allocated ahead; a small one never is.
void TextFileWriter::reserveAhead(std::size_t bytes) {
  if (written_ == 0 || written_ + bytes <= reserved_) return;
  const std::uint64_t from = std::max(reserved_, written_);
  const std::uint64_t to = written_ + bytes + std::clamp(written_, kLeastReserve, kMostReserve);
  files_.reserve(handle_, from, to - from);
  reserved_ = to;
}

// The room set aside beyond the last byte goes back to the file system; like setting it
// aside, a hint whose failure loses no byte of the file.
void TextFileWriter::releaseReserved() {
  if (reserved_ <= written_) return;
  reserved_ = written_;
  files_.releaseReserved(handle_);
}

TextFileReader::TextFileReader(DosFiles& files, std::string name)
    : files_(files), name_(std::move(name)) {}

TextFileReader::~TextFileReader() {
  if (open_) files_.close(handle_);
}

int TextFileReader::open() {
  int result = files_.open(name_, OpenMode::kReadExisting, handle_);
  if (result == 0) {
    open_ = true;
    buffer_.clear();
    next_ = 0;
    ended_ = false;
  }
  return result;
}

std::optional<std::string> TextFileReader::readLine(std::size_t maxChars) {
  int byte = nextByte();
  if (byte < 0) return std::nullopt;
  std::string line;
  while (byte >= 0 && byte != '\r' && byte != '\n') {
    if (line.size() < maxChars) line.push_back(char(byte));
    byte = nextByte();
  }
  if (byte == '\r') {
    int following = nextByte();
    if (following >= 0 && following != '\n') --next_;  // the first byte of the next line
  }
  return line;
}

void TextFileReader::close() {
  if (!open_) return;
  open_ = false;
  if (int error = files_.close(handle_); error != 0) failWithIoError(error, "closing " + name_);
}

int TextFileReader::nextByte() {
  if (next_ < buffer_.size()) return static_cast<unsigned char>(buffer_[next_++]);
  if (ended_) return -1;
  buffer_.resize(kReadBufferBytes);
  std::size_t got = 0;
  int error =
      files_.read(handle_, {reinterpret_cast<std::uint8_t*>(buffer_.data()), buffer_.size()}, got);
  buffer_.resize(got);
  next_ = 0;
  if (error != 0) failWithIoError(error, "reading " + name_);
  if (got == 0) {
    ended_ = true;
    return -1;
  }
  return static_cast<unsigned char>(buffer_[next_++]);
}

}  // namespace talvo
