#include "enforcer/undo.h"

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/journal.h"
#include "enforcer/dry_run.h"
#include "enforcer/journal_writer.h"
#include "enforcer/level_writes.h"
#include "enforcer/talvo_run.h"
#include "enforcer/user_file_rewrite.h"
#include "platform/files/directory_lock.h"
#include "platform/files/open_failure.h"
#include "platform/files/record_file.h"
#include "platform/process/program_end.h"
#include "platform/terminal/cp437.h"

namespace talvo {

namespace {

std::string journalText(DosFiles& files) {
  std::string text;
  const int error = readJournalFile(files, text);
  if (error == ENOENT) throw ProgramEnd(1, "no TALVO.JNL in {dir}: no run has changed a level yet");
  if (error != 0) failWithIoError(error, std::string("reading ") + kJournalName);
  return text;
}

// A value of the journal as a sysop's line shows it: a control byte as its glyph.
std::string shown(std::string_view value) {
  std::string text;
  appendCp437Text(text, value);
  return text;
}

bool changedLevels(const JournaledRun& run) {
  return !run.changes.empty() || (run.end && run.end->changes > 0);
}

// The time of the undo that set back each run, by the run's time. An undo that did not get
// to its end, or that was undone itself, set back nothing for good; an undo names only runs
// before it, so newest first each undo's own standing is known when it is met.
using UndoneRuns = std::map<std::string, std::string, std::less<>>;

UndoneRuns undoneRuns(const std::vector<JournaledRun>& runs) {
  UndoneRuns undoneAt;
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    if (run->run.kind != JournalRunKind::kUndo || !run->end) continue;
    if (!undoneAt.contains(run->run.time)) undoneAt.emplace(run->run.undoes, run->run.time);
  }
  return undoneAt;
}

// "automatic, 4 changes", "quick, 1 change", "undo of TIME, 4 changes", "automatic, held back"
std::string describedRun(const JournaledRun& run) {
  std::string text = run.run.kind == JournalRunKind::kAutomatic ? "automatic"
                     : run.run.kind == JournalRunKind::kQuick   ? "quick"
                                                              : "undo of " + shown(run.run.undoes);
  if (run.held)
    return text + ", held back (" + std::to_string(run.held->changes) + " would change)";
  const std::size_t count = run.changes.size();
  return text + ", " + std::to_string(count) + (count == 1 ? " change" : " changes");
}

constexpr std::size_t kRunsListed = 20;

// One line a run, newest first, for a sysop choosing the run to name.
std::string runList(const std::vector<const JournaledRun*>& newestFirst, const UndoneRuns& undone) {
  std::string list;
  for (std::size_t i = 0; i < newestFirst.size() && i < kRunsListed; ++i) {
    const JournaledRun& run = *newestFirst[i];
    list += "\n  " + shown(run.run.time) + "  " + describedRun(run);
    if (auto at = undone.find(run.run.time); at != undone.end())
      list += "; undone at " + shown(at->second);
    if (!run.end) list += "; cut off before its end";
  }
  if (newestFirst.size() > kRunsListed)
    list += "\n  and " + std::to_string(newestFirst.size() - kRunsListed) + " older runs";
  return list;
}

std::vector<const JournaledRun*> newestFirst(const std::vector<JournaledRun>& runs) {
  std::vector<const JournaledRun*> list;
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) list.push_back(&*run);
  return list;
}

[[noreturn]] void noSuchRun(const std::string& which, const std::vector<JournaledRun>& runs,
                            const UndoneRuns& undone) {
  const std::string what = isJournalDay(which)
                               ? "automatic run of " + which + " that changed levels"
                               : "run of " + which;
  throw ProgramEnd(1, "TALVO.JNL in {dir} holds no " + what +
                          (runs.empty() ? std::string(" and no other run")
                                        : "; the runs it holds, newest first:" +
                                              runList(newestFirst(runs), undone)));
}

// The day's automatic run that changed levels, when there is exactly one.
const JournaledRun& runOfDay(const std::string& day, const std::vector<JournaledRun>& runs,
                             const UndoneRuns& undone) {
  std::vector<const JournaledRun*> found;
  for (auto run = runs.rbegin(); run != runs.rend(); ++run)
    if (run->run.kind == JournalRunKind::kAutomatic && run->run.time.starts_with(day + "T") &&
        changedLevels(*run))
      found.push_back(&*run);
  if (found.empty()) noSuchRun(day, runs, undone);
  if (found.size() > 1)
    throw ProgramEnd(1, "more than one automatic run of " + day +
                            " changed levels; name one by its time:" + runList(found, undone));
  return *found.front();
}

