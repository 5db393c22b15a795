#include "enforcer/reports.h"

namespace talvo {

void openReports(TalvoRun&) {}
void writeOffenderEntry(TalvoRun&) {}
void writeReinstatedEntry(TalvoRun&) {}
void writeUpgradeNote(TalvoRun&) {}
void closeReports(TalvoRun&) {}

}  // namespace talvo
