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

// 0 when the run would change no level, 1 when it would; a file that cannot be read ends
// with its line on err and the run's exit code for it.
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
