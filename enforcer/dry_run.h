#pragma once
// talvo --dry-run: what the next batch run would change, found the way the run finds it,
// without writing, creating, locking or renaming any file and without the screen: one line
// for each caller whose level the run would change, then a summary. talvo Q --dry-run: what
// quick mode would do for the caller on line (GTUSER.BBS in GTPATH's directory), one line.

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "enforcer/command_line.h"
#include "platform/files/dos_files.h"

namespace talvo {

// The dry run's end when the run would end with exit code 1 (no TALVO.CFG, a report that
// cannot be made, ...): 1 is the dry run's "levels would change".
inline constexpr int kRunWouldFailExitCode = 80;

// It looks at what the run looks at (the lock, TALVO.CFG, USER.CTL, every file the run is
// to write) and ends as the run would: 0 when the run would change no level, 1 when it
// would, kHeldBackExitCode when its limit would hold it back; an end the run would meet, or
// a file the dry run cannot read, with the run's line on err and the run's exit code for
// it, kRunWouldFailExitCode in place of 1.
int runDryRun(DosFiles& files, const TalvoCommand& command, std::ostream& out, std::ostream& err);
// The same, with GTPATH's value for the preview of quick mode.
int runDryRun(DosFiles& files, const TalvoCommand& command,
              const std::optional<std::string>& gtPath, std::ostream& out, std::ostream& err,
              const std::string& directory = {});

// Runs work that writes lines for a sysop instead of the screen (the dry run, the undo):
// an end it meets goes to err as "talvo: LINE", after what out has so far; LINE is the end's
// notice where it has one (the file, the directory and why), else its console line, either
// with directory in place of kHereMark ("." when empty). Gives the exit code.
int withoutTheScreen(std::ostream& out, std::ostream& err, const std::function<int()>& work,
                     const std::string& directory = {});

// One caller's change as the dry run and the undo show it:
//   "record 2: M -> X (offender; files 0 up, 10 down; ratio -): JOHN SMITH"
std::string changeLine(std::uint64_t record, std::uint8_t from, std::uint8_t to,
                       const std::string& why, const std::string& figures, std::string_view name);

}  // namespace talvo
