#pragma once
#include "enforcer/talvo_run.h"

namespace talvo {

// Shows the graphics title for three seconds and gives the text screen back. A font or
// driver that cannot be made available ends the run with exit code 1.
void showTitleScreen(TalvoRun& run);

}  // namespace talvo
