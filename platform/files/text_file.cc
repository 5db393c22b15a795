#include "platform/files/text_file.h"

#include <cstdint>
#include <span>

#include "platform/files/write_error.h"
#include "platform/program_end.h"

namespace talvo {

namespace {
constexpr std::size_t kReadBufferBytes = 64 * 1024;
constexpr std::size_t kEntrySlack = 4096;

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
}  // namespace

TextFileWriter::TextFileWriter(DosFiles& files, std::string name)
    : files_(files), name_(std::move(name)) {}

// Leaves the file as far as written; failures no longer matter to a program that ends.
TextFileWriter::~TextFileWriter() {
  if (!open_) return;
  std::size_t written = 0;
  if (!buffer_.empty()) files_.write(handle_, bytesOf(buffer_), written);
  files_.close(handle_);
}

int TextFileWriter::createAnew() {
  int result = files_.open(name_, OpenMode::kCreateAnew, handle_);
  if (result == 0) {
    open_ = true;
    buffer_.clear();
    buffer_.reserve(kBufferBytes + kEntrySlack);  // a block and the entry that fills it
  }
  return result;
}

bool TextFileWriter::isOpen() const { return open_; }

void TextFileWriter::write(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= kBufferBytes) flushBuffer();
}

void TextFileWriter::writeLine(std::string_view bytes) {
  write(bytes);
  write("\r\n");
}

void TextFileWriter::close() {
  if (!open_) return;
  flushBuffer();
  open_ = false;
  if (int error = files_.close(handle_); error != 0) failWithIoError(error, "closing " + name_);
}

void TextFileWriter::flushBuffer() {
  if (buffer_.empty()) return;
  std::size_t written = 0;
  int error = files_.write(handle_, bytesOf(buffer_), written);
  buffer_.erase(0, written);  // what is left is what the destructor may still try
  if (error != 0) failWithIoError(writeErrorNumber(error), "writing " + name_);
  if (!buffer_.empty()) failWithIoError(kShortWriteError, "writing " + name_);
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
