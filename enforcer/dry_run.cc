#include "enforcer/dry_run.h"

#include <cerrno>
#include <string>

#include "common/config_file.h"
#include "common/journal.h"
#include "enforcer/cut_off_runs.h"
#include "enforcer/journal_link.h"
#include "enforcer/talvo_run.h"
#include "enforcer/writable_outputs.h"
#include "platform/files/directory_lock.h"
#include "platform/files/record_file.h"
#include "platform/files/text_file.h"
#include "platform/process/program_end.h"
#include "platform/terminal/cp437.h"
#include "rules/caller_line.h"
#include "rules/ratio_rules.h"
#include "rules/text_builder.h"

namespace talvo {

namespace {

std::string levelText(std::uint8_t level) {
  std::string text;
  appendCp437Text(text, shownText(std::string(1, char(level))));
  return text;
}

std::string figuresOf(const RatioConfig& config, const UserRecord& r, const RatioResults& results) {
  const bool kilobytes = foldedBasis(config) == 'B';
  const std::int32_t up = kilobytes ? r.kbUploaded : r.filesUploaded;
  const std::int32_t down = kilobytes ? r.kbDownloaded : r.filesDownloaded;
  return std::string(kilobytes ? "kB " : "files ") + std::to_string(up) + " up, " +
         std::to_string(down) + " down; ratio " +
         (results.ratioText.empty() ? std::string("-") : "1:" + results.ratioText);
}

const char* whyOf(const RatioResults& results) {
  return results.isOffender ? "offender" : results.isReinstated ? "reinstated" : "rules";
}

// The run ends at once when another program holds the directory's lock: so does its dry
// run, which looks at the lock without taking it.
void lookAtTheLock(DosFiles& files) {
  bool held = false;
  if (int error = files.directoryLockHeld(held); error != 0)
    failWithIoError(error, "looking at the lock of GT's main directory");
  if (held)
    throw ProgramEnd(kDirectoryBusyExitCode,
                     "TALVO IS ALREADY RUNNING IN THIS DIRECTORY - TRY AGAIN LATER");
}

bool readOnly(DosFiles& files, const char* name) {
  FileStatus status;
  return files.status(name, status) == 0 && (status.ownership.permissions & 0200) == 0;
}

// The run opens TALVO.CFG for reading and writing: a read-only one ends it as a missing one.
RatioConfig readSettings(DosFiles& files) {
  ConfigFileRead read = readConfigFile(files, kConfigFileName, OpenMode::kReadRegularFile);
  if (read.openError != 0) {
    if (isNotFoundOrNotOpenable(read.openError))
      throw ProgramEnd(1, "no TALVO.CFG in {dir}: run talvo-install there first");
    failWithIoError(read.openError, std::string("opening ") + kConfigFileName);
  }
  if (readOnly(files, kConfigFileName))
    throw ProgramEnd(1,
                     "TALVO.CFG in {dir} is read-only: the run would end with Please run INSTALL "
                     "first; make it writable (chmod u+w TALVO.CFG)");
  return configOrIoError(read, kConfigFileName);
}

// USER.CTL opened for reading, after the looks of the run's own open, which writes levels
// into the file itself: a symbolic link or a read-only file ends the run.
void openUserFileAsTheRun(DosFiles& files, RecordFile& userFile) {
  FileStatus status;
  const int error = files.status(kUserFileName, status);
  if (error == ENOENT) throw ProgramEnd(1, "no USER.CTL in {dir} to read");
  if (error != 0) failWithIoError(error, std::string("examining ") + kUserFileName);
  const char* refused = status.symbolicLink                          ? "a symbolic link"
                        : (status.ownership.permissions & 0200) == 0 ? "read-only"
                                                                     : nullptr;
  if (refused != nullptr)
    throw ProgramEnd(1, std::string("USER.CTL in {dir} is ") + refused +
                            ": the run would end with Unable to locate USER.CTL file");
  if (int failed = userFile.openForReading(); failed != 0) {
    if (isNotFoundOrNotOpenable(failed)) throw ProgramEnd(1, "no USER.CTL in {dir} to read");
    failWithIoError(failed, std::string("opening ") + kUserFileName);
  }
}

// What the run looks at before its sweep, in its order: the journal through a link, then
// every file it is to write.
void lookAtWhatTheRunWrites(DosFiles& files, const RatioConfig& config, bool cutOffRunsToTell) {
  const bool automatic = config.automaticMode();
  if (automatic) refuseLinkedJournalBeforeAnyWrite(files);
  refuseUnwritableOutputs(files, {.bulletin = config.createBulletin != 0,
                                  .newUserFile = automatic,
                                  .reports = true,
                                  .backup = automatic,
                                  .journal = automatic || cutOffRunsToTell});
}

// The run reads at least one record: an empty user file ends it at the first read.
int sweep(DosFiles& files, const TalvoCommand& command, bool cutOffRunsToTell, std::ostream& out) {
  lookAtTheLock(files);
  const RatioConfig config = readSettings(files);
  RecordFile userFile(files, kUserFileName, kUserRecordSize);
  openUserFileAsTheRun(files, userFile);
  lookAtWhatTheRunWrites(files, config, cutOffRunsToTell);
  std::uint64_t records = 0, changes = 0;
  do {
    UserRecordBytes bytes;
    userFile.readRecord(bytes);
    ++records;
    if (!config.automaticMode()) continue;
    const UserRecord record = decodeUserRecord(bytes);
    RatioResults results;
    const std::uint8_t level = levelAfterTheRun(config, record, results);
    if (level == record.accessLevel) continue;
    ++changes;
    out << changeLine(records, record.accessLevel, level, whyOf(results),
                      figuresOf(config, record, results), textOf(record.userName))
        << '\n';
  } while (!userFile.atEnd());
  userFile.close();
  out << changes << " of " << records << " callers would change level";
  if (!config.automaticMode()) out << " (automatic mode is off: a run only reports)";
  const bool heldBack = command.maxChanges && !command.maxChanges->allows(changes, records);
  if (heldBack)
    out << "; more than --max-changes " << command.maxChanges->asGiven
        << ", so the run would be held back and change none";
  out << '\n';
  if (heldBack) return kHeldBackExitCode;
  return changes == 0 ? 0 : 1;
}

std::string callerLineOf(DosFiles& files, const std::optional<std::string>& gtPath) {
  TextFileReader dropFile(files, dropFilePath(gtPath));
  if (int error = dropFile.open(); error != 0) {
    if (isNotFoundOrNotOpenable(error))
      throw ProgramEnd(1,
                       "no GTUSER.BBS where GTPATH leads: quick mode would end with "
                       "CANNOT LOCATE    GTUSER.BBS  GTPATH INVALID");
    failWithIoError(error, "opening " + dropFile.name());
  }
  return dropFile.readLine(kCallerLineMax).value_or("");
}

// The first record with the caller's 31-byte name, counting from 1; 0 when none has it.
// Read as quick mode reads: at least one record.
std::uint64_t findCaller(DosFiles& files, const CallerName& name, UserRecord& caller) {
  RecordFile userFile(files, kUserFileName, kUserRecordSize);
  openUserFileAsTheRun(files, userFile);
  std::uint64_t record = 0;
  do {
    UserRecordBytes bytes;
    userFile.readRecord(bytes);
    ++record;
    caller = decodeUserRecord(bytes);
    if (caller.userName == name) return record;
  } while (!userFile.atEnd());
  return 0;
}

// What quick mode would do for the caller on line: the change as the batch preview shows
// one, or why it would change none. Quick mode changes levels whatever automatic mode says.
int quickPreview(DosFiles& files, const std::optional<std::string>& gtPath, std::ostream& out) {
  lookAtTheLock(files);
  const RatioConfig config = readSettings(files);
  const CallerWords words = splitCallerWords(callerLineOf(files, gtPath));
  const CallerName name = callerNameFrom(words);
  std::string shownName;
  appendCp437Text(shownName, shownText(journalName(textOf(name))));
  if (callerLevelAboveOffender(words[0], config.offenderLevel)) {
    out << "the caller on line, " << shownName << ", is above the offender level: quick mode "
        << "would check no one\n";
    return 0;
  }
  if (words[1] == "SYSOP") {
    out << "the caller on line is the SYSOP: quick mode would only warn of the set-up\n";
    return 0;
  }
  UserRecord caller;
  const std::uint64_t record = findCaller(files, name, caller);
  if (record == 0) {
    out << shownName << " is not in USER.CTL: quick mode would change no level\n";
    return 0;
  }
  RatioResults results;
  applyRatioRules(config, caller, results);
  const std::uint8_t level = results.isOffender     ? config.offenderLevel
                             : results.isReinstated ? config.reinstateLevel
                                                    : caller.accessLevel;
  if (level == caller.accessLevel) {
    out << "quick mode would keep the level of record " << record << ": " << shownName << '\n';
    return 0;
  }
  refuseUnwritableJournalBeforeAnyWrite(files);  // the change is journaled first
  out << changeLine(record, caller.accessLevel, level, whyOf(results),
                    figuresOf(config, caller, results), textOf(caller.userName))
      << '\n';
  return 1;
}

}  // namespace

std::string changeLine(std::uint64_t record, std::uint8_t from, std::uint8_t to,
                       const std::string& why, const std::string& figures, std::string_view name) {
  std::string shownName;
  appendCp437Text(shownName, shownText(journalName(name)));
  return "record " + std::to_string(record) + ": " + levelText(from) + " -> " + levelText(to) +
         " (" + why + (figures.empty() ? "" : "; " + figures) + "): " + shownName;
}

int withoutTheScreen(std::ostream& out, std::ostream& err, const std::function<int()>& work,
                     const std::string& directory) {
  try {
    return work();
  } catch (const ProgramEnd& end) {
    out.flush();
    const std::string& line = end.notice().empty() ? end.consoleLine() : end.notice();
    if (!line.empty())
      err << "talvo: " << noticeIn(line, directory.empty() ? std::string(".") : directory) << '\n';
    return end.exitCode();
  }
}

namespace {

// Runs cut off are told as the next run would tell them; a journal that cannot be read only
// goes untold, since the dry run writes none. True when there are any: the run would
// journal that it told them.
bool tellCutOffRuns(DosFiles& files, std::ostream& err) {
  std::vector<CutOffRun> cutOffRuns;
  if (readCutOffRuns(files, CutOffLook::kSinceLastBatchRun, cutOffRuns) != 0) return false;
  for (const CutOffRun& cutOff : cutOffRuns) err << "talvo: " << cutOffNotice(cutOff, {}) << '\n';
  return !cutOffRuns.empty();
}

// 1 is the dry run's "levels would change": an end the run would meet with exit code 1
// gets a code of its own.
int dryRunEnd(const std::function<int()>& work) {
  try {
    return work();
  } catch (const ProgramEnd& end) {
    if (end.exitCode() != 1) throw;
    throw ProgramEnd(kRunWouldFailExitCode, end.consoleLine(), end.notice());
  }
}

}  // namespace

int runDryRun(DosFiles& files, const TalvoCommand& command, std::ostream& out, std::ostream& err) {
  return runDryRun(files, command, std::nullopt, out, err);
}

int runDryRun(DosFiles& files, const TalvoCommand& command,
              const std::optional<std::string>& gtPath, std::ostream& out, std::ostream& err,
              const std::string& directory) {
  const bool quick = !command.parameters.empty() && isQuickModeSwitch(command.parameters.front());
  return withoutTheScreen(
      out, err,
      [&] {
        return dryRunEnd([&] {
          const bool cutOffRunsToTell = tellCutOffRuns(files, err);
          return quick ? quickPreview(files, gtPath, out)
                       : sweep(files, command, cutOffRunsToTell, out);
        });
      },
      directory);
}

}  // namespace talvo
