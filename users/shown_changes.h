#pragma once
// The changes --history and --last-run show, the newest run first, read from the journal
// and its rotations in bounded memory. CSV and JSON are written as the runs are read, in
// one pass. The table is as wide as its widest cells, so it is looked through first: while
// its rows are few (one caller's history) they are kept and written from there, still one
// pass; a longer table is read once more to be written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "common/journal.h"
#include "common/journal_files.h"
#include "users/history.h"

namespace talvo {

class ShownChanges {
 public:
  using Keep = std::function<bool(const JournalChange&)>;
  ShownChanges(ListFormat format, Output& out, Keep keep);

  // Reads every run, or the newest only (its counts and how it ended into *lastRun): counts
  // and measures the rows, and writes them already where the format needs no measure, and
  // counts the lines skipped. 0, or the errno of the read (ENOENT: no journal, nothing
  // written).
  int look(JournalFiles& journal, bool lastRunOnly, JournaledRun* lastRun);
  // Writes the rows the look found (for a machine format, only the headings if not yet).
  int show(JournalFiles& journal, bool lastRunOnly);

  std::uint64_t rows() const { return rows_; }
  std::uint64_t runs() const { return runs_; }
  // The lines the look skipped, in the runs it read and around them.
  const JournalSkipped& skipped() const { return skipped_; }

 private:
  // About 5 MiB of rows.
  static constexpr std::size_t kRowsKept = 20000;

  bool written() const { return format_ != ListFormat::kTable; }
  void begin();
  void keep(std::size_t run, const JournalRun& header, const JournalChange& change);
  // Each row kept, with its run's number counting from the newest.
  using EachRow = std::function<void(const HistoryRow& row, std::size_t run)>;
  // With lastRun (the look): its runs are counted and the lines skipped too.
  int readRuns(JournalFiles& journal, bool lastRunOnly, const EachRow& each, JournaledRun* lastRun);

  ListFormat format_;
  Output& out_;
  Keep keep_;
  HistoryWidths widths_;
  HistoryWriter direct_;
  bool begun_ = false, overflowed_ = false;
  std::uint64_t rows_ = 0, runs_ = 0;
  JournalSkipped skipped_;
  std::vector<std::pair<std::size_t, JournalRun>> keptRuns_;  // by the run's number
  std::vector<std::pair<std::size_t, JournalChange>> kept_;   // by its run's place in keptRuns_
};

}  // namespace talvo
