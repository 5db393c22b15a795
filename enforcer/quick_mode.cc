#include "enforcer/quick_mode.h"

namespace talvo {

void runQuickMode(TalvoRun& run) { run.quickMode = false; }  // the command line is ignored yet

}  // namespace talvo
