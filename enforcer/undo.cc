#include "enforcer/undo.h"

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/journal.h"
#include "common/journal_files.h"
#include "enforcer/batch_sweep.h"
#include "enforcer/dry_run.h"
#include "enforcer/journal_writer.h"
#include "enforcer/level_writes.h"
#include "enforcer/run_outputs.h"
#include "enforcer/talvo_run.h"
#include "enforcer/user_file_rewrite.h"
#include "enforcer/writable_outputs.h"
#include "platform/console/console.h"
#include "platform/files/directory_lock.h"
#include "platform/files/open_failure.h"
#include "platform/files/record_file.h"
#include "platform/process/program_end.h"
#include "platform/terminal/cp437.h"

namespace talvo {

namespace {

// A value of the journal as a sysop's line shows it: a control byte as its glyph.
std::string shown(std::string_view value) {
  std::string text;
  appendCp437Text(text, value);
  return text;
}

bool changedLevels(const JournaledRun& run) {
  return run.changeCount > 0 || (run.end && run.end->changes > 0);
}

// "automatic, 4 changes", "quick, 1 change", "undo of TIME, 4 changes", "automatic, held back"
std::string describedRun(const JournaledRun& run) {
  std::string text = run.run.kind == JournalRunKind::kAutomatic ? "automatic"
                     : run.run.kind == JournalRunKind::kQuick   ? "quick"
                                                              : "undo of " + shown(run.run.undoes);
  if (run.held)
    return text + ", held back (" + std::to_string(run.held->changes) + " would change)";
  const std::uint64_t count = run.changeCount;
  return text + ", " + std::to_string(count) + (count == 1 ? " change" : " changes");
}

constexpr std::size_t kRunsListed = 20;

// The time of the undo that set back each run, by the run's time. An undo that did not get
// to its end, or that was undone itself, set back nothing for good; an undo names only runs
// before it, so newest first each undo's own standing is known when it is met.
using UndoneRuns = std::map<std::string, std::string, std::less<>>;

// A run found in the journal: what it did, and where its lines are.
struct FoundRun {
  JournaledRun run;
  JournalRunPlace place;
};

// Looks through the journal and its rotations, the newest run first, for the run to undo:
// the run of TIME or DAY, or else the last run that changed levels, undos aside. Each run
// is read only as far as the choice needs, so that the last night is found in the time it
// takes to read that night, and only the runs it lists are kept. The lines skipped in the
// runs read are told on err first.
class RunChoice {
 public:
  RunChoice(JournalFiles& journal, std::string which, std::ostream& err,
            const std::string& directory)
      : journal_(journal),
        which_(std::move(which)),
        day_(isJournalDay(which_)),
        err_(err),
        directory_(directory) {}

  // The run chosen; a run already undone, or none, ends the program with its line.
  FoundRun chosen() {
    const int error =
        journal_.eachRunNewestFirst([this](const JournalRunPlace& place) { return look(place); });
    skipped_ += journal_.skipped();
    if (skipped_.total() != 0)
      err_ << "talvo: " << skippedLinesNotice(skipped_, directory_) << '\n';
    if (error == ENOENT)
      throw ProgramEnd(1, "no TALVO.JNL in {dir}: no run has changed a level yet");
    if (error != 0) failWithIoError(error, "reading " + journal_.failedName());
    if (readError_ != 0) failWithIoError(readError_, "reading " + journal_.failedName());
    if (dayRuns_.size() > 1)
      throw ProgramEnd(1, "more than one automatic run of " + which_ +
                              " changed levels; name one by its time:" + runList(dayRuns_));
    if (!found_ && !dayRuns_.empty()) found_ = dayRuns_.front();
    if (!found_) noSuchRun();
    if (auto at = undone_.find(found_->run.run.time); at != undone_.end())
      throw ProgramEnd(kAlreadyUndoneExitCode, "the run of " + shown(found_->run.run.time) +
                                                   " was undone at " + shown(at->second) +
                                                   ": nothing set back (talvo --undo " +
                                                   shown(at->second) + " gives its levels back)");
    return *found_;
  }

