/*
 * Turns bytes read from a file descriptor into key presses, one per readKey call. In kTerminalKeys
 * mode an Escape byte starts a timed look at what follows, and a recognised sequence becomes one
 * key code; in kBytes mode each byte is returned as it came. All reading goes through peekByte,
 * which calls fill only once the bytes between begin_ and end_ are used up.
 */
#include "platform/console/key_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace talvo {

namespace {
constexpr std::uint8_t kEscape = 0x1B;
// How long the rest of an escape sequence may take to arrive; a terminal sends it at once,
// a person pressing Escape and then a key takes far longer.
constexpr int kSequenceWaitMilliseconds = 50;
// A sequence with no final byte within this many bytes is given up as kSpecialKey; what follows it
// is read as ordinary keys.
constexpr std::size_t kLongestSequence = 32;

int keyOfFinalByte(std::uint8_t final) {
  switch (final) {
    case 'A':
      return kKeyUp;
    case 'B':
      return kKeyDown;
    case 'C':
      return kKeyRight;
    case 'D':
      return kKeyLeft;
    case 'H':
      return kKeyHome;
    case 'F':
      return kKeyEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      // Relies on consecutive function key codes: 'R' gives kKeyF1 + 2.
      return kKeyF1 + (final - 'P');
    default:
      return kSpecialKey;
  }
}

// Stops at the first non-digit, so "5;2" gives 5 and an empty string 0, which keyOfNumber maps to
// kSpecialKey. The limit stops growth at 10009 at most, far from overflow.
int leadingNumber(const std::string& parameters) {
  int number = 0;
  for (char c : parameters) {
    if (c < '0' || c > '9' || number > 1000) break;
    number = number * 10 + (c - '0');
  }
  return number;
}

// ESC [ n ~ keys of the VT220 keypad and function keys.
int keyOfNumber(int number) {
  switch (number) {
    case 1:
    case 7:
      return kKeyHome;
    case 2:
      return kKeyInsert;
    case 3:
      return kKeyDelete;
    case 4:
    case 8:
      return kKeyEnd;
    case 5:
      return kKeyPageUp;
    case 6:
      return kKeyPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return kKeyF1 + (number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      // The numbering skips 16 and 22, so each run has its own offset: 17 gives kKeyF1 + 5, 23
      // gives kKeyF1 + 10.
      return kKeyF1 + 5 + (number - 17);
    case 23:
    case 24:
      return kKeyF1 + 10 + (number - 23);
    default:
      return kSpecialKey;
  }
}
}  // namespace

std::optional<int> KeyReader::readKey() {
  std::optional<std::uint8_t> byte = nextByte(-1);
  if (!byte) return std::nullopt;
  if (mode_ == Mode::kTerminalKeys && *byte == kEscape) return readEscapeSequence();
  return *byte;
}

void KeyReader::consumeLineFeedAfterReturn() {
  if (mode_ != Mode::kBytes) return;
  // Peeks without a time limit, so a byte other than a line feed stays for the next readKey.
  std::optional<std::uint8_t> next = peekByte(-1);
  if (next == std::uint8_t{'\n'}) ++begin_;
}

int KeyReader::readEscapeSequence() {
  std::optional<std::uint8_t> next = peekByte(kSequenceWaitMilliseconds);
  if (next == std::uint8_t{'['}) {
    ++begin_;
    return readControlSequence();
  }
  if (next == std::uint8_t{'O'}) {
    ++begin_;
    std::optional<std::uint8_t> final = nextByte(kSequenceWaitMilliseconds);
    return final ? keyOfFinalByte(*final) : kSpecialKey;
  }
  return kEscape;  // a lone Escape; a byte after it is a key of its own
}

// Parameter and intermediate bytes up to the final byte (0x40-0x7E).
int KeyReader::readControlSequence() {
  std::string parameters;
  for (std::size_t length = 0; length < kLongestSequence; ++length) {
    std::optional<std::uint8_t> byte = nextByte(kSequenceWaitMilliseconds);
    if (!byte) return kSpecialKey;
    if (*byte >= 0x40 && *byte <= 0x7E) {
      // "ESC [ A" and "ESC [ 1 A" both give kKeyUp; other parameters, as in "ESC [ 1 ; 5 A", give
      // kSpecialKey.
      if (*byte != '~')
        return parameters.empty() || parameters == "1" ? keyOfFinalByte(*byte) : kSpecialKey;
      return keyOfNumber(leadingNumber(parameters));
    }
    if (*byte < 0x20 || *byte > 0x3F) return kSpecialKey;  // not part of a sequence: give up
    parameters.push_back(static_cast<char>(*byte));
  }
  return kSpecialKey;
}

std::optional<std::uint8_t> KeyReader::nextByte(int waitMilliseconds) {
  std::optional<std::uint8_t> byte = peekByte(waitMilliseconds);
  if (byte) ++begin_;
  return byte;
}

std::optional<std::uint8_t> KeyReader::peekByte(int waitMilliseconds) {
  if (begin_ == end_ && !fill(waitMilliseconds)) return std::nullopt;
  return static_cast<std::uint8_t>(buffer_[begin_]);
}

// Unread bytes keep their place ahead of the added ones, which can be read even after atEnd_ is
// set.
void KeyReader::addBytesReadElsewhere(std::string_view bytes) {
  buffer_ = buffer_.substr(begin_, end_ - begin_) + std::string(bytes);
  begin_ = 0;
  end_ = buffer_.size();
}

// Overwrites the buffer, so it may run only when no byte is unread. A negative wait skips the poll
// and blocks in read. A timeout leaves later reads possible, while end of input or a read error
// sets atEnd_ for good.
bool KeyReader::fill(int waitMilliseconds) {
  if (atEnd_) return false;
  if (waitMilliseconds >= 0) {
    pollfd ready{fd_, POLLIN, 0};
    int polled;
    do polled = ::poll(&ready, 1, waitMilliseconds);
    while (polled < 0 && errno == EINTR);
    if (polled <= 0) return false;
  }
  char chunk[256];
  ssize_t got;
  do got = ::read(fd_, chunk, sizeof chunk);
  while (got < 0 && errno == EINTR);
  if (got <= 0) {
    atEnd_ = true;
    return false;
  }
  buffer_.assign(chunk, static_cast<std::size_t>(got));
  begin_ = 0;
  end_ = buffer_.size();
  return true;
}

}  // namespace talvo
