#pragma once
#include "enforcer/talvo_run.h"

namespace talvo {

// Loads TALVO.CFG into run.config. Not openable for reading and writing: "Please run
// INSTALL first", exit code 1. A short read or a failed close: the standard I/O error.
void readConfig(TalvoRun& run);

}  // namespace talvo
