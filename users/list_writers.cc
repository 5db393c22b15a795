/*
 * Turns callers into lines of a table, of CSV or of JSON Lines, one record at a time.
 * makeListWriter picks the writer; its user calls begin once, record for each caller, then end.
 * Each line is built in place in the output's buffer through an InPlace with kLineRoom bytes of
 * room. Two things must agree for the verdict columns: the layout's config brings the headings,
 * the record's preview brings the cells. Texts stay code page 437 bytes until they are put on the
 * line, so the table pads by bytes, one to a column.
 */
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
// Ends a coloured row before its line feed, so that the next row starts plain.
constexpr std::string_view kNoColour = "\x1b[0m";

// The machine formats show newLevel for these two verdicts alone; for the others the field is
// empty or null, whatever newLevel holds.
bool hasNewLevel(const Preview& preview) {
  return preview.verdict == Verdict::kOffender || preview.verdict == Verdict::kReinstated;
}

// An access level as a text of code page 437: its one byte, or nothing for 0 (no level).
class LevelBytes {
 public:
  // The comparison gives a size of 0 or 1, so level 0 becomes an empty text and not a NUL byte.
  explicit LevelBytes(std::uint8_t level) : byte_(char(level)), size_(level != 0) {}
  // The view points into this object. A temporary passed straight to a put function lives until
  // that call is over; a view kept longer would dangle.
  operator std::string_view() const { return std::string_view(&byte_, size_); }

 private:
  char byte_;
  std::size_t size_;
};

// Divides by ten until one digit is left: 1234, 123, 12, 1 gives 4. Zero takes one digit.
int digitsOf(std::uint64_t number) {
  int digits = 1;
  while (number >= 10) {
    number /= 10;
    ++digits;
  }
  return digits;
}

// Room for one line of a record in any format, more than the longest takes: under 600 bytes
// (five texts of at most 31 bytes at 4 bytes each with their quotes, eight numbers of at
// most 20 digits, the names of the fields, the verdict and the needs, the colour; the
// table's padding to a name column of at most 31).
constexpr std::size_t kLineRoom = 1024;

// The cells of the table: a text in width columns, padded; a longer text is never cut, it
// takes the room it needs. Every byte of code page 437 is one glyph, one column wide.
void putLeft(InPlace& row, std::string_view cp437, std::size_t width) {
  row.glyphs(cp437, shownGlyphs());
  // The minimum keeps the unsigned subtraction from wrapping: 20 bytes in 15 columns give 15 - 15,
  // no spaces, instead of a huge count.
  row.spaces(width - std::min(width, cp437.size()));
}

// Writes the bytes as they are, without turning them into glyphs, so the text must be ASCII for
// its size to be its width.
void putRight(InPlace& row, std::string_view ascii, std::size_t width) {
  row.spaces(width - std::min(width, ascii.size()));
  row << ascii;
}

// How many columns a number takes in decimal, with its sign.
std::size_t columnsOfNumber(std::int64_t number) {
  // Negating as unsigned also holds for the lowest 64-bit value, whose magnitude has no signed
  // form. -42 has the magnitude 42: two digits and the sign make 3 columns.
  std::uint64_t magnitude = number < 0 ? 0 - std::uint64_t(number) : std::uint64_t(number);
  return std::size_t(digitsOf(magnitude)) + (number < 0);
}

// A number right-aligned, written in place after its padding.
void putRight(InPlace& row, std::int64_t number, std::size_t width) {
  row.spaces(width - std::min(width, columnsOfNumber(number)));
  row << number;
}

// "up/down" right-aligned.
void putRight(InPlace& row, std::int64_t up, std::int64_t down, std::size_t width) {
  // Both numbers and the slash are padded as one cell: 12/345 takes 2 + 1 + 3 columns, so a width
  // of 9 puts 3 spaces before it.
  row.spaces(width - std::min(width, columnsOfNumber(up) + 1 + columnsOfNumber(down)));
  row << up << '/' << down;
}

