#include "enforcer/talvo_run.h"

#include <cstring>
#include <span>
#include <string>

#include "common/config_file.h"
#include "common/console_layout.h"
#include "common/journal.h"
#include "enforcer/batch_sweep.h"
#include "enforcer/cut_off_runs.h"
#include "enforcer/journal_link.h"
#include "enforcer/quick_mode.h"
#include "platform/files/open_failure.h"
#include "platform/process/program_end.h"
#include "platform/process/program_run.h"

namespace talvo {

namespace {

constexpr int kQuickModeWaitMilliseconds = 10000;

}  // namespace

void takeDirectoryLock(DirectoryLock& lock, int waitMilliseconds) {
  int error = lock.take(waitMilliseconds);
  if (error == EWOULDBLOCK) {
    throw ProgramEnd(kDirectoryBusyExitCode,
                     "TALVO IS ALREADY RUNNING IN THIS DIRECTORY - TRY AGAIN LATER",
                     "another run of talvo holds {dir}: try again once it has ended");
  }
  if (error != 0) failWithIoError(error, "locking GT's main directory");
}

namespace {

// Quick mode, at every logon, looks for a run cut off in the last run only (a batch run
// looks before it writes its reports).
int runChosen(TalvoRun& run, RunMode mode) {
  startRun(run, mode);
  if (mode != RunMode::kQuick) return runBatchSweep(run, mode);
  lookForCutOffRuns(run, CutOffLook::kLastRun);
  return runQuickMode(run);
}

}  // namespace

RunMode runModeOf(const std::vector<std::string>& parameters) {
  if (parameters.empty()) return RunMode::kBatch;
  return isQuickModeSwitch(parameters.front()) ? RunMode::kQuick : RunMode::kUnrecognised;
}

TalvoRun::TalvoRun(Platform& p)
    : platform(p),
      files(p.files),
      console(p.console),
      directoryLock(p.files),
      journal(p.files),
      userFile(p.files, kUserFileName, kUserRecordSize),
      newUserFile(p.files, kNewUserFileName, kUserRecordSize),
      offenderReport(p.files, kOffenderReportName, kNewOffenderReportName),
      reinstatementReport(p.files, kReinstatementReportName, kNewReinstatementReportName),
      plainBulletin(p.files, kPlainBulletinName, kNewPlainBulletinName),
      colourBulletin(p.files, kColourBulletinName, kNewColourBulletinName) {}

TalvoRun::~TalvoRun() {
  if (newUserFileLeft) files.erase(kNewUserFileName);
}

int runTalvo(Platform& platform) {
  const TalvoCommand command =
      parseTalvoCommand(platform.parameters, platform.variable(kMaxChangesVariable));
  if (command.action != TalvoAction::kRun || command.dryRun) {
    platform.console.writeLine(
        "talvo: " + (command.refusal.empty() ? std::string("not a run") : command.refusal));
    return kUsageExitCode;
  }
  TalvoRun run(platform);
  run.maxChanges = command.maxChanges;
  run.parameters = command.parameters;
  run.runTime = journalTime(platform.secondsNow());
  const RunMode mode = runModeOf(command.parameters);
  return runUntilEnd(
      run.console, [&run, mode] { return runChosen(run, mode); },
      [&run](const std::string& line) { run.console.writeLine(line); },
      {"talvo", platform.directory, platform.endNotice});
}

void startRun(TalvoRun& run, RunMode mode) {
  run.console.clearScreen();
  takeDirectoryLock(run.directoryLock, mode == RunMode::kQuick ? kQuickModeWaitMilliseconds : 0);
  readConfig(run);
  openUserFile(run);
  // An automatic run backs USER.CTL up before its journal's first line: a journal it will
  // refuse is refused before that.
  if (mode != RunMode::kQuick && run.config.automaticMode())
    refuseLinkedJournalBeforeAnyWrite(run.files);
}

void readConfig(TalvoRun& run) {
  ConfigFileRead read = readConfigFile(run.files, kConfigFileName, OpenMode::kReadWriteExisting);
  if (read.openError != 0) {
    if (read.openError == ENOENT)
      throw ProgramEnd(1, "Please run INSTALL first",
                       "no TALVO.CFG in {dir}: run talvo-install there first");
    if (isNotFoundOrNotOpenable(read.openError))
      throw ProgramEnd(1, "Please run INSTALL first",
                       "cannot open TALVO.CFG in {dir}: " +
                           openFailureReason(run.files, kConfigFileName, read.openError, true));
    failWithIoError(read.openError, std::string("opening ") + kConfigFileName);
  }
  run.config = configOrIoError(read, kConfigFileName);
}

// Levels are written into the file USER.CTL names; through a symbolic link that could be
// any file the link's maker chose, so a link is refused by the open itself, with no moment
// between a look and the open. To the console it is a user file that cannot be opened.
void openUserFile(TalvoRun& run) {
  const int error = run.userFile.openFileItself();
  if (error == 0) return;
  if (!isNotFoundOrNotOpenable(error))
    failWithIoError(error, std::string("opening ") + kUserFileName);
  run.console.textColor(kAlertColour);
  run.console.writeLine("      Unable to locate USER.CTL file ");
  run.console.textColor(kAfterAlertColour);
  run.console.writeLine(" please make sure that you are in the GT main directory");
  if (error == kSymbolicLinkRefused)
    throw ProgramEnd(1, {},
                     "USER.CTL in {dir} is a symbolic link: talvo writes levels only into the "
                     "file itself, never through a link; put the file there in place of the link");
  if (error == ENOENT)
    throw ProgramEnd(1, {}, "no USER.CTL in {dir}: run talvo in GT's main directory");
  throw ProgramEnd(1, {},
                   "cannot open USER.CTL in {dir} to write levels: " +
                       openFailureReason(run.files, kUserFileName, error, true));
}

// Decoded from the read buffer, not from the copy just made: loads from bytes still being
// stored would wait for the stores.
void readUserRecord(TalvoRun& run) {
  const std::span<const std::uint8_t, kUserRecordSize> bytes(
      run.userFile.readRecordInPlace().data(), kUserRecordSize);
  decodeUserRecordInto(bytes, run.workingCopy);
  std::memcpy(run.recordRead.data(), bytes.data(), kUserRecordSize);  // a size known here
}

bool userFileAtEnd(TalvoRun& run) { return run.userFile.atEnd(); }

}  // namespace talvo
