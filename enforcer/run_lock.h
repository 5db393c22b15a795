#pragma once
#include "enforcer/talvo_run.h"

namespace talvo {

// Takes the directory's lock for the whole run before any file is touched. A batch run that
// finds it taken ends at once; a quick run at logon waits up to ten seconds for a batch run
// to end first. Either way a run that did not get it writes "TALVO IS ALREADY RUNNING IN
// THIS DIRECTORY - TRY AGAIN LATER" and ends with kDirectoryBusyExitCode, all files as they
// were.
void takeRunLock(TalvoRun& run);

}  // namespace talvo
