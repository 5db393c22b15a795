#pragma once
// talvo-install: the full-screen set-up program that edits the configuration record.

#include "platform/platform.h"
#include "setup/install_run.h"

namespace talvo {

// Runs the set-up program from its defaults to E or A; gives its exit code: 0 after E or A,
// 1 when input ended before either, the error number after a file error.
int runInstall(Platform& platform);

// Shows the two abort lines at the bottom of the whole screen and ends with exit code 0;
// the configuration file is not touched.
[[noreturn]] void abortSetup(InstallRun& run);

// The input ended before E or A (a script that forgot E): the abort lines, exit code 1.
[[noreturn]] void endOfInput(InstallRun& run);

}  // namespace talvo
