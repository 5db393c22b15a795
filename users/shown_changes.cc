/*
 * Feeds the journal's changes that pass keep_ to a row callback, shared by two passes. look()
 * comes first: it counts rows and, for CSV and JSON, writes them at once through direct_; for a
 * table it measures widths_ and keeps the rows. show() then writes the table from the kept rows,
 * or from a second reading once overflowed_ is set.
 */
#include "users/shown_changes.h"

namespace talvo {

ShownChanges::ShownChanges(ListFormat format, Output& out, Keep keep)
    : format_(format), out_(out), keep_(std::move(keep)), direct_(format, out) {}

void ShownChanges::begin() {
  if (begun_) return;
  begun_ = true;
  direct_.begin();
}

int ShownChanges::readRuns(JournalFiles& journal, bool lastRunOnly, const EachRow& each,
                           JournaledRun* lastRun) {
  int readError = 0;
  std::size_t number = 0;
  const int error = journal.eachRunNewestFirst([&](const JournalRunPlace& place) {
    ++number;
    JournalRunReader reader([&](const JournalRun& run, const JournalChange& change) {
      if (keep_(change)) each({run, change}, number);
    });
    readError = journal.readRun(place, reader);
    if (lastRun != nullptr) skipped_ += reader.skipped();
    if (lastRun != nullptr && reader.run()) {
      *lastRun = *reader.run();
      for (const JournalCutOff& told : reader.cutOffsTold())
        if (told.run == lastRun->run.time) lastRun->toldCutOff = told;
    }
    return readError == 0 && !lastRunOnly;
  });
  if (lastRun != nullptr) {
    runs_ = number;
    skipped_ += journal.skipped();
  }
  return error != 0 ? error : readError;
}

int ShownChanges::look(JournalFiles& journal, bool lastRunOnly, JournaledRun* lastRun) {
  JournaledRun ignored;
  // A non-null lastRun is what makes readRuns count runs and skipped lines, so a caller who wants
  // no details still gets the counts.
  if (lastRun == nullptr) lastRun = &ignored;
  return readRuns(
      journal, lastRunOnly,
      [&](const HistoryRow& row, std::size_t run) {
        ++rows_;
        if (written()) {
          begin();
          return direct_.row(row);
        }
        widths_.take(row);
        keep(run, row.run, row.change);
      },
      lastRun);
}

void ShownChanges::keep(std::size_t run, const JournalRun& header, const JournalChange& change) {
  if (overflowed_) return;
  // Row 20,001 drops all those kept: a partial set could not be shown, and show() reads the
  // journal again instead.
  if (kept_.size() == kRowsKept) {
    overflowed_ = true;
    kept_ = {};
    keptRuns_ = {};
    return;
  }
  // One header serves all the rows of a run, which arrive together: two rows of run 1 and one of
  // run 3 give keptRuns_ numbers 1 and 3, and kept_ places 0, 0, 1.
  if (keptRuns_.empty() || keptRuns_.back().first != run) keptRuns_.emplace_back(run, header);
  kept_.emplace_back(keptRuns_.size() - 1, change);
}

int ShownChanges::show(JournalFiles& journal, bool lastRunOnly) {
  if (written()) {
    begin();
    return 0;
  }
  HistoryWriter writer(format_, out_, widths_);
  writer.begin();
  if (!overflowed_) {
    for (const auto& [run, change] : kept_) writer.row({keptRuns_[run].second, change});
    return 0;
  }
  // The nullptr keeps this second pass from adding to runs_ and skipped_ again.
  return readRuns(
      journal, lastRunOnly, [&](const HistoryRow& row, std::size_t) { writer.row(row); }, nullptr);
}

}  // namespace talvo
