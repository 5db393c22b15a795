#pragma once
// talvo --undo [TIME|DAY]: sets back the levels a journaled run changed (the last run that
// changed levels, undos aside; the run of TIME, an undo's too, which gives its levels back;
// or DAY's one automatic run that changed levels), each only where USER.CTL still holds, at that
// record and for that name, the level the run wrote; every other caller is left as the
// board left it and listed. The undo takes the directory's lock and is journaled itself,
// each level in the journal before it is written. With --dry-run it only shows.

#include <cstdint>
#include <ostream>
#include <string>

#include "enforcer/command_line.h"
#include "platform/files/dos_files.h"

namespace talvo {

// A run that a later undo already set back is said to be, with this exit code, nothing written.
inline constexpr int kAlreadyUndoneExitCode = 79;

// 0 when done; a failure (no such run, nothing to undo: 1) ends with its line on err and
// its exit code. directory: GT's directory as the lines on err name it.
int runUndo(DosFiles& files, const TalvoCommand& command, std::int64_t secondsNow,
            std::ostream& out, std::ostream& err, const std::string& directory = {});

}  // namespace talvo
