#pragma once
// Runs cut off in the middle (killed, or failed before their END) are told once: the callers
// such a run changed are in no report, and the next night they are already at their new
// level. A run that finds them in the journal's end says so on standard error; a batch run
// also at the top of TALVO.RPT, and journals that it told them (CUTOFF), so that the next
// run does not tell them again.

#include <string>

#include "common/journal_tail.h"
#include "enforcer/talvo_run.h"

namespace talvo {

// Reads the runs cut off from the journal's end into the run, each told on standard error.
// An unreadable journal: the standard I/O error.
void lookForCutOffRuns(TalvoRun& run, CutOffLook look);

// "the run of TIME in DIR was cut off after n changes ...", for standard error; without
// " in DIR" for an empty directory.
std::string cutOffNotice(const CutOffRun& cutOff, const std::string& directory);

// TALVO.RPT's first lines, one for each run cut off.
void writeCutOffLines(TalvoRun& run);

// Appends a CUTOFF line for each run cut off and flushes the journal to the disk: called
// once the report that tells them is in place.
void journalCutOffRunsTold(TalvoRun& run);

}  // namespace talvo
