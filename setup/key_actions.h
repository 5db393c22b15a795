#pragma once
// What each key of the set-up menu does to the settings.

#include "setup/install_run.h"

namespace talvo {

enum class MenuOutcome {
  kGoOn,     // the menu is drawn again and the next key read
  kSaved,    // E: the settings are saved, the program ends
  kAborted,  // A: nothing is saved, the program ends with the abort lines
};

// Carries out the action of one key press: 1 to 9 change a setting (asking a question where
// one is needed), E or e saves, A or a aborts; any other key does nothing.
MenuOutcome carryOutKey(InstallRun& run, int key);

}  // namespace talvo
