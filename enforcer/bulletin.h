#pragma once
#include "enforcer/talvo_run.h"

namespace talvo {

// Creates TALVO.bbs and writes its header, then the same for TALVO.cbs.
void openBulletin(TalvoRun& run);
// Lists the working copy in both files when its level is offenderLevel.
void writeBulletinRow(TalvoRun& run);
// Writes both footers and closes both files.
void closeBulletin(TalvoRun& run);

}  // namespace talvo
