#include "enforcer/undo.h"

#include <cerrno>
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
#include "platform/files/record_file.h"
#include "platform/process/program_end.h"

namespace talvo {

namespace {

std::string journalText(DosFiles& files) {
  std::string text;
  const int error = readJournalFile(files, text);
  if (error == ENOENT) throw ProgramEnd(1, "no TALVO.JNL here: no run has changed a level yet");
  if (error != 0) failWithIoError(error, std::string("reading ") + kJournalName);
  return text;
}

const JournaledRun& chosenRun(const std::vector<JournaledRun>& runs, const std::string& time) {
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    if (!time.empty() ? run->run.time == time : run->run.kind != JournalRunKind::kUndo) return *run;
  }
  throw ProgramEnd(
      1, time.empty() ? "TALVO.JNL holds no run to undo" : "TALVO.JNL holds no run of " + time);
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
  Undo(DosFiles& files, const TalvoCommand& command, std::int64_t now, std::ostream& out)
      : files_(files),
        dryRun_(command.dryRun),
        time_(journalTime(now)),
        out_(out),
        userFile_(files, kUserFileName, kUserRecordSize),
        journal_(files),
        levels_(journal_, userFile_, time_, {},
                [this](const PendingLevel& change, const char* why) { told(change, why); }),
        lock_(files) {}

  int run(const std::string& which) {
    if (!dryRun_) takeDirectoryLock(lock_, 0);
    const std::vector<JournaledRun> runs = readJournal(journalText(files_));
    const JournaledRun& undone = chosenRun(runs, which);
    if (int error = dryRun_ ? userFile_.openForReading() : userFile_.openFileItself(); error != 0)
      failWithIoError(error, std::string("opening ") + kUserFileName);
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
         << " changes of the run of " << undone.run.time << '\n';
    if (levels_.left() != 0) endWithChangesLeft();
    return 0;
  }

 private:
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
  RecordFile userFile_;
  JournalWriter journal_;
  CheckedLevels levels_;
  DirectoryLock lock_;
  const std::vector<JournalChange>* changes_ = nullptr;  // of the run undone
  std::uint64_t restored_ = 0, left_ = 0;
};

}  // namespace

int runUndo(DosFiles& files, const TalvoCommand& command, std::int64_t secondsNow,
            std::ostream& out, std::ostream& err) {
  return withoutTheScreen(out, err, [&] {
    Undo undo(files, command, secondsNow, out);
    return undo.run(command.undoRun);
  });
}

}  // namespace talvo
