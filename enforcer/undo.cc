#include "enforcer/undo.h"

#include <cerrno>
#include <string>
#include <vector>

#include "common/journal.h"
#include "enforcer/dry_run.h"
#include "enforcer/journal_writer.h"
#include "enforcer/talvo_run.h"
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

class Undo {
 public:
  Undo(DosFiles& files, const TalvoCommand& command, std::int64_t now, std::ostream& out)
      : files_(files),
        dryRun_(command.dryRun),
        time_(journalTime(now)),
        out_(out),
        userFile_(files, kUserFileName, kUserRecordSize),
        journal_(files),
        levels_(journal_, userFile_),
        lock_(files) {}

  int run(const std::string& which) {
    if (!dryRun_) takeDirectoryLock(lock_, 0);
    const std::vector<JournaledRun> runs = readJournal(journalText(files_));
    const JournaledRun& undone = chosenRun(runs, which);
    if (int error = dryRun_ ? userFile_.openForReading() : userFile_.openFileItself(); error != 0)
      failWithIoError(error, std::string("opening ") + kUserFileName);
    if (!dryRun_) startJournal(undone);
    for (const JournalChange& change : undone.changes) undoOne(change);
    if (!dryRun_) {
      levels_.writeHeld();
      userFile_.flushToDisk();
      journal_.append(journalLine(JournalEnd{.time = time_, .changes = restored_, .left = left_}));
      journal_.close();
    }
    userFile_.close();
    out_ << restored_ << (dryRun_ ? " would be set back, " : " set back, ") << left_
         << " left alone (changed since) of the " << undone.changes.size()
         << " changes of the run of " << undone.run.time << '\n';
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
    userFile_.seekRecord(index);
    std::string why;
    if (change.record == 0 || userFile_.atEnd()) {
      why = "no longer in USER.CTL";
    } else {
      UserRecordBytes bytes;
      userFile_.readRecord(bytes);
      const UserRecord now = decodeUserRecord(bytes);
      if (journalName(textOf(now.userName)) != change.name)
        why = "another caller stands there now";
      else if (now.accessLevel != change.to)
        why = "level changed since";
      else
        return restore(change, now);
    }
    ++left_;
    out_ << "left alone, " << why << ": "
         << changeLine(change.record, change.from, change.to, "by the run", "", change.name)
         << '\n';
  }

  void restore(const JournalChange& change, const UserRecord& now) {
    ++restored_;
    out_ << (dryRun_ ? "would set back " : "set back ")
         << changeLine(change.record, change.to, change.from, "undo", "", change.name) << '\n';
    if (dryRun_) return;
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
    levels_.add(change.record - 1, change.from);
  }

  DosFiles& files_;
  bool dryRun_;
  std::string time_;
  std::ostream& out_;
  RecordFile userFile_;
  JournalWriter journal_;
  JournaledLevels levels_;
  DirectoryLock lock_;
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
