/*
 * Writes journaled level changes as an aligned table, CSV or JSON Lines, and words the last run as
 * a sentence. A table needs its rows twice: HistoryWidths builds the cells to measure them, then
 * HistoryWriter builds the same cells again and pads them to those widths. The machine formats
 * bypass the cells and quote the journal's own bytes.
 */
#include "users/history.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "platform/terminal/cp437.h"
#include "users/formats.h"
#include "users/shown_text.h"

namespace talvo {

namespace {

// The CSV and JSON rows write these words without escaping, so a new one must hold no comma, quote
// or backslash.
const char* kindWord(JournalRunKind kind) {
  switch (kind) {
    case JournalRunKind::kAutomatic:
      return "automatic";
    case JournalRunKind::kQuick:
      return "quick";
    case JournalRunKind::kUndo:
      return "undo";
  }
  return "";
}

std::string counts(std::int32_t up, std::int32_t down) {
  return std::to_string(up) + "/" + std::to_string(down);
}

// Decides whether a ratio can stand bare in JSON. The emptiness test must come first because
// front() needs a character, and a leading digit is required because JSON has no number such as
// .5.
bool isNumber(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789.") == std::string_view::npos &&
         std::isdigit(static_cast<unsigned char>(text.front()));
}

constexpr std::size_t kColumns = 9;
using Cells = std::array<std::string, kColumns>;
// The order here is shared by kLeft and cellsOf, which are matched to it by index alone.
const Cells kHeadings = {"Run time", "Kind",      "#",          "Name", "Level",
                         "Why",      "Files u/d", "kB up/down", "Ratio"};
// Left-aligned columns; the numbers are right-aligned.
constexpr std::array<bool, kColumns> kLeft = {true, true,  false, true, true,
                                              true, false, false, false};

Cells cellsOf(const HistoryRow& row) {
  const JournalChange& c = row.change;
  return {shownJournalText(row.run.time),
          kindWord(row.run.kind),
          std::to_string(c.record),
          shownJournalName(c),
          shownLevel(c.from) + " -> " + shownLevel(c.to),
          shownJournalText(c.why),
          counts(c.filesUp, c.filesDown),
          counts(c.kbUp, c.kbDown),
          shownJournalText(c.ratio)};
}

// Pads by screen columns, not bytes, since a UTF-8 glyph can take several bytes. Under the
// 9-column heading "Files u/d" the cell "2/14" gets five spaces in front.
void putRow(Output& out, const Cells& cells, const std::array<std::size_t, kColumns>& widths) {
  for (std::size_t i = 0; i < kColumns; ++i) {
    const std::size_t columns = columnsOf(cells[i]);
    // The sizes are unsigned, so a cell wider than its column would wrap to a huge count without
    // this test; it gets no padding instead.
    std::string padding(widths[i] > columns ? widths[i] - columns : 0, ' ');
    if (i != 0) out << ' ';
    if (!kLeft[i]) out << padding;
    out << cells[i];
    if (kLeft[i] && i + 1 != kColumns) out << padding;
  }
  out << '\n';
}

// putCsvRow writes its fields in this order by hand, so a column added or moved here must change
// there too.
constexpr std::array<std::string_view, 13> kCsvColumns = {
    "run_time", "kind",     "undoes",     "record", "name",    "old_level", "new_level",
    "why",      "files_up", "files_down", "kb_up",  "kb_down", "ratio"};

// Level 0 makes the view zero bytes long and so the field empty; any other level is a text of one
// byte. putLevelJson does the same and gets an empty string.
void putLevelCsv(Output& out, std::uint8_t level) {
  char byte = char(level);
  putCsvCp437(out, std::string_view(&byte, level != 0));
}

void putLevelJson(Output& out, std::uint8_t level) {
  char byte = char(level);
  putJsonCp437(out, std::string_view(&byte, level != 0));
}

void putCsvHeadings(Output& out) {
  std::string_view comma;
  // exchange hands back the old separator and leaves a comma behind, so only the first column goes
  // without one.
  for (auto column : kCsvColumns) out << std::exchange(comma, ",") << column;
  out << kCsvLineEnd;
}

void putCsvRow(Output& out, const HistoryRow& row) {
  const JournalChange& c = row.change;
  putCsvCp437(out, row.run.time);
  out << ',' << kindWord(row.run.kind) << ',';
  putCsvCp437(out, row.run.undoes);
  out << ',' << c.record << ',';
  putCsvCp437(out, c.name);
  out << ',';
  putLevelCsv(out, c.from);
  out << ',';
  putLevelCsv(out, c.to);
  out << ',';
  putCsvCp437(out, c.why);
  out << ',' << c.filesUp << ',' << c.filesDown << ',' << c.kbUp << ',' << c.kbDown << ',';
  // A ratio of "-" leaves the field empty, but the comma before it is already out, so the record
  // keeps all its fields. JSON writes null for it.
  if (c.ratio != "-") putCsvCp437(out, c.ratio);
  out << kCsvLineEnd;
}

// JSON Lines: one object per change.
void putJsonRow(Output& out, const HistoryRow& row) {
  const JournalChange& c = row.change;
  out << "{\"run_time\":";
  putJsonCp437(out, row.run.time);
  out << ",\"kind\":\"" << kindWord(row.run.kind) << "\",\"undoes\":";
  if (row.run.undoes.empty())
    out << "null";
  else
    putJsonCp437(out, row.run.undoes);
  out << ",\"record\":" << c.record << ",\"name\":";
  putJsonCp437(out, c.name);
  out << ",\"old_level\":";
  putLevelJson(out, c.from);
  out << ",\"new_level\":";
  putLevelJson(out, c.to);
  out << ",\"why\":";
  putJsonCp437(out, c.why);
  out << ",\"files_up\":" << c.filesUp << ",\"files_down\":" << c.filesDown
      << ",\"kb_up\":" << c.kbUp << ",\"kb_down\":" << c.kbDown << ",\"ratio\":";
  // 5.5 goes out as a number and "-" as null; other text is quoted, so that the line stays valid
  // JSON whatever the journal holds.
  if (isNumber(c.ratio))
    out << c.ratio;
  else if (c.ratio == "-")
    out << "null";
  else
    putJsonCp437(out, c.ratio);
  out << "}\n";
}

std::string callers(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " caller" : " callers");
}

}  // namespace

