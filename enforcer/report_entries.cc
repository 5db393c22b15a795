/*
 * Builds the report texts as strings in memory and touches no file. Small helpers append one piece
 * or line to a string the caller owns, and the two entry functions put such lines together in a
 * fixed order. The functions that return a string run the same appending code on an empty one, so
 * both forms give identical bytes. Nothing is kept between calls.
 */
#include "enforcer/report_entries.h"

#include <charconv>
#include <string_view>

namespace talvo {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kEntryRule = "______________________________________________";
static_assert(kEntryRule.size() == 46);

void appendNumber(std::string& out, std::int32_t value) {
  // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion cannot run out
  // of room and its error is not looked at. No NUL is written: the length comes from the end
  // pointer.
  char digits[12];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, std::size_t(end - digits));
}

// The pieces of one line, then its end.
template <typename... Pieces>
void appendLine(std::string& out, const Pieces&... pieces) {
  ((out += pieces), ...);
  // With no pieces the fold above adds nothing and the line is this CR LF alone, which is how
  // upgradeNote gets its blank lines.
  out += kLineEnd;
}

// Kilobytes 1200 and files 7 give "   Kilobytes uploaded 1200 in 7 files"; one file still reads "1
// files".
void appendCounts(std::string& out, std::string_view what, std::int32_t kilobytes,
                  std::int32_t files) {
  out += what;
  appendNumber(out, kilobytes);
  out += " in ";
  appendNumber(out, files);
  appendLine(out, " files");
}

// The five lines that both entries show of the caller: name (all 31 bytes, padding and NUL
// bytes included), last logon, level, uploads, downloads.
void appendCallerLines(std::string& out, const UserRecord& r) {
  appendLine(out, "   This record :", textOf(r.userName));
  appendLine(out, "   Last logon  : ", textOf(r.lastLogonDate), " at ", textOf(r.lastLogonTime));
  // The level is shown as the character its byte stands for: 65 appears as A.
  appendLine(out, "   Access level ", char(r.accessLevel));
  appendCounts(out, "   Kilobytes uploaded ", r.kbUploaded, r.filesUploaded);
  appendCounts(out, "   Kilobytes downloaded ", r.kbDownloaded, r.filesDownloaded);
}

void appendRatioLine(std::string& out, const RatioResults& results) {
  appendLine(out, "   USER'S RATIO IS 1:", results.ratioText);
}

template <typename Append>
std::string built(Append append) {
  std::string bytes;
  append(bytes);
  return bytes;
}

}  // namespace

std::string offenderHeading(const RatioConfig& config) {
  std::string_view kind;
  switch (foldedBasis(config)) {
    case 'F':
      kind = "FILE";
      break;
    case 'B':
      kind = "BYTE";
      break;
    default:
      // An empty heading lets the caller write the result without testing the basis first.
      return {};
  }
  std::string bytes;
  appendLine(bytes, "            THE FOLLOWING IS A LIST OF ", kind, " TALVOS");
  // Parentheses are needed here: with braces this would be a string of two characters, not 58
  // underscores.
  appendLine(bytes, std::string(58, '_'));
  return bytes;
}

// ratioValue 0 is what an offender without uploads on the basis has; ratioText was then
// not set for this record, so it is not shown.
void appendOffenderEntry(std::string& out, const UserRecord& record, const RatioResults& results) {
  appendCallerLines(out, record);
  if (results.ratioValue != 0) {
    appendRatioLine(out, results);
  } else {
    appendLine(out, "   USER'S RATIO CANNOT BE COMPUTED WHEN THERE IS 0 UPLOADS");
  }
  appendLine(out, kEntryRule);
}

// The ratio line is written without a look at ratioValue, so results must hold the ratioText of
// this same record.
void appendReinstatedEntry(std::string& out, const UserRecord& record,
                           const RatioResults& results) {
  appendLine(out, "FOLLOWING USER HAS UPLOADED ENOUGH TO NO LONGER BE A TALVO");
  appendCallerLines(out, record);
  appendRatioLine(out, results);
}

std::string offenderEntry(const UserRecord& record, const RatioResults& results) {
  return built([&](std::string& out) { appendOffenderEntry(out, record, results); });
}

std::string reinstatedEntry(const UserRecord& record, const RatioResults& results) {
  return built([&](std::string& out) { appendReinstatedEntry(out, record, results); });
}

std::string upgradeNote() {
  std::string bytes;
  appendLine(bytes);
  appendLine(bytes, "   **** USER HAS BEEN AUTOMATICALLY UPGRADED ****");
  appendLine(bytes);
  return bytes;
}

}  // namespace talvo
