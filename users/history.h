#pragma once
// The journal TALVO.JNL as talvo-users shows it: every level change, newest run first, as a
// table, CSV or JSON Lines (--history), and what the last journaled run did (--last-run).

#include <string>
#include <vector>

#include "common/journal.h"
#include "users/list_writers.h"
#include "users/output.h"

namespace talvo {

// One change with the run it belongs to.
struct HistoryRow {
  const JournalRun& run;
  const JournalChange& change;
};

// The changes of the runs, the newest run first; within a run, in the order the run wrote
// them (record order). Only those `keep` wants, when given.
template <typename Keep>
std::vector<HistoryRow> historyRows(const std::vector<JournaledRun>& runs, Keep keep) {
  std::vector<HistoryRow> rows;
  for (auto run = runs.rbegin(); run != runs.rend(); ++run)
    for (const JournalChange& change : run->changes)
      if (keep(change)) rows.push_back({run->run, change});
  return rows;
}

// The name of a change as shown: code page 437 as UTF-8.
std::string shownJournalName(const JournalChange& change);
// Any value of the journal as shown, the same way: a control byte shows as its glyph.
std::string shownJournalText(std::string_view bytes);

// The rows in a format. The table's name column is as wide as the longest name in it.
void writeHistory(ListFormat format, Output& out, const std::vector<HistoryRow>& rows);

// The line above --last-run's table: when the run was, of what kind, and how it ended
// (held back by its limit, no level changed, not ended and which run told it, callers left
// for the next run).
std::string lastRunLine(const JournaledRun& run);

}  // namespace talvo
