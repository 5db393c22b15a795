#pragma once
// talvo --undo [TIME]: sets back the levels a journaled run changed (the last run that was
// not itself an undo, or the run of TIME), each only where USER.CTL still holds, at that
// record and for that name, the level the run wrote; every other caller is left as the
// board left it and listed. The undo takes the directory's lock and is journaled itself,
// each level in the journal before it is written. With --dry-run it only shows.

#include <cstdint>
#include <ostream>

#include "enforcer/command_line.h"
#include "platform/files/dos_files.h"

namespace talvo {

// 0 when done (also when there was nothing to undo); a failure ends with its line on err
// and its exit code.
int runUndo(DosFiles& files, const TalvoCommand& command, std::int64_t secondsNow,
            std::ostream& out, std::ostream& err);

}  // namespace talvo
