#include "enforcer/user_file_rewrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <string>

#include "common/console_layout.h"
#include "enforcer/run_journal.h"
#include "platform/process/program_end.h"
#include "rules/ratio_rules.h"

namespace talvo {

namespace {

constexpr const char* kWritingRecordLine = "WRITING RECORD......";

using RecordBytes = std::span<const std::uint8_t>;

void showWritingRecord(TalvoRun& run, int column) {
  run.console.gotoXY(column, kWritingRecordRow);
  run.console.writeLine(kWritingRecordLine);
}

bool sameName(RecordBytes a, RecordBytes b) {
  return std::equal(a.begin() + kUserNameOffset, a.begin() + kUserNameOffset + kUserNameSize,
                    b.begin() + kUserNameOffset);
}

bool sameRecord(RecordBytes a, RecordBytes b) { return std::equal(a.begin(), a.end(), b.begin()); }

UserRecord decoded(RecordBytes bytes) {
  UserRecordBytes copy;
  std::copy_n(bytes.begin(), kUserRecordSize, copy.begin());
  return decodeUserRecord(copy);
}

// What the rules read of a record, and nothing more: enough to see whether its level changes.
UserRecord ruleFieldsOf(RecordBytes bytes) {
  UserRecord record;
  decodeRuleFieldsInto(bytes.first<kUserRecordSize>(), record);
  return record;
}

std::uint64_t levelPosition(std::uint64_t recordIndex) {
  return recordIndex * kUserRecordSize + kAccessLevelOffset;
}

// What a quick run makes of the caller on line: an offender goes to the offender level, a
// reinstated caller to the reinstate level.
std::uint8_t quickModeLevel(const RatioConfig& config, const UserRecord& record,
                            RatioResults& results) {
  results = RatioResults{};
  applyRatioRules(config, record, results);
  if (results.isOffender) return config.offenderLevel;
  if (results.isReinstated) return config.reinstateLevel;
  return record.accessLevel;
}

// An existing backup must make way for the new one; one that is there but read-only is not
// replaced, as erasing it would fail.
void checkOldBackupErasable(TalvoRun& run) {
  FileStatus old;
  const int error = run.files.status(kBackupUserFileName, old);
  if (error == ENOENT) return;
  if (error != 0) failWithIoError(error, std::string("examining ") + kBackupUserFileName);
  if ((old.ownership.permissions & 0200) == 0)
    failWithIoError(EACCES, std::string("erasing ") + kBackupUserFileName);
}

// The new backup gets USER.CTL's owner, group and permission bits before the first record is
// written to it: it holds the same callers' records, readable by no more users than before.
int createWithUserFileOwnership(TalvoRun& run) {
  if (int error = run.newUserFile.createAnew(); error != 0) return error;
  run.newUserFileLeft = true;
  const FileStatus userFile = run.userFile.status();
  FileOwnership kept = userFile.ownership;
  kept.permissions &= 0777;
  run.newUserFile.setOwnership(kept);
  run.newUserFile.reserve(userFile.identity.size);
  return 0;
}

}  // namespace

void createNewUserFile(TalvoRun& run) {
  if (int error = createWithUserFileOwnership(run); error != 0) {
    if (!isNotCreatable(error)) {
      failWithIoError(error, std::string("creating ") + kNewUserFileName);
    }
    run.console.textColor(kAlertColour);
    run.console.writeLine("      Unable to OPEN USER.CTL file ");
    run.console.textColor(kAfterAlertColour);
    throw ProgramEnd(1, {},
                     std::string("cannot create ") + kNewUserFileName +
                         " in {dir}: " + std::strerror(error) + "; no level was changed");
  }
  run.console.writeLine("AUTODOWNGRADE MODE ACTIVATED");
}

void keepRecordRead(TalvoRun& run) {
  showWritingRecord(run, kWritingNewFileColumn);
  run.newUserFile.writeRecord(run.recordRead);
}

// Without the flushes, file systems that delay allocation can leave USER.OLX empty or torn
// after a power loss while USER.CTL already has new levels.
void keepBackup(TalvoRun& run) {
  run.newUserFile.flushToDisk();
  checkOldBackupErasable(run);
  if (int error = run.files.replace(kNewUserFileName, kBackupUserFileName); error != 0) {
    failWithIoError(error,
                    std::string("renaming ") + kNewUserFileName + " to " + kBackupUserFileName);
  }
  run.newUserFileLeft = false;
  if (int error = run.files.syncDirectory(); error != 0) {
    failWithIoError(error, "flushing the directory to disk");
  }
}

// The backup holds each record as the sweep decided on it. A record the board has not
// touched since gets the sweep's decision; one it changed is decided again on what it holds
// now; a place that names another caller is left alone. Callers the board appended since
// the sweep are the next run's. The levels go to the disk a batch at a time, each batch
// after its lines in the journal.
LevelsWritten writeNewLevels(TalvoRun& run) {
  const std::uint64_t records = run.newUserFile.positionInRecords();
  run.newUserFile.seekRecord(0);
  run.userFile.forgetReadAhead();
  LevelsWritten written;
  JournaledLevels levels(run.journal, run.userFile);
  for (std::uint64_t index = 0; index < records; ++index) {
    const RecordBytes kept = run.newUserFile.readRecordInPlace();
    RatioResults results;
    const std::uint8_t level = levelAfterTheRun(run.config, ruleFieldsOf(kept), results);
    if (level == kept[kAccessLevelOffset]) continue;
    run.userFile.seekRecord(index);
    if (run.userFile.atEnd()) {
      ++written.left;
      continue;
    }
    const RecordBytes now = run.userFile.readRecordInPlace();
    if (!sameName(now, kept)) {
      ++written.left;
      continue;
    }
    const bool unchanged = sameRecord(now, kept);
    const UserRecord current = decoded(now);  // the same as kept when unchanged
    if (!unchanged) results = RatioResults{};
    const std::uint8_t wanted = unchanged ? level : levelAfterTheRun(run.config, current, results);
    if (wanted == current.accessLevel) continue;
    journalChange(run, index, current, wanted, results);
    levels.add(index, wanted);
    ++written.changes;
  }
  levels.writeHeld();
  run.userFile.flushToDisk();
  return written;
}

bool writeCallerLevel(TalvoRun& run, std::uint64_t recordIndex, std::uint8_t level) {
  showWritingRecord(run, kWritingInPlaceColumn);
  const RecordBytes now = run.userFile.rereadRecord(recordIndex);
  if (!sameName(now, run.recordRead)) return false;
  const bool unchanged = sameRecord(now, run.recordRead);
  const UserRecord current = unchanged ? decoded(run.recordRead) : decoded(now);
  RatioResults results = run.results;
  const std::uint8_t wanted = unchanged ? level : quickModeLevel(run.config, current, results);
  if (wanted == current.accessLevel) return true;
  journalRunStart(run, JournalRunKind::kQuick);
  journalChange(run, recordIndex, current, wanted, results);
  journalRunEnd(run, 1, 0);  // on the disk before the level
  run.userFile.writeByteAt(levelPosition(recordIndex), wanted);
  run.userFile.flushToDisk();
  return true;
}

}  // namespace talvo
