/*
 * Claims the directory for this run, or ends the program when another run keeps it.
 */
#include "enforcer/run_lock.h"

#include "enforcer/quick_mode.h"
#include "platform/program_end.h"

namespace talvo {

namespace {
constexpr int kQuickModeWaitMilliseconds = 10000;

// Looks at the parameter itself, because run.quickMode is not yet set this early. The empty test
// must come first: front() on an empty list is undefined.
bool quickModeAsked(const TalvoRun& run) {
  return !run.platform.parameters.empty() && isQuickModeSwitch(run.platform.parameters.front());
}
}  // namespace

void takeRunLock(TalvoRun& run) {
  int wait = quickModeAsked(run) ? kQuickModeWaitMilliseconds : 0;
  int error = run.directoryLock.take(wait);
  if (error == EWOULDBLOCK) {
    throw ProgramEnd(kDirectoryBusyExitCode,
                     "TALVO IS ALREADY RUNNING IN THIS DIRECTORY - TRY AGAIN LATER");
  }
  if (error != 0) failWithIoError(error, "locking GT's main directory");
}

}  // namespace talvo
