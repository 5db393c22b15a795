#pragma once
#include "enforcer/talvo_run.h"

namespace talvo {

// Quick mode, after the start-up: checks the caller on line (GTUSER.BBS in GTPATH's
// directory) and lowers or raises that caller alone. Returns the exit code.
int runQuickMode(TalvoRun& run);

}  // namespace talvo
