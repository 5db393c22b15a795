#pragma once
// How a run changes USER.CTL: never by replacing the file, whose inode the board may hold
// open (GT under an emulator keeps its handles for hours), but by writing single level
// bytes into it, after a complete copy of the file as read is safe as USER.OLX.
#include <cstdint>
#include <string>
#include <vector>

#include "enforcer/level_writes.h"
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
  std::uint64_t changes = 0;  // levels stored and found in place afterwards
  // Changes decided and not made: the board moved the caller (it packed USER.CTL), cut the
  // file before the record, or wrote the record over the level.
  std::uint64_t left = 0;
  std::vector<AstrayLevel> astray;  // levels that may have landed on another caller
};
// Reads USER.CTL again beside the backup and writes the level byte of every caller the
// run changes, deciding on the record as it is now, each change in the journal on the disk
// before its byte and stored only while its record still holds what was decided on;
// flushes USER.CTL. A caller whose place the board gave to another is left as it is.
LevelsWritten writeNewLevels(TalvoRun& run);
// Quick mode: reads the record at recordIndex again and writes the level the rules give it
// now (level when it is unchanged), the level byte alone, journaled first, stored as the
// level pass stores it and flushed to the disk, the run's END line after it; shows
// "WRITING RECORD......" at column 12 (kWritingInPlaceColumn). left is 1 when the record
// no longer names the caller or the board moved it before the level was in.
LevelsWritten writeCallerLevel(TalvoRun& run, std::uint64_t recordIndex, std::uint8_t level);
// For the notice of a run that left changes undone: one line for each level that may have
// landed on another caller (the first few, then how many more), each starting on a new line
// of standard error; empty when there is none.
std::string astrayNotice(const std::vector<AstrayLevel>& astray);

}  // namespace talvo
