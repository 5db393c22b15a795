#pragma once
#include "enforcer/talvo_run.h"

namespace talvo {

// The decision for the working copy: sets run.results; outside quick mode a reinstated
// caller's report lines are written and, with autoUpgrade, its level raised.
// Precondition: the three flags are clear.
void applyRatioRules(TalvoRun& run);

}  // namespace talvo