// What an offender needs in the machine formats: the uploads on the ratio basis, the word
// none-possible where the upload counter cannot hold enough, or nothing for the other
// callers.
void putNeeds(InPlace& line, const UploadNeed& need, std::string_view nothing,
              std::string_view nonePossible) {
  // The caller passes both words exactly as its format spells them, quotes included; the number
  // goes out bare, without a unit.
  switch (need.kind) {
    case UploadNeed::Kind::kNothing:
      line << nothing;
      return;
    case UploadNeed::Kind::kUploads:
      line << need.uploads;
      return;
    case UploadNeed::Kind::kNonePossible:
      line << nonePossible;
      return;
  }
}

// The widths are settled in the constructor, because rows are written as they come and can't be
// measured again. They are minimums: a longer cell pushes the rest of its row to the right.
class TableWriter : public ListWriter {
 public:
  TableWriter(Output& out, const ListLayout& layout) : out_(out), layout_(layout) {
    // The highest record number decides the width: 1200 records give 4 columns.
    numberWidth_ = std::size_t(digitsOf(std::max<std::uint64_t>(layout.records, 1)));
    // Short names must not make the column narrower than its own heading.
    nameWidth_ = std::max(layout.nameColumns, kNameHeading.size());
  }

  // The headings repeat the widths and single spaces of record by hand, so a change to a column
  // has to be made in both methods.
  void begin() override {
    InPlace row(out_, kLineRoom);
    putRight(row, "#", numberWidth_);
    row << ' ';
    putLeft(row, kNameHeading, nameWidth_);
    row << " Lv ";
    // Spans two cells of a row: the date in 9 columns, a space and the time in 5.
    putLeft(row, "Last logon", 15);
    row << ' ';
    putRight(row, "Files u/d", kFilesWidth);
    row << ' ';
    putRight(row, "kB up/down", kKbWidth);
    if (layout_.config) {
      row << " Ratio ";
      putLeft(row, "Verdict", kVerdictWidth);
      // Starts where putVerdict stops padding: the verdict's width and one space.
      row << " Needs";
    }
    row << '\n';
    row.done();
  }

  void record(const ListedRecord& listed) override {
    const UserRecord& r = listed.record;
    std::string_view colour = colourOf(listed.preview);
    InPlace row(out_, kLineRoom);
    // Empty for a row without colour, which then gets no escape sequence at all.
    row << colour;
    putRight(row, std::int64_t(listed.number), numberWidth_);
    row << ' ';
    putLeft(row, nameBytes(r), nameWidth_);
    row << ' ';
    putLeft(row, LevelBytes(r.accessLevel), 2);
    row << ' ';
    putLeft(row, unpadded(textOf(r.lastLogonDate)), 9);
    row << ' ';
    putLeft(row, unpadded(textOf(r.lastLogonTime)), 5);
    row << ' ';
    putRight(row, r.filesUploaded, r.filesDownloaded, kFilesWidth);
    row << ' ';
    putRight(row, r.kbUploaded, r.kbDownloaded, kKbWidth);
    // A preview needs a config in the layout: verdictCell and putNeeds read the offender level and
    // the basis through that pointer without testing it.
    if (listed.preview) {
      const Preview& p = *listed.preview;
      row << ' ';
      if (p.ratio)
        putRight(row, *p.ratio, kRatioWidth);
      else
        putRight(row, "-", kRatioWidth);
      row << ' ';
      putVerdict(row, p);
      putNeeds(row, p);
    }
    if (!colour.empty()) row << kNoColour;
    row << '\n';
    row.done();
  }

  // The counts by verdict cover the records read, not just those shown, so they stay the same when
  // a filter hides rows; the line with both numbers appears only when they differ.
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
    // The verdict's value is the index, so it must stay below the 6 entries of perVerdict.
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
  // The longest verdict: 12 characters of "reinstated->" and one glyph for the level.
  static constexpr std::size_t kVerdictWidth = 13;  // "reinstated->M"
  static constexpr std::string_view kNameHeading = "Name";

