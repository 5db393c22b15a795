#pragma once
// Standard output and standard error of talvo-users: text gathered in a buffer and handed
// on in large writes, so that a listing of a million callers costs few system calls.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "users/shown_text.h"

namespace talvo {

// Where the bytes go: a file descriptor in the program, a string in tests.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Writes all bytes; 0 or the errno of the failed write.
  virtual int write(std::string_view bytes) = 0;
};

// A write to the sink failed (a full disk, a reader that has gone).
class OutputFailed : public std::runtime_error {
 public:
  explicit OutputFailed(int error) : std::runtime_error("output failed"), error_(error) {}
  int error() const { return error_; }

 private:
  int error_;
};

class Output {
 public:
  explicit Output(OutputSink& sink)
      : sink_(sink),
        buffer_(std::make_unique_for_overwrite<char[]>(kFlushAt + kRoomAfterFlushAt)) {}

  Output& operator<<(std::string_view text);
  Output& operator<<(char c) { return *this << std::string_view(&c, 1); }
  // A number in decimal, the fewest digits, a leading "-" when negative.
  Output& operator<<(std::int64_t number);
  Output& operator<<(std::uint64_t number);
  Output& operator<<(int number) { return *this << std::int64_t(number); }

  // Room for at most `bytes` bytes at the end of the buffer, to be written in place;
  // used(end) then takes what was written, up to end. See InPlace.
  char* room(std::size_t bytes);
  void used(char* end);

  // Hands what is gathered to the sink; throws OutputFailed when it cannot take it.
  void flush();

 private:
  static constexpr std::size_t kFlushAt = 1024 * 1024;
  static constexpr std::size_t kRoomAfterFlushAt = 64 * 1024;  // more than any line needs
  OutputSink& sink_;
  // Not filled in advance: standard error's buffer, mostly unused, takes no memory.
  std::unique_ptr<char[]> buffer_;
  std::size_t room_ = kFlushAt + kRoomAfterFlushAt;  // grown only for a text larger than it
  std::size_t size_ = 0;                             // bytes gathered
};

// A text written straight into the output's buffer, without a copy between: a line of the
// listing is put together where it is sent from. It takes room for at most `most` bytes,
// which the caller works out from the line's parts; done() hands it to the output. Nothing
// else is written to the output before done().
class InPlace {
 public:
  InPlace(Output& out, std::size_t most) : out_(out), at_(out.room(most)) {}

  InPlace& operator<<(std::string_view text) {
    // std::copy, not memcpy: an empty text may have no data at all.
    at_ = std::copy(text.begin(), text.end(), at_);
    return *this;
  }
  InPlace& operator<<(char c) {
    *at_++ = c;
    return *this;
  }
  // A number in decimal, as Output writes it: at most 20 bytes.
  InPlace& operator<<(std::int64_t number) {
    at_ = std::to_chars(at_, at_ + kMostDigits, number).ptr;
    return *this;
  }
  InPlace& operator<<(std::uint64_t number) {
    at_ = std::to_chars(at_, at_ + kMostDigits, number).ptr;
    return *this;
  }
  InPlace& operator<<(int number) { return *this << std::int64_t(number); }

  void spaces(std::size_t count) {
    std::memset(at_, ' ', count);
    at_ += count;
  }
  // cp437 as the table writes it: at most GlyphTable::kMostBytes bytes for each of its bytes.
  void glyphs(std::string_view cp437, const GlyphTable& table) { at_ = table.write(at_, cp437); }

  void done() { out_.used(at_); }

  static constexpr std::size_t kMostDigits = 20;  // "-9223372036854775808"

 private:
  Output& out_;
  char* at_;
};

// A sink on a file descriptor: standard output or standard error.
class DescriptorSink : public OutputSink {
 public:
  explicit DescriptorSink(int descriptor) : descriptor_(descriptor) {}
  int write(std::string_view bytes) override;

 private:
  int descriptor_;
};

}  // namespace talvo
