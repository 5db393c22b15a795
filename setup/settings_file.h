#pragma once
// The configuration file as talvo-install reads and writes it: one 14-byte record.

#include "setup/install_run.h"

namespace talvo {

// Reads the first record of "TALVO.cfg" over the settings. A file that cannot be opened for
// reading and writing (missing, read-only, not a regular file) silently leaves the
// defaults; any other failure, and a file shorter than a record, ends the program with the
// standard I/O error.
void loadSettings(InstallRun& run);

// Holding the directory's lock (waiting up to ten seconds for a run of talvo), writes the
// one record to "$$TALVO!.CFG", flushed, and renames it over "TALVO.cfg" in whatever
// spelling that has, keeping its owner and permission bits; then gives the whole screen
// back with the cursor at column 1 of row 23, where the program's end leaves it. A
// read-only TALVO.cfg, a failed step: the standard I/O error; the lock stayed taken:
// kDirectoryBusyExitCode. Either way the old file is left as it was.
void saveSettings(InstallRun& run);

}  // namespace talvo
