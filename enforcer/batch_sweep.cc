#include "enforcer/batch_sweep.h"

#include <cstdint>
#include <optional>
#include <string>

#include "common/console_layout.h"
#include "enforcer/cut_off_runs.h"
#include "enforcer/run_journal.h"
#include "enforcer/run_outputs.h"
#include "enforcer/title/title_screen.h"
#include "enforcer/user_file_rewrite.h"
#include "enforcer/writable_outputs.h"
#include "platform/process/program_end.h"
#include "rules/ratio_rules.h"

namespace talvo {

namespace {

// A parameter that is not a quick-mode switch is shown as it was given; after a pause the
// batch run goes on.
void rejectParameter(TalvoRun& run) {
  run.console.write(" DO NOT RECONIZE THIS PARAMETER|   ");
  run.console.write(run.parameters.front());
  run.console.writeLine();
  run.console.delay(kUnknownParameterMilliseconds);
}

// The reports, the backup and the journal (an automatic run's, or the one that tells runs
// cut off) are looked at before the sweep: one the run could not write ends it before the
// backup, USER.CTL or any report changes.
void refuseUnwritableOutputsOfTheRun(TalvoRun& run) {
  refuseUnwritableOutputs(run.files,
                          {.reports = true,
                           .backup = run.config.automaticMode(),
                           .journal = run.config.automaticMode() || !run.cutOffRuns.empty()});
}

void startBatch(TalvoRun& run, RunMode mode) {
  if (mode == RunMode::kUnrecognised) rejectParameter(run);
  eraseLeftTemporaries(run);
  run.userFilePermissions = run.userFile.status().ownership.permissions;
  if (run.config.createBulletin) openBulletin(run);
  if (run.config.automaticMode()) createNewUserFile(run);
  // Past the logons since the last batch run: their quick runs must not hide a night's run
  // that was cut off from this night's report.
  lookForCutOffRuns(run, CutOffLook::kSinceLastBatchRun);
  refuseUnwritableOutputsOfTheRun(run);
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

// In automatic mode the sweep counts the callers whose level it decides to change, for the
// limit, and keeps every record as read for the backup.
void sweepOneRecord(TalvoRun& run) {
  run.results.clearFlags();
  readUserRecord(run);
  if (sweepEvaluates(run.workingCopy)) decideRecord(run);
  if (run.results.isOffender) writeOffenderEntry(run);
  if (run.config.createBulletin) writeBulletinRow(run);
  if (!run.config.automaticMode()) return;
  const std::uint8_t level =
      levelAfterAutomaticRun(run.config, run.workingCopy.accessLevel, run.results);
  run.changesDecided += level != run.recordRead[kAccessLevelOffset];
  keepRecordRead(run);
}

void sweepUserFile(TalvoRun& run) {
  do {
    sweepOneRecord(run);
  } while (!userFileAtEnd(run));
}

bool withinTheLimit(TalvoRun& run) {
  return !run.maxChanges ||
         run.maxChanges->allows(run.changesDecided, run.userFile.positionInRecords());
}

// A run held back by its limit changes no level and keeps no backup; its reports and
// bulletins are made anew as a run with automatic mode off makes them (no upgrade notes,
// reinstated callers still listed).
void holdBack(TalvoRun& run) {
  journalRunStart(run, JournalRunKind::kAutomatic);
  journalHeldBack(run, run.changesDecided);
  journalRunEnd(run, 0, 0);
  run.newUserFile.close();
  run.files.erase(kNewUserFileName);
  run.newUserFileLeft = false;
  discardOutputs(run);
  remakeOutputsWithAutomaticModeOff(run);
}

// USER.CTL gets its new levels only once the user file as read is safe as USER.OLX, each
// in the journal first, and the reports and bulletins take their names only once USER.CTL
// has them.
LevelsWritten endOfAutomaticSweep(TalvoRun& run) {
  if (run.config.createBulletin) finishBulletin(run);
  keepBackup(run);
  journalRunStart(run, JournalRunKind::kAutomatic);
  const LevelsWritten written = writeNewLevels(run);
  journalRunEnd(run, written.changes, written.left);
  run.newUserFile.close();
  return written;
}

void endOfRun(TalvoRun& run) {
  run.console.normVideo();
  run.console.clearScreen();
  run.console.writeLine("TALVO NOW COMPLETE");
}

// For the sysop at the terminal or the mail of the cron job: what the run did and how to
// take it back.
void tellWhatTheRunDid(TalvoRun& run, const LevelsWritten& written) {
  std::string line = "talvo: " + std::to_string(run.lowered) +
                     (run.lowered == 1 ? " caller lowered, " : " callers lowered, ") +
                     std::to_string(run.raised) + " raised, " + std::to_string(written.left) +
                     " left in " + std::string(kHereMark) + "; see talvo-users --last-run";
  if (written.changes != 0) line += "; undo: talvo --undo " + run.runTime;
  run.platform.notice(noticeIn(line, run.platform.directory));
}

}  // namespace

void remakeOutputsWithAutomaticModeOff(TalvoRun& run) {
  const RatioConfig automatic = run.config;
  run.config.autoDowngrade = run.config.autoUpgrade = 0;
  if (run.config.createBulletin) openBulletin(run);
  openReports(run);
  run.userFile.seekRecord(0);
  run.userFile.forgetReadAhead();
  sweepUserFile(run);
  if (run.config.createBulletin) finishBulletin(run);
  run.config = automatic;
}

int runBatchSweep(TalvoRun& run, RunMode mode) {
  startBatch(run, mode);
  sweepUserFile(run);
  if (!run.config.automaticMode()) {
    if (run.config.createBulletin) finishBulletin(run);
    run.userFile.close();
    publishOutputs(run);
    endOfRun(run);
    return 0;
  }
  if (!withinTheLimit(run)) {
    holdBack(run);
    run.userFile.close();
    publishOutputs(run);
    run.journal.close();
    run.console.normVideo();
    run.console.writeLine("TALVO HELD BACK - " + std::to_string(run.changesDecided) +
                          " CALLERS WOULD CHANGE LEVEL, MORE THAN --max-changes " +
                          run.maxChanges->asGiven + " - NONE CHANGED");
    run.platform.endNotice("talvo: the run in " + run.platform.directory +
                           " was held back: " + std::to_string(run.changesDecided) +
                           " callers would change level, more than --max-changes " +
                           run.maxChanges->asGiven +
                           "; none changed: check the settings, or run with a higher limit");
    return kHeldBackExitCode;
  }
  const LevelsWritten written = endOfAutomaticSweep(run);
  run.userFile.close();
  publishOutputs(run);
  run.journal.close();
  if (written.left != 0) {
    throw ProgramEnd(kUserFileKeptChangingExitCode,
                     "USER.CTL WAS PACKED DURING THE RUN - " + std::to_string(written.left) +
                         " CALLERS KEEP THEIR LEVEL UNTIL THE NEXT RUN",
                     "GT packed USER.CTL in {dir} during the run: " + std::to_string(written.left) +
                         " callers keep their level until the next run decides again" +
                         astrayNotice(written.astray));
  }
  endOfRun(run);
  tellWhatTheRunDid(run, written);
  return 0;
}

}  // namespace talvo
