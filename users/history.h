#pragma once
// The journal TALVO.JNL as talvo-users shows it: every level change, newest run first, as a
// table, CSV or JSON Lines (--history), and what the last journaled run did (--last-run).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/journal.h"
#include "users/list_writers.h"
#include "users/output.h"

namespace talvo {

// One change with the run it belongs to.
struct HistoryRow {
  const JournalRun& run;
  const JournalChange& change;
};

// The name of a change as shown: code page 437 as UTF-8.
std::string shownJournalName(const JournalChange& change);
// Any value of the journal as shown, the same way: a control byte shows as its glyph.
std::string shownJournalText(std::string_view bytes);

// The table's column widths: as wide as the widest cell of the rows it will show, measured
// in a first look through the rows.
class HistoryWidths {
 public:
  HistoryWidths();
  void take(const HistoryRow& row);
  const std::array<std::size_t, 9>& columns() const { return columns_; }

 private:
  std::array<std::size_t, 9> columns_;
};

// Writes the rows one at a time as a table, CSV or JSON Lines: a journal of millions of
// changes is never held. The table's rows are padded to the widths given.
class HistoryWriter {
 public:
  HistoryWriter(ListFormat format, Output& out, const HistoryWidths& widths = {});
  void begin();  // the table's or the CSV's headings
  void row(const HistoryRow& row);

 private:
  ListFormat format_;
  Output& out_;
  HistoryWidths widths_;
};

// The line above --last-run's table: when the run was, of what kind, and how it ended
// (held back by its limit, no level changed, not ended and which run told it, callers left
// for the next run).
std::string lastRunLine(const JournaledRun& run);

}  // namespace talvo
