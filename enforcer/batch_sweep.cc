#include "enforcer/batch_sweep.h"

#include "common/console_layout.h"
#include "enforcer/bulletin.h"
#include "enforcer/quick_mode.h"
#include "enforcer/ratio_rules.h"
#include "enforcer/read_config.h"
#include "enforcer/reports.h"
#include "enforcer/talvo_run.h"
#include "enforcer/title/title_screen.h"
#include "enforcer/user_file.h"
#include "enforcer/user_file_rewrite.h"
#include "platform/program_run.h"

namespace talvo {

namespace {

void startUp(TalvoRun& run) {
  run.console.clearScreen();
  readConfig(run);
  openUserFile(run);
  runQuickMode(run);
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

void endOfRun(TalvoRun& run) {
  if (run.config.createBulletin) closeBulletin(run);
  run.userFile.close();
  if (run.config.automaticMode()) swapUserFiles(run);
  closeReports(run);
  run.console.normVideo();
  run.console.clearScreen();
  run.console.writeLine("TALVO NOW COMPLETE");
}

}  // namespace

void runBatchSweep(TalvoRun& run) {
  startUp(run);
  do {
    sweepOneRecord(run);
  } while (!userFileAtEnd(run));
  endOfRun(run);
}

int runTalvo(Platform& platform) {
  TalvoRun run(platform);
  return runUntilEnd(
      run.console, [&run] { runBatchSweep(run); },
      [&run](const std::string& line) { run.console.writeLine(line); });
}

}  // namespace talvo
