#include "enforcer/batch_sweep.h"

#include <cstdint>
#include <optional>
#include <string>

#include "common/console_layout.h"
#include "enforcer/run_outputs.h"
#include "enforcer/title/title_screen.h"
#include "enforcer/user_file_rewrite.h"
#include "platform/program_end.h"
#include "rules/ratio_rules.h"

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

// A parameter that is not a quick-mode switch is shown as it was given; after a pause the
// batch run goes on.
void rejectParameter(TalvoRun& run) {
  run.console.write(" DO NOT RECONIZE THIS PARAMETER|   ");
  run.console.write(run.platform.parameters.front());
  run.console.writeLine();
  run.console.delay(kUnknownParameterMilliseconds);
}

void startBatch(TalvoRun& run, RunMode mode) {
  if (mode == RunMode::kUnrecognised) rejectParameter(run);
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

// The rules decide; a reinstated caller's entry shows the level read, and with autoUpgrade
// the raised level is followed by its note.
void decideRecord(TalvoRun& run) {
  std::optional<std::uint8_t> raisedLevel =
      applyRatioRules(run.config, run.workingCopy, run.results);
  if (run.results.isReinstated) writeReinstatedEntry(run);
  if (raisedLevel) {
    run.workingCopy.accessLevel = *raisedLevel;
    writeUpgradeNote(run);
  }
}

void sweepOneRecord(TalvoRun& run) {
  run.results.clearFlags();
  readUserRecord(run);
  if (sweepEvaluates(run.workingCopy)) decideRecord(run);
  if (run.results.isOffender) writeOffenderEntry(run);
  if (run.config.createBulletin) writeBulletinRow(run);
  if (run.config.automaticMode()) {
    run.workingCopy.accessLevel =
        levelAfterAutomaticRun(run.config, run.workingCopy.accessLevel, run.results);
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

void runBatchSweep(TalvoRun& run, RunMode mode) {
  startBatch(run, mode);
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

}  // namespace talvo
