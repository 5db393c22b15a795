#include "users/list_writers.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "users/formats.h"
#include "users/shown_text.h"

namespace talvo {

namespace {

constexpr std::string_view kOffenderColour = "\x1b[1;31m";    // bright red
constexpr std::string_view kReinstatedColour = "\x1b[1;32m";  // bright green
constexpr std::string_view kNoColour = "\x1b[0m";

bool hasNewLevel(const Preview& preview) {
  return preview.verdict == Verdict::kOffender || preview.verdict == Verdict::kReinstated;
}

// An access level as a text of code page 437: its one byte, or nothing for 0 (no level).
class LevelBytes {
 public:
  explicit LevelBytes(std::uint8_t level) : byte_(char(level)), size_(level != 0) {}
  operator std::string_view() const { return std::string_view(&byte_, size_); }

 private:
  char byte_;
  std::size_t size_;
};

int digitsOf(std::uint64_t number) {
  int digits = 1;
  while (number >= 10) {
    number /= 10;
    ++digits;
  }
  return digits;
}

enum class Align { kLeft, kRight };

// text in width columns, padded; a longer text is never cut, it takes the room it needs.
void putCell(Output& out, std::string_view text, std::size_t width, Align align) {
  std::size_t columns = columnsOf(text);
  std::string padding(width - std::min(width, columns), ' ');
  if (align == Align::kRight) out << padding;
  out << text;
  if (align == Align::kLeft) out << padding;
}

std::string counts(std::int64_t up, std::int64_t down) {
  return std::to_string(up) + "/" + std::to_string(down);
}

class TableWriter : public ListWriter {
 public:
  TableWriter(Output& out, const ListLayout& layout) : out_(out), layout_(layout) {
    numberWidth_ = std::size_t(digitsOf(std::max<std::uint64_t>(layout.records, 1)));
    nameWidth_ = std::max(layout.nameColumns, kNameHeading.size());
  }

  void begin() override {
    putCell(out_, "#", numberWidth_, Align::kRight);
    out_ << ' ';
    putCell(out_, kNameHeading, nameWidth_, Align::kLeft);
    out_ << " Lv ";
    putCell(out_, "Last logon", 15, Align::kLeft);
    out_ << ' ';
    putCell(out_, "Files u/d", kFilesWidth, Align::kRight);
    out_ << ' ';
    putCell(out_, "kB up/down", kKbWidth, Align::kRight);
    if (layout_.config) out_ << " Ratio Verdict";
    out_ << '\n';
  }

  void record(const ListedRecord& listed) override {
    const UserRecord& r = listed.record;
    std::string_view colour = colourOf(listed.preview);
    out_ << colour;
    putCell(out_, std::to_string(listed.number), numberWidth_, Align::kRight);
    out_ << ' ';
    putCell(out_, shownName(r), nameWidth_, Align::kLeft);
    out_ << ' ';
    putCell(out_, shownLevel(r.accessLevel), 2, Align::kLeft);
    out_ << ' ';
    putCell(out_, shownField(textOf(r.lastLogonDate)), 9, Align::kLeft);
    out_ << ' ';
    putCell(out_, shownField(textOf(r.lastLogonTime)), 5, Align::kLeft);
    out_ << ' ';
    putCell(out_, counts(r.filesUploaded, r.filesDownloaded), kFilesWidth, Align::kRight);
    out_ << ' ';
    putCell(out_, counts(r.kbUploaded, r.kbDownloaded), kKbWidth, Align::kRight);
    if (listed.preview) {
      const Preview& p = *listed.preview;
      out_ << ' ';
      putCell(out_, p.ratio ? std::to_string(*p.ratio) : "-", kRatioWidth, Align::kRight);
      out_ << ' ' << verdictText(p);
    }
    if (!colour.empty()) out_ << kNoColour;
    out_ << '\n';
  }

  void end(const ListSummary& summary) override {
    out_ << '\n';
    if (summary.shown != summary.records)
      out_ << summary.shown << " of " << summary.records << " records shown.\n";
    out_ << summary.records << (summary.records == 1 ? " record" : " records");
    if (!layout_.config) {
      out_ << ".\n";
      return;
    }
    const RatioConfig& config = *layout_.config;
    auto count = [&](Verdict v) { return summary.perVerdict[std::size_t(v)]; };
    out_ << ": " << count(Verdict::kOffender) << " offenders, " << count(Verdict::kReinstated)
         << " reinstated, " << count(Verdict::kHeld) << " held at "
         << shownLevel(config.offenderLevel) << ",\n"
         << count(Verdict::kExempt) << " exempt, " << count(Verdict::kWithin)
         << " within the ratio, " << count(Verdict::kNotChecked) << " not checked.\n";
    out_ << nextRunLine(config) << '\n';
  }

 private:
  static constexpr std::size_t kFilesWidth = 9;  // "9999/9999"
  static constexpr std::size_t kKbWidth = 11;    // "65535/65535"
  static constexpr std::size_t kRatioWidth = 5;
  static constexpr std::string_view kNameHeading = "Name";

  std::string_view colourOf(const Preview* preview) const {
    if (!layout_.colour || !preview) return {};
    if (preview->verdict == Verdict::kOffender) return kOffenderColour;
    if (preview->verdict == Verdict::kReinstated) return kReinstatedColour;
    return {};
  }

