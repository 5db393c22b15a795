#pragma once
#include "enforcer/talvo_run.h"

namespace talvo {

// Creates TALVO.RPT, then EXTALVO.RPT, then writes the offender report's heading.
void openReports(TalvoRun& run);
// Appends the working copy's offender entry to TALVO.RPT.
void writeOffenderEntry(TalvoRun& run);
// Appends the working copy's reinstated entry to EXTALVO.RPT.
void writeReinstatedEntry(TalvoRun& run);
// Appends the upgrade note to EXTALVO.RPT.
void writeUpgradeNote(TalvoRun& run);
// Closes TALVO.RPT, then EXTALVO.RPT.
void closeReports(TalvoRun& run);

}  // namespace talvo
