#include "setup/answers.h"

#include <optional>
#include <string>

#include "setup/setup_program.h"

namespace talvo {

namespace {

constexpr std::uint64_t kDecimalLimit = 2147483648u;  // magnitudes must stay below it
constexpr std::uint64_t kHexLimit = 0x100000000u;     // values must fit in 32 bits

std::optional<int> digitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9')
    value = c - '0';
  else if (c >= 'a' && c <= 'f')
    value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    value = c - 'A' + 10;
  if (value < 0 || value >= base) return std::nullopt;
  return value;
}

// The magnitude of a run of digits that must make up the rest of the answer; nullopt when
// it is empty, holds anything else, or reaches limit.
std::optional<std::uint64_t> magnitudeOf(std::string_view digits, int base, std::uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (char c : digits) {
    std::optional<int> digit = digitValue(c, base);
    if (!digit) return std::nullopt;
    magnitude = magnitude * base + std::uint64_t(*digit);
    if (magnitude >= limit) return std::nullopt;
  }
  return magnitude;
}

std::string_view withoutLeadingSpaces(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string answerOrEnd(InstallRun& run) {
  std::optional<std::string> answer = run.console.readLine();
  if (!answer) endOfInput(run);
  return *answer;
}

}  // namespace

NumberAnswer parseNumberAnswer(std::string_view answer) {
  std::string_view rest = withoutLeadingSpaces(answer);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  bool hex = !rest.empty() && rest.front() == '$';
  if (hex) rest.remove_prefix(1);
  std::optional<std::uint64_t> magnitude =
      hex ? magnitudeOf(rest, 16, kHexLimit) : magnitudeOf(rest, 10, kDecimalLimit);
  if (!magnitude) return {};
  // Two's complement in 32 bits: "$FFFFFFFF" is -1, as the record stores it.
  std::uint32_t bits = std::uint32_t(*magnitude);
  if (negative) bits = std::uint32_t(0u - bits);
  return {std::int32_t(bits), true};
}

std::uint8_t levelFromAnswer(std::string_view answer) {
  return answer.empty() ? std::uint8_t{0x0D} : std::uint8_t(answer.front());
}

NumberAnswer readNumberAnswer(InstallRun& run) { return parseNumberAnswer(answerOrEnd(run)); }

std::uint8_t readLevelAnswer(InstallRun& run) { return levelFromAnswer(answerOrEnd(run)); }

}  // namespace talvo
