#pragma once
// What a batch run writes besides the user file: the two reports, TALVO.RPT and
// EXTALVO.RPT, and the two bulletins, TALVO.bbs and TALVO.cbs. Each is written under a
// temporary name and takes its own name whole at the end of a run that succeeded; a failed
// run leaves the old ones as they were.

#include "enforcer/talvo_run.h"

namespace talvo {

// Creates TALVO.RPT, then EXTALVO.RPT, then writes the offender report's heading, below a
// line for each earlier run cut off. A report
// that cannot be created: its line ("ERROR OPEN REPORT FILE ...") and exit code 1.
void openReports(TalvoRun& run);
// Appends the working copy's offender entry to TALVO.RPT.
void writeOffenderEntry(TalvoRun& run);
// Appends the working copy's reinstated entry to EXTALVO.RPT.
void writeReinstatedEntry(TalvoRun& run);
// Appends the upgrade note to EXTALVO.RPT.
void writeUpgradeNote(TalvoRun& run);
// Renames the finished reports and bulletins over the old ones (each flushed to the disk
// first), then flushes the directory; then journals that the runs cut off were told.
void publishOutputs(TalvoRun& run);
// Throws away the reports and bulletins written so far, under their temporary names.
void discardOutputs(TalvoRun& run);
// Erases what a killed run may have left under the temporary names of the reports,
// bulletins and backup. A read-only one is kept, as DOS keeps it, for the create that needs
// the name to refuse; any other failure: the standard I/O error.
void eraseLeftTemporaries(TalvoRun& run);

// Creates TALVO.bbs and writes its header, then the same for TALVO.cbs.
void openBulletin(TalvoRun& run);
// Lists the working copy in both files when its level is offenderLevel.
void writeBulletinRow(TalvoRun& run);
// Writes the bulletins' footers; they are put in place by publishOutputs.
void finishBulletin(TalvoRun& run);

}  // namespace talvo
