#pragma once
// What a batch run writes besides the user file: the two reports, TALVO.RPT and
// EXTALVO.RPT, and the two bulletins, TALVO.bbs and TALVO.cbs.

#include "enforcer/talvo_run.h"

namespace talvo {

// Creates TALVO.RPT, then EXTALVO.RPT, then writes the offender report's heading. A report
// that cannot be created: its line ("ERROR OPEN REPORT FILE ...") and exit code 1.
void openReports(TalvoRun& run);
// Appends the working copy's offender entry to TALVO.RPT.
void writeOffenderEntry(TalvoRun& run);
// Appends the working copy's reinstated entry to EXTALVO.RPT.
void writeReinstatedEntry(TalvoRun& run);
// Appends the upgrade note to EXTALVO.RPT.
void writeUpgradeNote(TalvoRun& run);
// Closes TALVO.RPT, then EXTALVO.RPT.
void closeReports(TalvoRun& run);

// Creates TALVO.bbs and writes its header, then the same for TALVO.cbs.
void openBulletin(TalvoRun& run);
// Lists the working copy in both files when its level is offenderLevel.
void writeBulletinRow(TalvoRun& run);
// Writes both footers and closes both files.
void closeBulletin(TalvoRun& run);

}  // namespace talvo
