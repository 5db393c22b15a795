#pragma once
#include "enforcer/talvo_run.h"

namespace talvo {

// Creates $$USER!.CTL empty and says "AUTODOWNGRADE MODE ACTIVATED". Not creatable:
// "      Unable to OPEN USER.CTL file " in kAlertColour, then kAfterAlertColour, exit code 1.
void createNewUserFile(TalvoRun& run);
// Appends the working copy to $$USER!.CTL, showing "WRITING RECORD......" at column 10, row 3
// (kWritingNewFileColumn, kWritingRecordRow).
void appendUserRecord(TalvoRun& run);
// Writes the working copy at USER.CTL's current position, showing "WRITING RECORD......"
// at column 12, row 3 (kWritingInPlaceColumn). The caller positions the file.
void writeUserRecordInPlace(TalvoRun& run);
// Closes $$USER!.CTL, erases an old USER.OLX, renames USER.CTL to USER.OLX and
// $$USER!.CTL to USER.CTL. Any failure but the look for USER.OLX: the standard I/O error.
void swapUserFiles(TalvoRun& run);

}  // namespace talvo
