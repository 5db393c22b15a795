#pragma once
// What each key of the set-up menu does to the settings.

#include "setup/install_run.h"

namespace talvo {

// Carries out the action of one key press: 1 to 9 change a setting (asking a question where
// one is needed), E or e saves and ends, A or a aborts and ends; any other key does nothing.
void carryOutKey(InstallRun& run, int key);

}  // namespace talvo
