#pragma once
// Formats a text at the end of a string through a pointer, into room taken up front: pieces
// whose sizes the compiler knows are copied inline and numbers go in without a string of
// their own, so the lines of a sweep over a million callers cost little more than their bytes.

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace talvo {

// A byte of a caller's text as it is shown: control bytes but NUL become spaces.
inline char shownByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte != 0 && byte < 0x20) || byte == 0x7F ? ' ' : c;
}

// A caller's text with shownByte applied to every byte.
inline std::string shownText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) c = shownByte(c);
  return shown;
}

class TextBuilder {
 public:
  // Takes room for at most most more bytes; the string is cut to what was put when the
  // builder ends.
  TextBuilder(std::string& out, std::size_t most) : out_(out), start_(out.size()) {
    out_.resize(start_ + most);
    at_ = out_.data() + start_;
  }
  ~TextBuilder() { out_.resize(std::size_t(at_ - out_.data())); }
  TextBuilder(const TextBuilder&) = delete;
  TextBuilder& operator=(const TextBuilder&) = delete;

  template <std::size_t N>
  TextBuilder& put(const char (&literal)[N]) {  // a string literal, without its NUL
    std::memcpy(at_, literal, N - 1);
    at_ += N - 1;
    return *this;
  }
  template <std::size_t N>
  TextBuilder& put(const std::array<char, N>& field) {
    std::memcpy(at_, field.data(), N);
    at_ += N;
    return *this;
  }
  // A caller's text as a terminal may safely show it: every control byte but NUL (GT's
  // padding) becomes a space, so that no name can move a cursor or start an escape sequence.
  template <std::size_t N>
  TextBuilder& putShown(const std::array<char, N>& field) {
    for (char c : field) *at_++ = shownByte(c);
    return *this;
  }
  TextBuilder& put(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
    return *this;
  }
  TextBuilder& put(char c) {
    *at_++ = c;
    return *this;
  }
  TextBuilder& number(std::int32_t value) {  // in decimal, at most 11 bytes
    at_ = std::to_chars(at_, at_ + 11, value).ptr;
    return *this;
  }

 private:
  std::string& out_;
  std::size_t start_;
  char* at_;
};

}  // namespace talvo
