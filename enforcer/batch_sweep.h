#pragma once
// The batch run: every caller of USER.CTL checked in one sweep, in its fixed order.

#include "enforcer/talvo_run.h"

namespace talvo {

// After the shared start-up (startRun): the unrecognised parameter's line and pause, the
// bulletin, the backup-to-be in automatic mode, the reports and the title; the sweep over
// every record; the end: in automatic mode the backup kept as USER.OLX and the new levels
// written into USER.CTL, each in TALVO.JNL first, then the reports and bulletins put in
// place, and "TALVO NOW COMPLETE". An automatic run that would change more callers than its
// limit changes none and gives kHeldBackExitCode. Ends early by throwing ProgramEnd.
int runBatchSweep(TalvoRun& run, RunMode mode);

// The reports and bulletins made anew over USER.CTL (open) as it is now, from its first
// record, as a run with automatic mode off makes them (no upgrade notes, reinstated callers
// still listed), under their temporary names; publishOutputs puts them in place.
void remakeOutputsWithAutomaticModeOff(TalvoRun& run);

}  // namespace talvo
