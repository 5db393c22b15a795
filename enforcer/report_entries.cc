#include "enforcer/report_entries.h"

#include <string_view>

namespace talvo {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string line(std::string_view text) {
  std::string bytes(text);
  bytes += kLineEnd;
  return bytes;
}

// The five lines that both entries show of the caller: name (all 31 bytes, padding and NUL
// bytes included), last logon, level, uploads, downloads.
std::string callerLines(const UserRecord& r) {
  std::string bytes;
  bytes += line("   This record :" + std::string(textOf(r.userName)));
  bytes += line("   Last logon  : " + std::string(textOf(r.lastLogonDate)) + " at " +
                std::string(textOf(r.lastLogonTime)));
  bytes += line("   Access level " + std::string(1, char(r.accessLevel)));
  bytes += line("   Kilobytes uploaded " + std::to_string(r.kbUploaded) + " in " +
                std::to_string(r.filesUploaded) + " files");
  bytes += line("   Kilobytes downloaded " + std::to_string(r.kbDownloaded) + " in " +
                std::to_string(r.filesDownloaded) + " files");
  return bytes;
}

std::string ratioLine(const RatioResults& results) {
  return line("   USER'S RATIO IS 1:" + results.ratioText);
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
      return {};
  }
  return line("            THE FOLLOWING IS A LIST OF " + std::string(kind) + " TALVOS") +
         line(std::string(58, '_'));
}

// ratioValue 0 is what an offender without uploads on the basis has; ratioText was then
// not set for this record, so it is not shown.
std::string offenderEntry(const UserRecord& record, const RatioResults& results) {
  std::string bytes = callerLines(record);
  if (results.ratioValue != 0) {
    bytes += ratioLine(results);
  } else {
    bytes += line("   USER'S RATIO CANNOT BE COMPUTED WHEN THERE IS 0 UPLOADS");
  }
  bytes += line(std::string(46, '_'));
  return bytes;
}

std::string reinstatedEntry(const UserRecord& record, const RatioResults& results) {
  return line("FOLLOWING USER HAS UPLOADED ENOUGH TO NO LONGER BE A TALVO") + callerLines(record) +
         ratioLine(results);
}

std::string upgradeNote() {
  return line("") + line("   **** USER HAS BEEN AUTOMATICALLY UPGRADED ****") + line("");
}

}  // namespace talvo
