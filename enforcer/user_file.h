#pragma once
#include "enforcer/talvo_run.h"

namespace talvo {

// Opens USER.CTL for reading and writing at its first record. Not openable: the two
// "Unable to locate USER.CTL" lines in kAlertColour and kAfterAlertColour,
// exit code 1.
void openUserFile(TalvoRun& run);
// Reads the next record into the working copy. A short or failed read: the standard I/O error.
void readUserRecord(TalvoRun& run);
// True when the user file's position is at or beyond its size.
bool userFileAtEnd(TalvoRun& run);

}  // namespace talvo
