#pragma once
// The configuration file as talvo-install reads and writes it: one 14-byte record.

#include "setup/install_run.h"

namespace talvo {

// Reads the first record of "TALVO.cfg" over the settings. A file that cannot be opened for
// reading and writing (missing, read-only) silently leaves the defaults; a file shorter than
// a record ends the program with the standard I/O error.
void loadSettings(InstallRun& run);

// Creates "TALVO.cfg" anew with the one record, gives the whole screen back with the cursor
// at column 1 of row 23 and ends the program with exit code 0. A failed create, write or
// close ends it with the standard I/O error instead.
[[noreturn]] void saveSettings(InstallRun& run);

}  // namespace talvo
