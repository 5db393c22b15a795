#pragma once
#include <string_view>

#include "enforcer/talvo_run.h"

namespace talvo {

// The command line's turn: returns when there is no parameter 1 or it is not a quick-mode
// switch (after its line and a 5000 ms pause); with Q, q, /Q or /q it checks the caller on
// line and ends the program.
void runQuickMode(TalvoRun& run);

// True for exactly "Q", "q", "/Q" and "/q".
bool isQuickModeSwitch(std::string_view parameter);

}  // namespace talvo