 private:
  // False once the run is found.
  bool look(const JournalRunPlace& place) {
    ++runs_;
    const bool named = !which_.empty() && !day_ && place.run.time == which_;
    const bool ofTheDay = day_ && place.run.kind == JournalRunKind::kAutomatic &&
                          place.run.time.starts_with(which_ + "T");
    if (day_ && place.run.time < which_ && !dayRuns_.empty()) return false;  // older days
    const bool needed = which_.empty() || named || ofTheDay ||
                        place.run.kind == JournalRunKind::kUndo || listed_.size() < kRunsListed;
    if (!needed) return true;
    std::optional<FoundRun> run = summaryOf(place);
    if (!run) return false;
    if (listed_.size() < kRunsListed) listed_.push_back(*run);
    noteUndo(run->run);
    if (named ||
        (which_.empty() && run->run.run.kind != JournalRunKind::kUndo && changedLevels(run->run))) {
      found_ = std::move(run);
      return false;
    }
    if (ofTheDay && changedLevels(run->run)) dayRuns_.push_back(std::move(*run));
    return dayRuns_.size() < 2;
  }

  std::optional<FoundRun> summaryOf(const JournalRunPlace& place) {
    JournalRunReader reader;
    readError_ = journal_.readRun(place, reader);
    skipped_ += reader.skipped();
    if (readError_ != 0 || !reader.run()) return std::nullopt;
    return FoundRun{*reader.run(), place};
  }

  void noteUndo(const JournaledRun& run) {
    if (run.run.kind != JournalRunKind::kUndo || !run.end) return;
    if (!undone_.contains(run.run.time)) undone_.emplace(run.run.undoes, run.run.time);
  }

  // One line a run, newest first, for a sysop choosing the run to name.
  std::string runList(const std::vector<FoundRun>& runs) const {
    std::string list;
    for (const FoundRun& found : runs) {
      const JournaledRun& run = found.run;
      list += "\n  " + shown(run.run.time) + "  " + describedRun(run);
      if (auto at = undone_.find(run.run.time); at != undone_.end())
        list += "; undone at " + shown(at->second);
      if (!run.end) list += "; cut off before its end";
    }
    return list;
  }

  [[noreturn]] void noSuchRun() const {
    if (which_.empty())
      throw ProgramEnd(
          1, "no run in TALVO.JNL in {dir} has changed a level: nothing to undo" + olderRuns());
    const std::string what =
        day_ ? "automatic run of " + which_ + " that changed levels" : "run of " + which_;
    std::string list = runList(listed_);
    if (runs_ > listed_.size())
      list += "\n  and " + std::to_string(runs_ - listed_.size()) + " older runs";
    throw ProgramEnd(1, "TALVO.JNL in {dir} holds no " + what +
                            (runs_ == 0 ? std::string(" and no other run")
                                        : "; the runs it holds, newest first:" + list) +
                            olderRuns());
  }

  std::string olderRuns() const {
    const std::string older = journal_.olderRuns();
    return older.empty() ? older : "\n" + older;
  }

  JournalFiles& journal_;
  std::string which_;
  bool day_;
  UndoneRuns undone_;
  std::vector<FoundRun> listed_, dayRuns_;
  std::optional<FoundRun> found_;
  std::uint64_t runs_ = 0;
  int readError_ = 0;
  std::ostream& err_;
  const std::string& directory_;
  JournalSkipped skipped_;  // in the runs read
};

// What the undo says of a change it did not set back after all.
const char* leftAloneBecause(const char* notMadeWhy) {
  const std::string_view why = notMadeWhy;
  if (why == kNotMadeGone) return "no longer in USER.CTL";
  if (why == kNotMadeMoved) return "another caller stands there now";
  if (why == kNotMadeAstray) return "another caller stood there as it was written";
  if (why == kNotMadeOverwritten) return "the board wrote the record over it";
  return "the record changed as it was written";
}

// The console of the reports' and bulletins' remake, which has no screen: each line it
// writes (a report that cannot be made) goes to err as the undo's other ends do.
class LinesToStream : public ConsoleDevice {
 public:
  explicit LinesToStream(std::ostream& err) : err_(err) {}
  Attribute startupAttribute() override { return {}; }
  void textWritten(std::string_view cp437Bytes) override { line_ += cp437Bytes; }
  void lineEnded() override {
    err_ << "talvo: " << line_ << '\n';
    line_.clear();
  }
  void present(const VirtualScreen&) override {}
  void bell() override {}
  void delay(int) override {}
  void sound(int) override {}
  void noSound() override {}
  std::optional<int> readKey() override { return std::nullopt; }
  void restore() override {}

