#pragma once
// Standard output and standard error of talvo-users: text gathered in a buffer and handed
// on in large writes, so that a listing of a million callers costs few system calls.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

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
  explicit Output(OutputSink& sink) : sink_(sink) { buffer_.reserve(kFlushAt + 4096); }

  Output& operator<<(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushAt) flush();
    return *this;
  }
  // Code page 437 bytes, appended as UTF-8.
  Output& putCp437(std::string_view bytes);
  Output& operator<<(char c) {
    buffer_.push_back(c);
    return *this;
  }
  // A number in decimal, the fewest digits, a leading "-" when negative.
  Output& operator<<(std::int64_t number);
  Output& operator<<(std::uint64_t number);
  Output& operator<<(int number) { return *this << std::int64_t(number); }

  // Hands what is gathered to the sink; throws OutputFailed when it cannot take it.
  void flush();

 private:
  static constexpr std::size_t kFlushAt = 1024 * 1024;
  OutputSink& sink_;
  std::string buffer_;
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
