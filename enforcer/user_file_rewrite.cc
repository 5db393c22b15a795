#include "enforcer/user_file_rewrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "common/console_layout.h"
#include "enforcer/run_journal.h"
#include "enforcer/writable_outputs.h"
#include "platform/process/program_end.h"
#include "rules/ratio_rules.h"
#include "rules/text_builder.h"

namespace talvo {

namespace {

constexpr const char* kWritingRecordLine = "WRITING RECORD......";

using RecordBytes = std::span<const std::uint8_t>;

void showWritingRecord(TalvoRun& run, int column) {
  run.console.gotoXY(column, kWritingRecordRow);
  run.console.writeLine(kWritingRecordLine);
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
  checkOldBackupErasable(run.files);
  if (int error = run.files.replace(kNewUserFileName, kBackupUserFileName); error != 0) {
    failWithIoError(error,
                    std::string("renaming ") + kNewUserFileName + " to " + kBackupUserFileName);
  }
  run.newUserFileLeft = false;
  if (int error = run.files.syncDirectory(); error != 0) {
    failWithIoError(error, "flushing the directory to disk");
  }
}

namespace {

// Decides on a record that changed since the sweep read it, as the level pass does: the
// level its figures give now, its CHANGE line appended; nullopt when it keeps its level.
CheckedLevels::DecideAgain decidingAgain(TalvoRun& run,
                                         std::uint8_t (*rules)(const RatioConfig&,
                                                               const UserRecord&, RatioResults&)) {
  return [&run, rules](std::uint64_t index, const UserRecord& now) -> std::optional<std::uint8_t> {
    RatioResults results;
    const std::uint8_t wanted = rules(run.config, now, results);
    if (wanted == now.accessLevel) return std::nullopt;
    journalChange(run, index, now, wanted, results);
    return wanted;
  };
}

// A caller's level before the run, from the backup: the board moved him up from about as
// far down as it moved the callers before him.
CheckedLevels::LevelBefore levelInTheBackup(TalvoRun& run) {
  return [&run](std::uint64_t index, const UserRecordBytes& now,
                std::uint64_t lastMove) -> std::optional<std::uint8_t> {
    const std::optional<std::uint64_t> at =
        findRecordNear(run.newUserFile, now, index + lastMove, ~std::uint64_t(0));
    UserRecordBytes before;
    if (!at || !run.newUserFile.readRecordNow(*at, before)) return std::nullopt;
    return before[kAccessLevelOffset];
  };
}

std::uint8_t automaticRunLevel(const RatioConfig& config, const UserRecord& record,
                               RatioResults& results) {
  return levelAfterTheRun(config, record, results);
}

}  // namespace

// The backup holds each record as the sweep decided on it. A record the board has not
// touched since gets the sweep's decision; one it changed is decided again on what it holds
// now; a place that names another caller, or that the file no longer reaches, is left
// alone. Callers the board appended since the sweep are the next run's. The levels go to
// the disk a batch at a time, each batch after its lines in the journal, each level only
// into the record that still holds what it was decided on.
LevelsWritten writeNewLevels(TalvoRun& run) {
  const std::uint64_t records = run.newUserFile.positionInRecords();
  run.newUserFile.seekRecord(0);
  run.userFile.forgetReadAhead();
  std::uint64_t left = 0;
  CheckedLevels levels(run.journal, run.userFile, run.runTime,
                       decidingAgain(run, automaticRunLevel));
  levels.knowLevelsBefore(levelInTheBackup(run));
  UserRecordBytes now;
  for (std::uint64_t index = 0; index < records; ++index) {
    const RecordBytes kept = run.newUserFile.readRecordInPlace();
    RatioResults results;
    const std::uint8_t level = levelAfterTheRun(run.config, ruleFieldsOf(kept), results);
    if (level == kept[kAccessLevelOffset]) continue;
    if (!run.userFile.readRecordNow(index, now) || !sameCaller(now, kept)) {
      ++left;
      continue;
    }
    const bool unchanged = sameRecord(now, kept);
    const UserRecord current = decoded(now);  // the same as kept when unchanged
    if (!unchanged) results = RatioResults{};
    const std::uint8_t wanted = unchanged ? level : levelAfterTheRun(run.config, current, results);
    if (wanted == current.accessLevel) continue;
    journalChange(run, index, current, wanted, results);
    levels.add(index, wanted, now);
  }
  levels.writeHeld();
  run.userFile.flushToDisk();
  return {levels.made(), left + levels.left(), levels.astray()};
}

LevelsWritten writeCallerLevel(TalvoRun& run, std::uint64_t recordIndex, std::uint8_t level) {
  showWritingRecord(run, kWritingInPlaceColumn);
  UserRecordBytes now;
  if (!run.userFile.readRecordNow(recordIndex, now) || !sameCaller(now, run.recordRead))
    return {.changes = 0, .left = 1, .astray = {}};
  const bool unchanged = sameRecord(now, run.recordRead);
  const UserRecord current = decoded(now);
  RatioResults results = run.results;
  const std::uint8_t wanted = unchanged ? level : quickModeLevel(run.config, current, results);
  if (wanted == current.accessLevel) return {};
  journalRunStart(run, JournalRunKind::kQuick);
  journalChange(run, recordIndex, current, wanted, results);
  CheckedLevels levels(run.journal, run.userFile, run.runTime, decidingAgain(run, quickModeLevel));
  levels.add(recordIndex, wanted, now);
  levels.writeHeld();
  run.userFile.flushToDisk();
  journalRunEnd(run, levels.made(), levels.left());
  return {levels.made(), levels.left(), levels.astray()};
}

std::string astrayNotice(const std::vector<AstrayLevel>& astray) {
  constexpr std::size_t kMostNamed = 10;
  std::string notice;
  for (std::size_t at = 0; at < astray.size() && at < kMostNamed; ++at) {
    const AstrayLevel& level = astray[at];
    notice += "\ntalvo: the level " + shownText(std::string(1, char(level.level))) + " meant for " +
              shownText(level.meantFor) + " (record " + std::to_string(level.recordIndex + 1) +
              ") " + (level.setBack ? "landed on " : "may have landed on ") +
              shownText(level.nowThere) + ", whom the board moved there as it was written" +
              (level.setBack ? "; he was given his own level " +
                                   shownText(std::string(1, char(*level.setBack))) + " back"
                             : ": check both callers' levels");
  }
  if (astray.size() > kMostNamed)
    notice += "\ntalvo: and " + std::to_string(astray.size() - kMostNamed) +
              " more such levels: grep ASTRAY TALVO.JNL";
  return notice;
}

}  // namespace talvo