  // No colour without a preview, since the verdict alone chooses it.
  std::string_view colourOf(const Preview* preview) const {
    if (!layout_.colour || !preview) return {};
    if (preview->verdict == Verdict::kOffender) return kOffenderColour;
    if (preview->verdict == Verdict::kReinstated) return kReinstatedColour;
    return {};
  }

  // A verdict's words and the level after them (0 for none).
  struct VerdictCell {
    std::string_view words;
    std::uint8_t level = 0;
  };

  // A held caller shows the configured offender level, the other two with a level show the
  // preview's new one. There is no default case, so a compiler can warn when a new verdict is not
  // handled.
  VerdictCell verdictCell(const Preview& p) const {
    switch (p.verdict) {
      case Verdict::kNotChecked:
        return {"not checked"};
      case Verdict::kExempt:
        return {"exempt"};
      case Verdict::kWithin:
        return {"within"};
      case Verdict::kHeld:
        return {"held at ", layout_.config->offenderLevel};
      case Verdict::kOffender:
        return {"offender->", p.newLevel};
      case Verdict::kReinstated:
        return {"reinstated->", p.newLevel};
    }
    return {};
  }

  // The verdict ends the row of a caller who needs nothing; before needs it is padded to its
  // column.
  void putVerdict(InPlace& row, const Preview& p) const {
    const VerdictCell cell = verdictCell(p);
    row << cell.words;
    row.glyphs(LevelBytes(cell.level), shownGlyphs());
    // Returning here keeps trailing spaces off rows with an empty last column.
    if (p.need.kind == UploadNeed::Kind::kNothing) return;
    // The words are ASCII, so their size is their width. "offender->" and a level take 11 columns,
    // which leaves 13 - 11 + 1 = 3 spaces before the needs.
    const std::size_t columns = cell.words.size() + (cell.level != 0);
    row.spaces(kVerdictWidth - std::min(kVerdictWidth, columns) + 1);
  }

  // "3 files", "1 kB", "none possible".
  void putNeeds(InPlace& row, const Preview& p) const {
    const UploadNeed& need = p.need;
    if (need.kind == UploadNeed::Kind::kNonePossible) row << "none possible";
    if (need.kind != UploadNeed::Kind::kUploads) return;
    // Any basis but F is worded in kB.
    const bool onFiles = foldedBasis(*layout_.config) == 'F';
    row << need.uploads << (onFiles ? (need.uploads == 1 ? " file" : " files") : " kB");
  }

  // Automatic mode is tested first: when it is off, autoUpgrade makes no difference to the
  // sentence.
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
  // A copy, but its config is still a pointer: the configuration, like the output, must outlive
  // the writer.
  ListLayout layout_;
  std::size_t numberWidth_ = 1;
  std::size_t nameWidth_ = kNameHeading.size();
};

// The columns both machine formats share, in this order.
constexpr std::array<std::string_view, 10> kRecordColumns = {
    "record",          "name",     "level",      "status", "last_logon_date",
    "last_logon_time", "files_up", "files_down", "kb_up",  "kb_down"};
// CSV appends these after the record's columns when there is a config. JsonWriter spells the same
// names in its own literals, so a renamed column must be changed there too.
constexpr std::array<std::string_view, 5> kVerdictColumns = {"ratio", "verdict", "new_level",
                                                             "changed_by_next_run", "needs"};

// The fields in record must keep the order of the two column arrays, since only their position
// ties a value to its heading.
class CsvWriter : public ListWriter {
 public:
  CsvWriter(Output& out, const ListLayout& layout) : out_(out), withVerdicts_(layout.config) {}

  void begin() override {
    // Empty for the first column only: exchange hands out the old value and leaves a comma for the
    // next, giving "record", then ",name".
    std::string_view comma;
    for (auto column : kRecordColumns) out_ << std::exchange(comma, ",") << column;
    if (withVerdicts_)
      for (auto column : kVerdictColumns) out_ << ',' << column;
    out_ << kCsvLineEnd;
  }