std::string shownJournalName(const JournalChange& change) { return shownJournalText(change.name); }

std::string shownJournalText(std::string_view bytes) {
  std::string shown;
  appendCp437Text(shown, bytes);
  return shown;
}

// Starting from the headings keeps a column at least as wide as its title, even when no row is
// taken.
HistoryWidths::HistoryWidths() {
  for (std::size_t i = 0; i < kColumns; ++i) columns_[i] = columnsOf(kHeadings[i]);
}

// Widths only grow, so the order of rows doesn't matter, but a row must be taken before the table
// is begun for its cells to count.
void HistoryWidths::take(const HistoryRow& row) {
  const Cells cells = cellsOf(row);
  for (std::size_t i = 0; i < kColumns; ++i)
    columns_[i] = std::max(columns_[i], columnsOf(cells[i]));
}

HistoryWriter::HistoryWriter(ListFormat format, Output& out, const HistoryWidths& widths)
    : format_(format), out_(out), widths_(widths) {}

void HistoryWriter::begin() {
  if (format_ == ListFormat::kTable) putRow(out_, kHeadings, widths_.columns());
  if (format_ == ListFormat::kCsv) putCsvHeadings(out_);
}

void HistoryWriter::row(const HistoryRow& row) {
  switch (format_) {
    case ListFormat::kCsv:
      return putCsvRow(out_, row);
    case ListFormat::kJson:
      return putJsonRow(out_, row);
    case ListFormat::kTable:
      break;
  }
  putRow(out_, cellsOf(row), widths_.columns());
}

// Tests the outcomes in turn: held back, no end journaled, an end with nothing to tell, then the
// full count. The first two return early, so journaled.end is read only once it is known to be
// there.
std::string lastRunLine(const JournaledRun& journaled) {
  const JournalRun& run = journaled.run;
  std::string line = "Last run: " + shownJournalText(run.time) + ", " + kindWord(run.kind);
  if (run.kind == JournalRunKind::kUndo) line += " of the run of " + shownJournalText(run.undoes);
  if (journaled.held) {
    return line + ": held back, it would have changed " + callers(journaled.held->changes) +
           ", more than its limit of " + shownJournalText(journaled.held->limit) +
           "; no level was changed.";
  }
  if (!journaled.end) {
    // Without an end record there is no final total, so the count is of changes journaled, which
    // may be more than were written.
    line += ": it did not reach its end (killed or failed); " + callers(journaled.changeCount) +
            " journaled, not all of them may have been written";
    if (journaled.toldCutOff)
      line += "; the run of " + shownJournalText(journaled.toldCutOff->time) + " told it";
    return line + ".";
  }
  if (journaled.end->changes == 0 && journaled.end->left == 0)
    return line + ": no level was changed.";
  line += ": " + callers(journaled.end->changes) + " changed";
  // With 3 changed and 1 left this reads "3 callers changed, 1 caller the board moved meanwhile
  // keeps their level until the next run."
  if (journaled.end->left != 0)
    line += ", " + callers(journaled.end->left) + " the board moved meanwhile " +
            (journaled.end->left == 1 ? "keeps" : "keep") + " their level until the next run";
  line += ".";
  // Each stray level gets a line of its own. setBack both picks the wording and holds the level
  // given back, so it is dereferenced only in the branch where it is set.
  for (const JournalAstray& astray : journaled.astray)
    line +=
        "\nThe level " + shownLevel(astray.level) + " meant for " + shownField(astray.meantFor) +
        " (record " + std::to_string(astray.record) + ") " +
        (astray.setBack ? "landed on " : "may have landed on ") + shownField(astray.name) +
        ", whom the board moved there as it was written" +
        (astray.setBack ? "; he was given his own level " + shownLevel(*astray.setBack) + " back."
                        : ": check both callers' levels.");
  return line;
}

}  // namespace talvo