const JournaledRun& namedRun(const std::string& which, const std::vector<JournaledRun>& runs,
                             const UndoneRuns& undone) {
  if (isJournalDay(which)) return runOfDay(which, runs, undone);
  for (auto run = runs.rbegin(); run != runs.rend(); ++run)
    if (run->run.time == which) return *run;
  noSuchRun(which, runs, undone);
}

// The run of TIME or DAY, or else the last run that changed levels, undos aside: a run
// already undone is said to be, so that a second undo never reaches further back unasked.
const JournaledRun& chosenRun(const std::vector<JournaledRun>& runs, const std::string& which) {
  const UndoneRuns undone = undoneRuns(runs);
  const JournaledRun* chosen = nullptr;
  if (!which.empty()) chosen = &namedRun(which, runs, undone);
  for (auto run = runs.rbegin(); chosen == nullptr && run != runs.rend(); ++run)
    if (run->run.kind != JournalRunKind::kUndo && changedLevels(*run)) chosen = &*run;
  if (chosen == nullptr)
    throw ProgramEnd(1, "no run in TALVO.JNL in {dir} has changed a level: nothing to undo");
  if (auto at = undone.find(chosen->run.time); at != undone.end())
    throw ProgramEnd(kAlreadyUndoneExitCode, "the run of " + shown(chosen->run.time) +
                                                 " was undone at " + shown(at->second) +
                                                 ": nothing set back (talvo --undo " +
                                                 shown(at->second) + " gives its levels back)");
  return *chosen;
}

// What the undo says of a change it did not set back after all.
const char* leftAloneBecause(const char* notMadeWhy) {
  const std::string_view why = notMadeWhy;
  if (why == kNotMadeGone) return "no longer in USER.CTL";
  if (why == kNotMadeMoved) return "another caller stands there now";
  if (why == kNotMadeAstray) return "another caller stood there as it was written";
  if (why == kNotMadeOverwritten) return "the board wrote the record over it";
  return "the record changed as it was written";
}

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
        lock_(files) {}

  int run(const std::string& which) {
    if (!dryRun_) takeDirectoryLock(lock_, 0);
    JournalSkipped skipped;
    const std::vector<JournaledRun> runs = readJournal(journalText(files_), &skipped);
    if (skipped.total() != 0) err_ << "talvo: " << skippedLinesNotice(skipped, directory_) << '\n';
    const JournaledRun& undone = chosenRun(runs, which);
    out_ << (dryRun_ ? "would undo" : "undoing") << " the run of " << shown(undone.run.time) << " ("
         << describedRun(undone) << ")\n";
    if (int error = dryRun_ ? userFile_.openForReading() : userFile_.openFileItself(); error != 0)
      failToOpenUserFile(error);
    if (!dryRun_) startJournal(undone);
    changes_ = &undone.changes;
    for (const JournalChange& change : undone.changes) undoOne(change);
    if (!dryRun_) {
      levels_.writeHeld();
      userFile_.flushToDisk();
      restored_ = levels_.made();
      left_ += levels_.left();
      journal_.append(journalLine(JournalEnd{.time = time_, .changes = restored_, .left = left_}));
      journal_.close();
    }
    userFile_.close();
    out_ << restored_ << (dryRun_ ? " would be set back, " : " set back, ") << left_
         << " left alone (changed since) of the " << undone.changes.size()
         << " changes of the run of " << shown(undone.run.time) << '\n';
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

  void startJournal(const JournaledRun& undone) {
    journal_.append(journalLine(JournalRun{.time = time_,
                                           .kind = JournalRunKind::kUndo,
                                           .settings = undone.run.settings,
                                           .limit = "-",
                                           .undoes = undone.run.time}));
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
    sayLeftAlone(change, why);
  }

  void sayLeftAlone(const JournalChange& change, const std::string& why) {
    out_ << "left alone, " << why << ": "
         << changeLine(change.record, change.from, change.to, "by the run", "", change.name)
         << '\n';
  }

  void restore(const JournalChange& change, const UserRecord& now, const UserRecordBytes& bytes) {
    if (dryRun_) {
      ++restored_;
      out_ << "would set back "
           << changeLine(change.record, change.to, change.from, "undo", "", change.name) << '\n';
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
    levels_.add(change.record - 1, change.from, bytes, std::size_t(&change - changes_->data()));
  }

  // Each level set back is told once it is in place, or found not to be.
  void told(const PendingLevel& level, const char* notMadeWhy) {
    const JournalChange& change = (*changes_)[level.tag];
    if (notMadeWhy != nullptr) return sayLeftAlone(change, leftAloneBecause(notMadeWhy));
    out_ << "set back "
         << changeLine(change.record, change.to, change.from, "undo", "", change.name) << '\n';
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
  const std::vector<JournalChange>* changes_ = nullptr;  // of the run undone
  std::uint64_t restored_ = 0, left_ = 0;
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