 private:
  std::ostream& err_;
  std::string line_;
};

class Undo {
 public:
  Undo(DosFiles& files, const TalvoCommand& command, std::int64_t now, std::ostream& out,
       std::ostream& err, const std::string& directory)
      : files_(files),
        dryRun_(command.dryRun),
        time_(journalTime(now)),
        out_(out),
        err_(err),
        directory_(directory),
        userFile_(files, kUserFileName, kUserRecordSize),
        journal_(files),
        levels_(journal_, userFile_, time_, {},
                [this](const PendingLevel& change, const char* why) { told(change, why); }),
        lock_(files),
        device_(err),
        console_(device_),
        platform_{.files = files, .console = console_, .parameters = {}, .environment = {}},
        outputs_(platform_),
        journalFiles_(files) {}

  int run(const std::string& which) {
    if (!dryRun_) takeDirectoryLock(lock_, 0);
    const FoundRun undone = RunChoice(journalFiles_, which, err_, directory_).chosen();
    refuseWhatTheUndoCouldNotWrite();
    out_ << (dryRun_ ? "would undo" : "undoing") << " the run of " << shown(undone.run.run.time)
         << " (" << describedRun(undone.run) << ")\n";
    if (int error = dryRun_ ? userFile_.openForReading() : userFile_.openFileItself(); error != 0)
      failToOpenUserFile(error);
    if (!dryRun_) startJournal(undone.run);
    JournalRunReader changes([this](const JournalRun&, const JournalChange& change) {
      ++changesOfTheRun_;
      undoOne(change);
    });
    if (int error = journalFiles_.readRun(undone.place, changes); error != 0)
      failWithIoError(error, "reading " + journalFiles_.failedName());
    if (!dryRun_) endJournaled();
    userFile_.close();
    if (!dryRun_) remakeOutputs();
    out_ << restored_ << (dryRun_ ? " would be set back, " : " set back, ") << left_
         << " left alone (changed since) of the " << changesOfTheRun_ << " changes of the run of "
         << shown(undone.run.run.time) << '\n';
    if (levels_.left() != 0) endWithChangesLeft();
    return 0;
  }

 private:
  // The standard I/O error, with a notice that says why: missing, read-only, a link...
  [[noreturn]] void failToOpenUserFile(int error) {
    const std::string opening = std::string("opening ") + kUserFileName;
    throw ProgramEnd(error, ioErrorLine(error, opening),
                     std::string("cannot open ") + kUserFileName + " in {dir} to " +
                         (dryRun_ ? "read" : "set back") +
                         " levels: " + openFailureReason(files_, kUserFileName, error, !dryRun_) +
                         " (runtime error " + std::to_string(error) + ")");
  }

  // The undo writes the journal, and the reports and bulletins made anew: TALVO.CFG says
  // whether there is a bulletin; one of them that could not be written ends the undo here,
  // before any level is set back, with the line a run ends with.
  void refuseWhatTheUndoCouldNotWrite() {
    readConfig(outputs_);
    refuseUnwritableOutputs(
        files_,
        {.bulletin = outputs_.config.createBulletin != 0, .reports = true, .journal = true});
  }

  void startJournal(const JournaledRun& undone) {
    journal_.append(journalLine(JournalRun{.time = time_,
                                           .kind = JournalRunKind::kUndo,
                                           .settings = undone.run.settings,
                                           .limit = "-",
                                           .undoes = undone.run.time}));
  }

  void endJournaled() {
    levels_.writeHeld();
    tellOnceOnTheDisk();
    restored_ = levels_.made();
    left_ += levels_.left();
    journal_.append(journalLine(JournalEnd{.time = time_, .changes = restored_, .left = left_}));
    journal_.close();
  }

  // The reports and bulletins as a run with automatic mode off makes them over the levels
  // set back: a caller set back to the offender level is in the bulletin again.
  void remakeOutputs() {
    openUserFile(outputs_);
    eraseLeftTemporaries(outputs_);
    outputs_.userFilePermissions = outputs_.userFile.status().ownership.permissions;
    remakeOutputsWithAutomaticModeOff(outputs_);
    outputs_.userFile.close();
    publishOutputs(outputs_);
  }

