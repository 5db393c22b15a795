#pragma once
#include "enforcer/talvo_run.h"

namespace talvo {

// Creates $$USER!.CTL empty, with USER.CTL's owner, group and permission bits, and says
// "AUTODOWNGRADE MODE ACTIVATED". Not creatable: "      Unable to OPEN USER.CTL file " in
// kAlertColour, then kAfterAlertColour, exit code 1.
void createNewUserFile(TalvoRun& run);
// The same for a sweep that starts again: no line; not creatable: the standard I/O error.
void createNewUserFileAgain(TalvoRun& run);
// Appends the working copy to $$USER!.CTL, showing "WRITING RECORD......" at column 10, row 3
// (kWritingNewFileColumn, kWritingRecordRow).
void appendUserRecord(TalvoRun& run);
// Writes the working copy at USER.CTL's current position, showing "WRITING RECORD......"
// at column 12, row 3 (kWritingInPlaceColumn). The caller positions the file.
void writeUserRecordInPlace(TalvoRun& run);
// Closes $$USER!.CTL and erases an old USER.OLX. Then, when USER.CTL is still the file the
// sweep read, makes it USER.OLX and $$USER!.CTL the new USER.CTL, and returns true; when the
// board changed it meanwhile, changes nothing more and returns false. Any failure but the
// look for USER.OLX: the standard I/O error.
bool swapUserFiles(TalvoRun& run);

}  // namespace talvo
