// The configuration and user record decoders, the ratio rules, and the report and bulletin
// lines, on any bytes: each record decodes and encodes back to the same bytes, the rules
// agree with a plain statement of them, an offender's upload figure is the fewest the rules
// find enough, and no line a caller's record gives can break the layout of a report or send
// a control byte to a caller's terminal.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/bulletin_lines.h"
#include "rules/ratio_config.h"
#include "rules/ratio_rules.h"
#include "rules/report_entries.h"
#include "rules/text_builder.h"
#include "rules/user_record.h"
#include "tests/fuzz/fuzz_targets.h"
#include "tests/support/rules_text.h"

namespace talvo::fuzz {

namespace {

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The rules in their plainest words, with 64-bit arithmetic: the decision an offender and a
// reinstatement must agree with.
struct Expected {
  bool offender = false;
  bool reinstated = false;
  std::int64_t ratio = 0;  // an offender's downloads per upload; 0 without uploads
};

Expected expectedDecision(const RatioConfig& config, const UserRecord& r) {
  const std::uint8_t basis = foldedBasis(config);
  const bool files = basis == 'F', kilobytes = basis == 'B';
  const std::int64_t down = files ? r.filesDownloaded : kilobytes ? r.kbDownloaded : 0;
  const std::int64_t up = files ? r.filesUploaded : kilobytes ? r.kbUploaded : 0;
  const std::int64_t factor = config.ratioFactor;
  Expected e;
  if (r.accessLevel == config.offenderLevel) {
    e.reinstated = (files || kilobytes) && up > 0 && down / up <= factor;
    return e;
  }
  if (r.accessLevel <= config.exemptLevel || !(files || kilobytes)) return e;
  if (down < config.freeAllowance || down <= factor) return e;
  e.offender = up <= 0 || down / up > factor;
  if (up > 0) e.ratio = down / up;
  return e;
}

void checkRules(const RatioConfig& config, const UserRecord& record) {
  RatioResults results;
  const std::optional<std::uint8_t> raisedTo = applyRatioRules(config, record, results);
  const Expected expected = expectedDecision(config, record);
  require(results.isOffender == expected.offender, "offender as the rules say");
  require(results.isReinstated == expected.reinstated, "reinstated as the rules say");
  require(!(results.isOffender && results.isExempt), "an offender is not exempt");
  require(!results.isReinstated || results.isExempt, "a reinstated caller is exempt");
  if (results.isOffender) {
    require(results.ratioValue == expected.ratio, "an offender's ratio as the rules say");
    if (expected.ratio != 0) {
      require(results.ratioText == std::to_string(expected.ratio), "the ratio's text");
    }
  }

  const bool raised = results.isReinstated && config.autoUpgrade != 0;
  require(raisedTo.has_value() == raised, "a level to raise to only for a raised caller");
  require(!raisedTo || *raisedTo == config.reinstateLevel, "raised to the reinstate level");
}

// An offender's upload figure against the rules themselves: within the ratio with it added to
// his upload counter, still an offender with one fewer; none possible only where the counter
// at its most leaves him one; nothing for every other caller.
void checkUploadNeed(const RatioConfig& config, const UserRecord& record) {
  const bool files = foldedBasis(config) == 'F';
  auto offenderWith = [&](std::int32_t uploads) {
    UserRecord more = record;
    (files ? more.filesUploaded : more.kbUploaded) = std::int16_t(uploads);
    RatioResults results;
    applyRatioRules(config, more, results);
    return results.isOffender;
  };
  const std::int32_t uploads = files ? record.filesUploaded : record.kbUploaded;
  const UploadNeed need = uploadsToMeetRatio(config, record);
  switch (need.kind) {
    case UploadNeed::Kind::kNothing:
      require(!offenderWith(uploads), "nothing needed only by a caller who is no offender");
      return;
    case UploadNeed::Kind::kUploads:
      require(need.uploads >= 1 && uploads + need.uploads <= 32767, "uploads the counter holds");
      require(!offenderWith(uploads + need.uploads), "within with the uploads needed");
      require(offenderWith(uploads + need.uploads - 1), "an offender with one fewer");
      return;
    case UploadNeed::Kind::kNonePossible:
      require(offenderWith(uploads) && offenderWith(32767), "none possible with the most");
      return;
  }
}

// Text and its CR LF line ends, once the caller's own bytes (which are written as they are
// and may hold anything) are taken out: count lines and look for stray control bytes.
void checkLines(std::string_view text, std::size_t lines, const char* what) {
  std::size_t found = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      require(i + 1 < text.size() && text[i + 1] == '\n', what);
      ++found;
      ++i;
    } else {
      require(!isControl(static_cast<unsigned char>(text[i])), what);
    }
  }
  require(found == lines && text.ends_with("\r\n"), what);
}

