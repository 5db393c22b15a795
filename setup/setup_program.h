#pragma once
// talvo-install: the full-screen set-up program that edits the configuration record.

#include "platform/platform.h"
#include "setup/install_run.h"

namespace talvo {

// Runs the set-up program from its defaults to E or A; gives its exit code: 0 after E or A,
// 1 when input ended before either, the error number after a file error.
int runInstall(Platform& platform);

// The input ended in the middle of a question (a script that forgot E): the abort lines at
// the bottom of the whole screen, exit code 1; the configuration file is not touched.
[[noreturn]] void endOfInput(InstallRun& run);

}  // namespace talvo
