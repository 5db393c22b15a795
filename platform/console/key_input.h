#pragma once
// Key presses from a file descriptor. From a terminal, a special key arrives as an escape
// sequence (ESC [ ... final byte, or ESC O x) and is decoded into one key press; a lone ESC
// is the Escape key. From anything else (scripts, pipes, tests) one byte is one key.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console_device.h"

namespace talvo {

// Special keys, as readKey gives them; any other sequence is kSpecialKey itself.
inline constexpr int kKeyUp = kSpecialKey + 1;
inline constexpr int kKeyDown = kSpecialKey + 2;
inline constexpr int kKeyRight = kSpecialKey + 3;
inline constexpr int kKeyLeft = kSpecialKey + 4;
inline constexpr int kKeyHome = kSpecialKey + 5;
inline constexpr int kKeyEnd = kSpecialKey + 6;
inline constexpr int kKeyInsert = kSpecialKey + 7;
inline constexpr int kKeyDelete = kSpecialKey + 8;
inline constexpr int kKeyPageUp = kSpecialKey + 9;
inline constexpr int kKeyPageDown = kSpecialKey + 10;
inline constexpr int kKeyF1 = kSpecialKey + 11;  // F1 to F12 follow in order

class KeyReader {
 public:
  enum class Mode { kBytes, kTerminalKeys };
  KeyReader(int fd, Mode mode) : fd_(fd), mode_(mode) {}

  // The next key press; nullopt at the end of input (or when reading fails).
  std::optional<int> readKey();
  // Consumes a line feed that directly follows, when reading bytes (CR LF is one Enter).
  void consumeLineFeedAfterReturn();
  // Bytes someone else read from this input: they follow the bytes already read here and
  // come before any still to be read.
  void addBytesReadElsewhere(std::string_view bytes);
  // Bytes already read and not yet taken: the next key needs no wait for input.
  bool hasBufferedInput() const { return begin_ != end_ || atEnd_; }

 private:
  // The next byte; waitMilliseconds < 0 waits for ever. nullopt at the end or on time-out.
  std::optional<std::uint8_t> nextByte(int waitMilliseconds);
  std::optional<std::uint8_t> peekByte(int waitMilliseconds);
  bool fill(int waitMilliseconds);
  int readEscapeSequence();
  int readControlSequence();

  int fd_;
  Mode mode_;
  std::string buffer_;  // bytes read, taken from begin_ on
  std::size_t begin_ = 0, end_ = 0;
  bool atEnd_ = false;
};

}  // namespace talvo