  void record(const ListedRecord& listed) override {
    const UserRecord& r = listed.record;
    InPlace line(out_, kLineRoom);
    line << listed.number << ',';
    putCsvCp437(line, nameBytes(r));
    line << ',';
    putCsvCp437(line, LevelBytes(r.accessLevel));
    line << ',' << r.statusByte << ',';
    putCsvCp437(line, unpadded(textOf(r.lastLogonDate)));
    line << ',';
    putCsvCp437(line, unpadded(textOf(r.lastLogonTime)));
    line << ',' << r.filesUploaded << ',' << r.filesDownloaded << ',' << r.kbUploaded << ','
         << r.kbDownloaded;
    // Without a preview the line ends after kb_down, which fits the headings only when the layout
    // had no config either.
    if (listed.preview) {
      const Preview& p = *listed.preview;
      line << ',';
      // A missing ratio leaves its field empty; the commas around it stay, so later fields keep
      // their places.
      if (p.ratio) line << *p.ratio;
      line << ',' << verdictName(p.verdict) << ',';
      if (hasNewLevel(p)) putCsvCp437(line, LevelBytes(p.newLevel));
      line << ',' << (p.changedByNextRun ? "true" : "false") << ',';
      putNeeds(line, p.need, "", "none-possible");
    }
    line << kCsvLineEnd;
    line.done();
  }

 private:
  Output& out_;
  bool withVerdicts_;
};

// JSON Lines: one object per record, one record per line.
class JsonWriter : public ListWriter {
 public:
  // Needs no layout: the preview of each record decides whether its object has the verdict's keys.
  // begin and end stay the empty ones of ListWriter, so nothing but objects is written.
  explicit JsonWriter(Output& out) : out_(out) {}

  void record(const ListedRecord& listed) override {
    const UserRecord& r = listed.record;
    InPlace line(out_, kLineRoom);
    line << "{\"record\":" << listed.number << ",\"name\":";
    putJsonCp437(line, nameBytes(r));
    line << ",\"level\":";
    putJsonCp437(line, LevelBytes(r.accessLevel));
    line << ",\"status\":" << r.statusByte << ",\"last_logon_date\":";
    putJsonCp437(line, unpadded(textOf(r.lastLogonDate)));
    line << ",\"last_logon_time\":";
    putJsonCp437(line, unpadded(textOf(r.lastLogonTime)));
    line << ",\"files_up\":" << r.filesUploaded << ",\"files_down\":" << r.filesDownloaded
         << ",\"kb_up\":" << r.kbUploaded << ",\"kb_down\":" << r.kbDownloaded;
    if (listed.preview) putJudgement(line, *listed.preview);
    line << "}\n";
    line.done();
  }

 private:
  // Writes every key each time, with null where there is no value, so that judged records all have
  // the same keys.
  static void putJudgement(InPlace& line, const Preview& p) {
    line << ",\"ratio\":";
    if (p.ratio)
      line << *p.ratio;
    else
      line << "null";
    line << ",\"verdict\":\"" << verdictName(p.verdict) << "\",\"new_level\":";
    if (hasNewLevel(p))
      putJsonCp437(line, LevelBytes(p.newLevel));
    else
      line << "null";
    line << ",\"changed_by_next_run\":" << (p.changedByNextRun ? "true" : "false") << ",\"needs\":";
    // The word brings its own JSON quotes, because putNeeds adds none.
    putNeeds(line, p.need, "null", "\"none-possible\"");
  }

  Output& out_;
};

}  // namespace

// Counts the bytes that don't continue a character (10xxxxxx): é is C3 A9, of which only C3
// counts, so it is one column.
std::size_t columnsOf(std::string_view utf8) {
  return std::size_t(std::count_if(utf8.begin(), utf8.end(),
                                   [](char c) { return (std::uint8_t(c) & 0xC0) != 0x80; }));
}

// The writer keeps a reference to the output, which must outlive it. The table is returned after
// the switch, so every path yields a writer.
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
