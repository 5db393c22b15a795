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
  eraseLeftTemporaries(run);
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
  if (run.config.automaticMode()) keepRecordRead(run);
}

void sweepUserFile(TalvoRun& run) {
  do {
    sweepOneRecord(run);
  } while (!userFileAtEnd(run));
}

// USER.CTL gets its new levels only once the user file as read is safe as USER.OLX, and the
// reports and bulletins take their names only once USER.CTL has them. Returns how many
// callers the board moved before their level could be written.
std::uint64_t endOfSweep(TalvoRun& run) {
  if (run.config.createBulletin) finishBulletin(run);
  std::uint64_t left = 0;
  if (run.config.automaticMode()) {
    keepBackup(run);
    left = writeNewLevels(run);
    run.newUserFile.close();
  }
  run.userFile.close();
  publishOutputs(run);
  return left;
}

void endOfRun(TalvoRun& run) {
  run.console.normVideo();
  run.console.clearScreen();
  run.console.writeLine("TALVO NOW COMPLETE");
}

}  // namespace

void runBatchSweep(TalvoRun& run, RunMode mode) {
  startBatch(run, mode);
  sweepUserFile(run);
  if (std::uint64_t left = endOfSweep(run); left != 0) {
    throw ProgramEnd(kUserFileKeptChangingExitCode,
                     "USER.CTL WAS PACKED DURING THE RUN - " + std::to_string(left) +
                         " CALLERS KEEP THEIR LEVEL UNTIL THE NEXT RUN");
  }
  endOfRun(run);
}

}  // namespace talvo
