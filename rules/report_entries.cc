#include "rules/report_entries.h"

#include <string_view>

#include "rules/text_builder.h"

namespace talvo {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kEntryRule[] = "______________________________________________";
static_assert(sizeof kEntryRule - 1 == 46);

// Room for the longest entry: seven lines of at most 70 bytes and an 11-digit ratio.
constexpr std::size_t kEntryRoom = 7 * 70 + 11;

// The five lines that both entries show of the caller: name (all 31 bytes, NUL padding
// included, control bytes shown as spaces), last logon, level, uploads, downloads.
void putCallerLines(TextBuilder& b, const UserRecord& r) {
  b.put("   This record :").putShown(r.userName).put("\r\n");
  b.put("   Last logon  : ").put(r.lastLogonDate).put(" at ").put(r.lastLogonTime).put("\r\n");
  b.put("   Access level ").put(char(r.accessLevel)).put("\r\n");
  b.put("   Kilobytes uploaded ").number(r.kbUploaded).put(" in ").number(r.filesUploaded);
  b.put(" files\r\n");
  b.put("   Kilobytes downloaded ").number(r.kbDownloaded).put(" in ").number(r.filesDownloaded);
  b.put(" files\r\n");
}

void putRatioLine(TextBuilder& b, const RatioResults& results) {
  b.put("   USER'S RATIO IS 1:").put(std::string_view(results.ratioText)).put("\r\n");
}

// The pieces of one line, then its end.
template <typename... Pieces>
void appendLine(std::string& out, const Pieces&... pieces) {
  ((out += pieces), ...);
  out += kLineEnd;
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
  std::string bytes;
  appendLine(bytes, "            THE FOLLOWING IS A LIST OF ", kind, " TALVOS");
  appendLine(bytes, std::string(58, '_'));
  return bytes;
}

// ratioValue 0 is what an offender without uploads on the basis has; ratioText was then
// not set for this record, so it is not shown.
void appendOffenderEntry(std::string& out, const UserRecord& record, const RatioResults& results) {
  TextBuilder b(out, kEntryRoom + results.ratioText.size());
  putCallerLines(b, record);
  if (results.ratioValue != 0) {
    putRatioLine(b, results);
  } else {
    b.put("   USER'S RATIO CANNOT BE COMPUTED WHEN THERE IS 0 UPLOADS\r\n");
  }
  b.put(kEntryRule).put("\r\n");
}

void appendReinstatedEntry(std::string& out, const UserRecord& record,
                           const RatioResults& results) {
  TextBuilder b(out, kEntryRoom + results.ratioText.size());
  b.put("FOLLOWING USER HAS UPLOADED ENOUGH TO NO LONGER BE A TALVO\r\n");
  putCallerLines(b, record);
  putRatioLine(b, results);
}

std::string upgradeNote() {
  std::string bytes;
  appendLine(bytes);
  appendLine(bytes, "   **** USER HAS BEEN AUTOMATICALLY UPGRADED ****");
  appendLine(bytes);
  return bytes;
}

std::string cutOffRunLine(std::string_view run, std::string_view time, std::uint64_t changes) {
  std::string bytes;
  appendLine(bytes, "**** THE ", run, " OF ", time, " WAS CUT OFF AFTER ", std::to_string(changes),
             changes == 1 ? " CHANGE" : " CHANGES", " - SEE talvo-users --history ****");
  return bytes;
}

}  // namespace talvo
