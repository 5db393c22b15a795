#pragma once
#include "platform/platform.h"

namespace talvo {

struct TalvoRun;

// The whole of a TALVO run: start-up, the command line's turn, the sweep over USER.CTL and
// the end. Returns the exit code; every early end arrives here as a ProgramEnd.
int runTalvo(Platform& platform);

// The batch run itself, in its fixed order; ends early by throwing ProgramEnd.
void runBatchSweep(TalvoRun& run);

}  // namespace talvo
