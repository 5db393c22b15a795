#pragma once
// TALVO.JNL and the older journals logrotate leaves beside it, read as one journal, the
// newest run first: TALVO.JNL, then TALVO.JNL.1 (left plain by delaycompress), then
// TALVO.JNL.2.gz, TALVO.JNL.3.gz and on (either form is taken for any number). Every file
// is opened through the file layer for reading only. Nothing is held whole: a plain file is
// looked through backwards by blocks for its RUN lines (one talvo could not have written
// opens no run) and each run read forwards from its own; a compressed one is read through
// once first (so a corrupt one is found before any of its runs is shown), keeping a few
// points of the decompression to start again from.
//
// The reading stops at the first rotation that is missing while older ones are there, or
// that cannot be read (not a whole gzip file), and olderRuns() says where the runs older
// than the oldest read are.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/journal.h"
#include "platform/files/dos_files.h"

namespace talvo {

// Rotations are looked for up to this number.
inline constexpr std::size_t kMostJournalRotations = 999;

// Where a run stands: its file and its bytes, from its RUN line to the next run's.
struct JournalRunPlace {
  std::size_t file = 0;  // 0: TALVO.JNL; n: its rotation n
  std::uint64_t start = 0, end = 0;
  JournalRun run;  // its RUN line
};

class JournalSource;

class JournalFiles {
 public:
  explicit JournalFiles(DosFiles& files);
  ~JournalFiles();
  JournalFiles(const JournalFiles&) = delete;
  JournalFiles& operator=(const JournalFiles&) = delete;

  // True to go on to the next older run.
  using Visit = std::function<bool(const JournalRunPlace& place)>;
  // Visits every run, the newest first, until visit says stop. 0, or the errno why
  // TALVO.JNL itself cannot be read (a rotation that cannot be read ends the visit, and
  // olderRuns() tells it); ENOENT: neither the journal nor a rotation is there.
  int eachRunNewestFirst(const Visit& visit);
  // Hands the run's lines to reader, in order; 0 or an errno. The lines left out (one cut
  // off at the file's end, one too long to be the writer's) are counted in the reader's
  // skipped() with those it skips itself.
  int readRun(const JournalRunPlace& place, JournalRunReader& reader);
  // The lines skipped in a visit outside every run: before the first run of a file the
  // visit went past. A reader adds them to what its readers of the runs skipped.
  const JournalSkipped& skipped() const { return skipped_; }

  // After a whole visit: where the runs older than the oldest read are ("" when the journal
  // was never rotated, or the visit stopped early).
  std::string olderRuns() const;
  // Whether olderRuns() tells of runs not read (a rotation missing or unreadable).
  bool olderRunsUnread() const { return !stopped_ && !unread_.empty(); }
  // The file whose read failed last.
  const std::string& failedName() const { return failed_; }
  // "TALVO.JNL", "TALVO.JNL.1", "TALVO.JNL.2.gz", as found.
  const std::string& nameOf(std::size_t file) const { return names_.at(file); }

 private:
  int openFile(std::size_t file);
  int visitPlain(std::size_t file, const Visit& visit, bool& goOn);
  int visitCompressed(std::size_t file, const Visit& visit, bool& goOn);
  bool visitPlace(const JournalRunPlace& place, const Visit& visit);
  int countLeadingLines(std::size_t file, std::uint64_t end);
  void noteGap(std::size_t file);
  void noteUnread(std::size_t file, int error);

  DosFiles& files_;
  std::vector<std::string> names_;  // by file; "" where none is found
  std::vector<std::unique_ptr<JournalSource>> sources_;
  std::string oldest_;  // the time of the oldest run visited
  std::string unread_;  // why the visit stopped at a file, "" when it did not
  std::string failed_ = kJournalName;
  std::size_t rotationsRead_ = 0;
  JournalSkipped skipped_;
  bool stopped_ = false;  // the visitor stopped it
};

}  // namespace talvo
