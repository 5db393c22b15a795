// The set-up program's input on any bytes: the typed answers agree with a plain reading of
// the number rules and print back to themselves, and the key decoder gives every byte back
// when reading bytes, and the keys a terminal encoded when reading terminal keys.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/key_input.h"
#include "setup/answers.h"
#include "tests/fuzz/fuzz_targets.h"

namespace talvo::fuzz {

namespace {

// Longer inputs are cut here, so that the keys a terminal would send fit a pipe's buffer.
constexpr std::size_t kLongestInput = 8192;

// The number rules in their plainest words: spaces, a sign, then decimal digits below
// 2^31 or '$' and hex digits within 32 bits, and nothing else.
NumberAnswer expectedNumber(std::string_view answer) {
  std::string_view rest = answer.substr(std::min(answer.find_first_not_of(' '), answer.size()));
  bool negative = rest.starts_with('-');
  if (negative || rest.starts_with('+')) rest.remove_prefix(1);
  const bool hex = rest.starts_with('$');
  if (hex) rest.remove_prefix(1);
  if (rest.empty()) return {};
  std::uint64_t magnitude = 0;
  auto [end, error] =
      std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, hex ? 16 : 10);
  if (error != std::errc() || end != rest.data() + rest.size()) return {};
  if (magnitude >= (hex ? 0x100000000u : 0x80000000u)) return {};
  std::uint32_t bits = std::uint32_t(magnitude);
  if (negative) bits = 0u - bits;
  return {std::int32_t(bits), true};
}

// The value as a hex answer: "$" and its digits.
std::string hexOf(std::uint32_t value) {
  char answer[16] = {'$'};
  char* end = std::to_chars(answer + 1, answer + sizeof answer, value, 16).ptr;
  return std::string(answer, end);
}

void checkAnswers(std::string_view answer) {
  const NumberAnswer parsed = parseNumberAnswer(answer);
  const NumberAnswer expected = expectedNumber(answer);
  require(parsed.valid == expected.valid, "an answer is valid as the number rules say");
  if (!parsed.valid) {
    require(parsed.value == 0, "an invalid answer gives 0");
  } else {
    require(parsed.value == expected.value, "a number's value as the rules say");
    // Printed back, in hex always and in decimal within the decimal range, it reads the same.
    NumberAnswer hex = parseNumberAnswer(hexOf(std::uint32_t(parsed.value)));
    require(hex.valid && hex.value == parsed.value, "the value in hex reads back");
    if (parsed.value != INT32_MIN) {
      NumberAnswer decimal = parseNumberAnswer(std::to_string(parsed.value));
      require(decimal.valid && decimal.value == parsed.value, "the value in decimal reads back");
    }
  }
  const std::uint8_t level = levelFromAnswer(answer);
  require(level == (answer.empty() ? 0x0D : std::uint8_t(answer[0])),
          "a level is the answer's first byte, or CR");
}

// The keys a reader of the mode gives for bytes sent down a pipe, to the end of input; after
// each Enter the reader drops a line feed that follows, as the console does.
std::vector<int> keysOf(const std::string& bytes, KeyReader::Mode mode) {
  int ends[2];
  require(::pipe(ends) == 0, "a pipe for the keys");
  require(::write(ends[1], bytes.data(), bytes.size()) == ssize_t(bytes.size()),
          "the keys fit the pipe");
  ::close(ends[1]);
  KeyReader reader(ends[0], mode);
  std::vector<int> keys;
  while (std::optional<int> key = reader.readKey()) {
    keys.push_back(*key);
    if (*key == '\r') reader.consumeLineFeedAfterReturn();
    require(keys.size() <= bytes.size(), "no more keys than bytes");
  }
  ::close(ends[0]);
  return keys;
}

// What a terminal sends for each special key, in one of its forms.
struct KeySequence {
  int key;
  const char* bytes;
};
constexpr KeySequence kSequences[] = {
    {kKeyUp, "\x1b[A"},
    {kKeyDown, "\x1b[B"},
    {kKeyRight, "\x1bOC"},
    {kKeyLeft, "\x1b[1D"},
    {kKeyHome, "\x1b[H"},
    {kKeyEnd, "\x1b[4~"},
    {kKeyInsert, "\x1b[2~"},
    {kKeyDelete, "\x1b[3;5~"},
    {kKeyPageUp, "\x1b[5~"},
    {kKeyPageDown, "\x1b[6~"},
    {kKeyF1, "\x1bOP"},
    {kKeyF1 + 3, "\x1b[1S"},
    {kKeyF1 + 4, "\x1b[15~"},
    {kKeyF1 + 5, "\x1b[17~"},
    {kKeyF1 + 9, "\x1b[21~"},
    {kKeyF1 + 11, "\x1b[24~"},
    {kSpecialKey, "\x1b[99~"},
    {kSpecialKey, "\x1b[2J"},
    {0x1B, "\x1b"},  // a lone Escape, when no '[' or 'O' follows
};

// Bytes as keys: every byte one key, CR LF one Enter.
void checkByteKeys(const std::string& bytes) {
  std::vector<int> expected;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    expected.push_back(static_cast<unsigned char>(bytes[i]));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
  }
  require(keysOf(bytes, KeyReader::Mode::kBytes) == expected, "every byte is one key");
}

// Any bytes as terminal keys: keys of their kind, and the plain ones the bytes' own.
void checkTerminalKeys(const std::string& bytes) {
  std::size_t next = 0;
  for (int key : keysOf(bytes, KeyReader::Mode::kTerminalKeys)) {
    require((key >= 0 && key <= 0xFF) || (key >= kSpecialKey && key <= kKeyF1 + 11),
            "a key is a byte or a special key");
    if (key > 0xFF) continue;
    next = bytes.find(char(key), next);
    require(next != std::string::npos, "plain keys come in the order of their bytes");
    ++next;
  }
}

// The input read as keys (plain bytes below 0x80 but Escape, and special keys), encoded as a
// terminal sends them, decodes to the same keys. A lone Escape is one only when what follows
// does not start a sequence.
void checkEncodedKeys(std::string_view input) {
  std::vector<KeySequence> sent;
  for (char c : input) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      sent.push_back(kSequences[byte % std::size(kSequences)]);
    } else if (byte != 0x1B) {
      sent.push_back({byte, nullptr});
    }
  }
  // From the end, so that each Escape knows the first byte that will follow it.
  std::vector<int> keys;
  std::vector<std::string> items;
  for (std::size_t i = sent.size(); i-- > 0;) {
    char following = items.empty() ? '\0' : items.back()[0];
    if (sent[i].key == 0x1B && (following == '[' || following == 'O')) continue;
    keys.push_back(sent[i].key);
    items.push_back(sent[i].bytes ? sent[i].bytes : std::string(1, char(sent[i].key)));
  }
  std::reverse(keys.begin(), keys.end());
  std::string bytes;
  for (std::size_t i = items.size(); i-- > 0;) bytes += items[i];
  require(keysOf(bytes, KeyReader::Mode::kTerminalKeys) == keys,
          "the keys a terminal sends decode back");
}

}  // namespace

void fuzzSetupInput(Input input) {
  const std::string bytes(reinterpret_cast<const char*>(input.data()),
                          std::min<std::size_t>(input.size(), kLongestInput));
  checkAnswers(bytes);
  checkByteKeys(bytes);
  checkTerminalKeys(bytes);
  checkEncodedKeys(bytes);
}

}  // namespace talvo::fuzz