  std::string verdictText(const Preview& p) const {
    switch (p.verdict) {
      case Verdict::kNotChecked:
        return "not checked";
      case Verdict::kExempt:
        return "exempt";
      case Verdict::kWithin:
        return "within";
      case Verdict::kHeld:
        return "held at " + shownLevel(layout_.config->offenderLevel);
      case Verdict::kOffender:
        return "offender->" + shownLevel(p.newLevel);
      case Verdict::kReinstated:
        return "reinstated->" + shownLevel(p.newLevel);
    }
    return {};
  }

  static std::string nextRunLine(const RatioConfig& config) {
    std::string offender = shownLevel(config.offenderLevel);
    if (!config.automaticMode())
      return "Automatic downgrade and upgrade are off: the next run changes no level.";
    if (!config.autoUpgrade)
      return "The next run lowers the offenders to " + offender +
             "; automatic upgrade is off, so the reinstated stay at " + offender + ".";
    return "The next run lowers the offenders to " + offender + " and raises the reinstated to " +
           shownLevel(config.reinstateLevel) + ".";
  }

  Output& out_;
  ListLayout layout_;
  std::size_t numberWidth_ = 1;
  std::size_t nameWidth_ = kNameHeading.size();
};

// The columns both machine formats share, in this order.
constexpr std::array<std::string_view, 10> kRecordColumns = {
    "record",          "name",     "level",      "status", "last_logon_date",
    "last_logon_time", "files_up", "files_down", "kb_up",  "kb_down"};
constexpr std::array<std::string_view, 4> kVerdictColumns = {"ratio", "verdict", "new_level",
                                                             "changed_by_next_run"};

class CsvWriter : public ListWriter {
 public:
  CsvWriter(Output& out, const ListLayout& layout) : out_(out), withVerdicts_(layout.config) {}

  void begin() override {
    std::string_view comma;
    for (auto column : kRecordColumns) out_ << std::exchange(comma, ",") << column;
    if (withVerdicts_)
      for (auto column : kVerdictColumns) out_ << ',' << column;
    out_ << kCsvLineEnd;
  }

  void record(const ListedRecord& listed) override {
    const UserRecord& r = listed.record;
    LevelBytes level(r.accessLevel);
    out_ << listed.number << ',';
    putCsvCp437(out_, nameBytes(r));
    out_ << ',';
    putCsvCp437(out_, level);
    out_ << ',' << r.statusByte << ',';
    putCsvCp437(out_, unpadded(textOf(r.lastLogonDate)));
    out_ << ',';
    putCsvCp437(out_, unpadded(textOf(r.lastLogonTime)));
    out_ << ',' << r.filesUploaded << ',' << r.filesDownloaded << ',' << r.kbUploaded << ','
         << r.kbDownloaded;
    if (listed.preview) {
      const Preview& p = *listed.preview;
      out_ << ',';
      if (p.ratio) out_ << *p.ratio;
      out_ << ',' << verdictName(p.verdict) << ',';
      if (hasNewLevel(p)) putCsvCp437(out_, LevelBytes(p.newLevel));
      out_ << ',' << (p.changedByNextRun ? "true" : "false");
    }
    out_ << kCsvLineEnd;
  }

 private:
  Output& out_;
  bool withVerdicts_;
};

// JSON Lines: one object per record, one record per line.
class JsonWriter : public ListWriter {
 public:
  explicit JsonWriter(Output& out) : out_(out) {}

  void record(const ListedRecord& listed) override {
    const UserRecord& r = listed.record;
    LevelBytes level(r.accessLevel);
    out_ << "{\"record\":" << listed.number << ",\"name\":";
    putJsonCp437(out_, nameBytes(r));
    out_ << ",\"level\":";
    putJsonCp437(out_, level);
    out_ << ",\"status\":" << r.statusByte << ",\"last_logon_date\":";
    putJsonCp437(out_, unpadded(textOf(r.lastLogonDate)));
    out_ << ",\"last_logon_time\":";
    putJsonCp437(out_, unpadded(textOf(r.lastLogonTime)));
    out_ << ",\"files_up\":" << r.filesUploaded << ",\"files_down\":" << r.filesDownloaded
         << ",\"kb_up\":" << r.kbUploaded << ",\"kb_down\":" << r.kbDownloaded;
    if (listed.preview) {
      const Preview& p = *listed.preview;
      out_ << ",\"ratio\":";
      if (p.ratio)
        out_ << *p.ratio;
      else
        out_ << "null";
      out_ << ",\"verdict\":\"" << verdictName(p.verdict) << "\",\"new_level\":";
      if (hasNewLevel(p))
        putJsonCp437(out_, LevelBytes(p.newLevel));
      else
        out_ << "null";
      out_ << ",\"changed_by_next_run\":" << (p.changedByNextRun ? "true" : "false");
    }
    out_ << "}\n";
  }

 private:
  Output& out_;
};

}  // namespace

std::size_t columnsOf(std::string_view utf8) {
  return std::size_t(std::count_if(utf8.begin(), utf8.end(),
                                   [](char c) { return (std::uint8_t(c) & 0xC0) != 0x80; }));
}

std::unique_ptr<ListWriter> makeListWriter(ListFormat format, Output& out,
                                           const ListLayout& layout) {
  switch (format) {
    case ListFormat::kCsv:
      return std::make_unique<CsvWriter>(out, layout);
    case ListFormat::kJson:
      return std::make_unique<JsonWriter>(out);
    case ListFormat::kTable:
      break;
  }
  return std::make_unique<TableWriter>(out, layout);
}

}  // namespace talvo
