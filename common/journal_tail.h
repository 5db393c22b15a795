#pragma once
// The end of TALVO.JNL, read backwards: was the last run cut off (killed or failed before
// its END)? A journal grows by millions of lines, so only its last lines are read: the last
// line tells whether the last run ended, and only when it did not is that run read back to
// its RUN line, counting its changes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/journal.h"
#include "platform/files/dos_files.h"

namespace talvo {

// A run the journal holds without its END, and that no CUTOFF line has told yet.
struct CutOffRun {
  std::string time;  // the run's start, as the journal names it
  JournalRunKind kind = JournalRunKind::kAutomatic;
  std::uint64_t changes = 0;  // its CHANGE lines, less the changes it journaled as not made
  bool operator==(const CutOffRun&) const = default;
};

// Which runs the look back takes in.
enum class CutOffLook {
  kLastRun,  // the last run only (quick mode at logon: a short read)
  // The last batch run or undo and every quick run after it: the logons of a day must not
  // hide a night's run that was cut off from the next night's report.
  kSinceLastBatchRun,
};

// The journal is read this many bytes at a time, from its end.
inline constexpr std::size_t kJournalTailBlock = 64 * 1024;

// The runs cut off and not yet told, oldest first, in the journal's text.
std::vector<CutOffRun> cutOffRunsIn(std::string_view text, CutOffLook look);

// The same through the file layer, reading only the journal's end; no journal: none.
// 0, or the errno why the journal cannot be read.
int readCutOffRuns(DosFiles& files, CutOffLook look, std::vector<CutOffRun>& runs);

}  // namespace talvo