// The first three lines of an entry: the caller's name (its control bytes but NUL shown as
// spaces), logon date and time, and level, written as they are stored (they may hold any
// byte, line ends included).
std::string callerTextLines(const UserRecord& r) {
  const std::string name = shownText(textOf(r.userName));
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    require(byte == 0 || !isControl(byte), "no control byte of a name but NUL reaches a report");
  }
  return "   This record :" + name +
         "\r\n   Last logon  : " + std::string(textOf(r.lastLogonDate)) + " at " +
         std::string(textOf(r.lastLogonTime)) + "\r\n   Access level " + char(r.accessLevel) +
         "\r\n";
}

// The entry's lines after the caller's stored text: whole lines of the system's own text.
void checkEntry(std::string_view entry, std::string_view start, std::size_t linesAfter,
                const char* what) {
  require(entry.starts_with(start), what);
  checkLines(entry.substr(start.size()), linesAfter, what);
}

void checkReportLines(const RatioConfig& config, const UserRecord& record) {
  std::string heading = offenderHeading(config);
  const std::uint8_t basis = foldedBasis(config);
  if (basis == 'F' || basis == 'B') {
    checkLines(heading, 2, "the heading is two lines");
  } else {
    require(heading.empty(), "no heading for another basis");
  }

  for (std::int32_t ratio : {0, 7}) {
    RatioResults results;
    results.ratioValue = ratio;
    results.ratioText = std::to_string(ratio);
    std::string entry = offenderEntry(record, results);
    checkEntry(entry, callerTextLines(record), 4, "the offender entry is seven lines");
    require(entry.ends_with(std::string(46, '_') + "\r\n"), "the entry ends with its rule");
    checkEntry(
        reinstatedEntry(record, results),
        "FOLLOWING USER HAS UPLOADED ENOUGH TO NO LONGER BE A TALVO\r\n" + callerTextLines(record),
        3, "the reinstated entry is seven lines");
  }
  checkLines(upgradeNote(), 3, "the upgrade note is three lines");
}

// A colour line: text, and escape sequences ESC [ digits and ';' ending in m or C.
void checkColourLine(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(line[i]);
    if (byte != 0x1B) {
      require(!isControl(byte), "no control byte in a colour line but its sequences");
      continue;
    }
    require(i + 1 < line.size() && line[i + 1] == '[', "a sequence starts ESC [");
    std::size_t end = line.find_first_not_of("0123456789;", i + 2);
    require(end != std::string_view::npos && (line[end] == 'm' || line[end] == 'C'),
            "a sequence sets colours or moves forward, nothing else");
    i = end;
  }
}

void checkBulletinLines(const RatioConfig& config, const UserRecord& record) {
  const BulletinRowFields fields = bulletinRowFields(record, config);
  require(fields.name.size() == 27 && fields.uploads.size() == 5 && fields.downloads.size() == 5,
          "the row's fields have their widths");
  const std::string plain = plainBulletinRow(fields);
  require(plain.size() == plainBulletinHeader()[0].size(), "a row is as wide as the frame");
  require(std::none_of(plain.begin(), plain.end(),
                       [](char c) { return isControl(static_cast<unsigned char>(c)); }),
          "no control byte of a name reaches the plain bulletin");
  checkColourLine(colourBulletinRow(fields));

  const bool files = foldedBasis(config) == 'F';
  using Shown = std::pair<std::int32_t, std::string>;
  for (const auto& [count, field] :
       {Shown{files ? record.filesUploaded : record.kbUploaded, fields.uploads},
        Shown{files ? record.filesDownloaded : record.kbDownloaded, fields.downloads}}) {
    std::string text = std::to_string(count);
    std::string shown = field.substr(field.find_first_not_of(' ') == std::string::npos
                                         ? field.size()
                                         : field.find_first_not_of(' '));
    require(shown == text.substr(0, 5), "a count shows its first five characters");
  }
}

}  // namespace

void fuzzRecordsAndRules(Input input) {
  RatioConfigBytes configBytes{};
  std::copy_n(input.begin(), std::min(input.size(), configBytes.size()), configBytes.begin());
  const RatioConfig config = unpackRatioConfig(configBytes);
  require(packRatioConfig(config) == configBytes, "the configuration packs to its bytes");
  checkLines(offenderHeading(config) + upgradeNote(), offenderHeading(config).empty() ? 3 : 5,
             "heading and note are whole lines");

  Input records = input.subspan(std::min(input.size(), configBytes.size()));
  do {
    UserRecordBytes bytes{};
    std::copy_n(records.begin(), std::min(records.size(), bytes.size()), bytes.begin());
    records = records.subspan(std::min(records.size(), bytes.size()));
    const UserRecord record = decodeUserRecord(bytes);
    require(encodeUserRecord(record) == bytes, "the user record encodes to its bytes");
    checkRules(config, record);
    checkUploadNeed(config, record);
    checkReportLines(config, record);
    checkBulletinLines(config, record);
  } while (!records.empty());
}

}  // namespace talvo::fuzz
