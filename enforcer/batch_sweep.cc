#include "enforcer/batch_sweep.h"

#include <string>

#include "common/console_layout.h"
#include "enforcer/bulletin.h"
#include "enforcer/quick_mode.h"
#include "enforcer/ratio_rules.h"
#include "enforcer/read_config.h"
#include "enforcer/reports.h"
#include "enforcer/run_lock.h"
#include "enforcer/talvo_run.h"
#include "enforcer/title/title_screen.h"
#include "enforcer/user_file.h"
#include "enforcer/user_file_rewrite.h"
#include "platform/program_end.h"
#include "platform/program_run.h"

namespace talvo {

namespace {

// Automatic mode replaces USER.CTL by name; through a symbolic link that would put a file
// where the link stood and leave the file it points to stale. Such a run is refused before
// anything is written.
void refuseLinkedUserFile(TalvoRun& run) {
  FileStatus status;
  if (int error = run.files.status(kUserFileName, status); error != 0) {
    failWithIoError(error, std::string("examining ") + kUserFileName);
  }
  if (!status.symbolicLink) return;
  throw ProgramEnd(1, "USER.CTL IS A SYMBOLIC LINK - AUTOMATIC MODE NEEDS THE FILE ITSELF");
}

void startUp(TalvoRun& run) {
  run.console.clearScreen();
  takeRunLock(run);
  readConfig(run);
  openUserFile(run);
  runQuickMode(run);
  if (run.config.automaticMode()) refuseLinkedUserFile(run);
  if (run.config.createBulletin) openBulletin(run);
  if (run.config.automaticMode()) createNewUserFile(run);
  openReports(run);
  showTitleScreen(run);
  run.console.textColor(kAlertColour);
  run.console.writeLine("WORKING............");
  run.console.textColor(
      kWritingRecordColour);  // stays in force for the "WRITING RECORD......" lines
}

void sweepOneRecord(TalvoRun& run) {
  run.results.clearFlags();
  readUserRecord(run);
  if (sweepEvaluates(run.workingCopy)) applyRatioRules(run);
  if (run.results.isOffender) writeOffenderEntry(run);
  if (run.config.createBulletin) writeBulletinRow(run);
  if (run.config.automaticMode()) {
    run.workingCopy.accessLevel = levelAfterAutomaticRun(run.config, run.workingCopy, run.results);
    appendUserRecord(run);
  }
}

// In automatic mode USER.CTL is taken as it stands before the first record is read, so
// that the swap can tell whether the board changed it while the sweep ran.
void sweepUserFile(TalvoRun& run) {
  if (run.config.automaticMode()) run.sweptUserFile = run.userFile.status(true).identity;
  do {
    sweepOneRecord(run);
  } while (!userFileAtEnd(run));
}

// False when the board changed USER.CTL during the sweep: nothing was swapped.
bool endOfSweep(TalvoRun& run) {
  if (run.config.createBulletin) closeBulletin(run);
  run.userFile.close();
  return !run.config.automaticMode() || swapUserFiles(run);
}

// Every output of the sweep is made anew from the user file as the board left it, as the
// first sweep made them.
void startSweepAgain(TalvoRun& run) {
  run.console.writeLine("USER.CTL WAS CHANGED DURING THE RUN - CHECKING EVERY CALLER AGAIN");
  openUserFile(run);
  if (run.config.createBulletin) openBulletin(run);
  createNewUserFileAgain(run);
  closeReports(run);
  openReports(run);
}

void endOfRun(TalvoRun& run) {
  closeReports(run);
  run.console.normVideo();
  run.console.clearScreen();
  run.console.writeLine("TALVO NOW COMPLETE");
}

}  // namespace

void runBatchSweep(TalvoRun& run) {
  startUp(run);
  for (int sweep = 1;; ++sweep) {
    sweepUserFile(run);
    if (endOfSweep(run)) break;
    if (sweep == kMostSweeps) {
      throw ProgramEnd(kUserFileKeptChangingExitCode,
                       "USER.CTL KEPT CHANGING DURING THE RUN - LEFT AS THE BOARD LEFT IT");
    }
    startSweepAgain(run);
  }
  endOfRun(run);
}

int runTalvo(Platform& platform) {
  TalvoRun run(platform);
  return runUntilEnd(
      run.console, [&run] { runBatchSweep(run); },
      [&run](const std::string& line) { run.console.writeLine(line); });
}

}  // namespace talvo
