#pragma once
// How a run changes USER.CTL: never by replacing the file, whose inode the board may hold
// open (GT under an emulator keeps its handles for hours), but by writing single level
// bytes into it, after a complete copy of the file as read is safe as USER.OLX.
#include <cstdint>

#include "enforcer/talvo_run.h"

namespace talvo {

// Creates $$USER!.CTL empty, with USER.CTL's owner, group and permission bits, and says
// "AUTODOWNGRADE MODE ACTIVATED". Not creatable: "      Unable to OPEN USER.CTL file " in
// kAlertColour, then kAfterAlertColour, exit code 1.
void createNewUserFile(TalvoRun& run);
// Appends the record as read to $$USER!.CTL, showing "WRITING RECORD......" at column 10,
// row 3 (kWritingNewFileColumn, kWritingRecordRow).
void keepRecordRead(TalvoRun& run);
// Flushes $$USER!.CTL to the disk and renames it over USER.OLX, then flushes the directory:
// the user file as the sweep read it is safe before any of its levels changes. A USER.OLX
// that is there but cannot be erased (read-only) ends the run with the standard I/O error
// of erasing it; $$USER!.CTL stays open for writeNewLevels to read.
void keepBackup(TalvoRun& run);
struct LevelsWritten {
  std::uint64_t changes = 0;
  std::uint64_t left = 0;  // callers whose place the board gave to another (it packed)
};
// Reads USER.CTL again beside the backup and writes the level byte of every caller the
// run changes, deciding on the record as it is now, each change in the journal on the disk
// before its byte; flushes USER.CTL. A caller whose place the board gave to another is
// left as it is.
LevelsWritten writeNewLevels(TalvoRun& run);
// Quick mode: reads the record at recordIndex again and writes the level the rules give it
// now (level when it is unchanged), the level byte alone, journaled first and flushed to
// the disk; shows
// "WRITING RECORD......" at column 12 (kWritingInPlaceColumn). False when the record no
// longer names the caller: nothing is written.
bool writeCallerLevel(TalvoRun& run, std::uint64_t recordIndex, std::uint8_t level);

}  // namespace talvo