  // Set back only what the run wrote and nobody has changed since.
  void undoOne(const JournalChange& change) {
    const std::uint64_t index = change.record - 1;
    UserRecordBytes bytes;
    std::string why;
    if (change.record == 0 || !userFile_.readRecordNow(index, bytes)) {
      why = "no longer in USER.CTL";
    } else {
      const UserRecord now = decodeUserRecord(bytes);
      if (journalName(textOf(now.userName)) != change.name)
        why = "another caller stands there now";
      else if (now.accessLevel != change.to)
        why = "level changed since";
      else
        return restore(change, now, bytes);
    }
    ++left_;
    say(leftAloneLine(change, why));
  }

  static std::string leftAloneLine(const JournalChange& change, const std::string& why) {
    return "left alone, " + why + ": " +
           changeLine(change.record, change.from, change.to, "by the run", "", change.name);
  }

  void restore(const JournalChange& change, const UserRecord& now, const UserRecordBytes& bytes) {
    if (dryRun_) {
      ++restored_;
      say("would set back " +
          changeLine(change.record, change.to, change.from, "undo", "", change.name));
      return;
    }
    journal_.append(journalLine(JournalChange{.time = time_,
                                              .record = change.record,
                                              .from = change.to,
                                              .to = change.from,
                                              .why = std::string("undo"),
                                              .filesUp = now.filesUploaded,
                                              .filesDown = now.filesDownloaded,
                                              .kbUp = now.kbUploaded,
                                              .kbDown = now.kbDownloaded,
                                              .ratio = std::string("-"),
                                              .name = change.name}));
    const std::size_t tag = nextTag_++;
    waiting_.emplace(tag, change);
    levels_.add(change.record - 1, change.from, bytes, tag);
    tellOnceOnTheDisk();
  }

  // Each level set back is told once it is in place, or found not to be; a batch of them is
  // told once USER.CTL is flushed to the disk, so that no line tells of a level a power loss
  // could still take back.
  void told(const PendingLevel& level, const char* notMadeWhy) {
    auto waiting = waiting_.find(level.tag);
    if (waiting == waiting_.end()) return;
    const JournalChange change = std::move(waiting->second);
    waiting_.erase(waiting);
    toldAfterFlush_.push_back(notMadeWhy != nullptr
                                  ? leftAloneLine(change, leftAloneBecause(notMadeWhy))
                                  : "set back " + changeLine(change.record, change.to, change.from,
                                                             "undo", "", change.name));
  }

  void tellOnceOnTheDisk() {
    if (toldAfterFlush_.empty()) return;
    userFile_.flushToDisk();
    for (const std::string& line : toldAfterFlush_) out_ << line << '\n';
    toldAfterFlush_.clear();
  }

  void say(const std::string& line) {
    if (toldAfterFlush_.empty()) {
      out_ << line << '\n';
      return;
    }
    toldAfterFlush_.push_back(line);
  }

  void endWithChangesLeft() {
    throw ProgramEnd(kUserFileKeptChangingExitCode,
                     "USER.CTL was packed during the undo: " + std::to_string(levels_.left()) +
                         " callers keep the level the run gave them; run talvo --undo again "
                         "to set them back" +
                         astrayNotice(levels_.astray()));
  }

  DosFiles& files_;
  bool dryRun_;
  std::string time_;
  std::ostream& out_;
  std::ostream& err_;
  std::string directory_;
  RecordFile userFile_;
  JournalWriter journal_;
  CheckedLevels levels_;
  DirectoryLock lock_;
  LinesToStream device_;
  Console console_;
  Platform platform_;
  TalvoRun outputs_;  // the reports and bulletins made anew, and their settings
  JournalFiles journalFiles_;
  // The changes set back and not yet told written: a batch of levels at most.
  std::map<std::size_t, JournalChange> waiting_;
  std::size_t nextTag_ = 0;
  std::vector<std::string> toldAfterFlush_;  // lines of a batch not yet flushed
  std::uint64_t restored_ = 0, left_ = 0, changesOfTheRun_ = 0;
};

}  // namespace

int runUndo(DosFiles& files, const TalvoCommand& command, std::int64_t secondsNow,
            std::ostream& out, std::ostream& err, const std::string& directory) {
  return withoutTheScreen(
      out, err,
      [&] {
        Undo undo(files, command, secondsNow, out, err, directory);
        return undo.run(command.undoRun);
      },
      directory);
}

}  // namespace talvo
