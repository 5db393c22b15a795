#pragma once
// TALVO.JNL, the journal of every level a run changes: a text file that only ever grows by
// appending, one line per event, so that grep, awk and talvo-users can read it:
//
//   RUN 2027-01-02T03:00:00Z AUTOMATIC basis=F allowance=10 ratio=5 offender=X reinstate=M exempt=B
//   downgrade=1 upgrade=0 limit=- CHANGE 2027-01-02T03:00:00Z record=2 from=M to=X why=offender
//   files=0/10 kb=0/35 ratio=- name=JOHN SMITH HELD 2027-01-02T03:00:00Z changes=186000 limit=1000
//   END 2027-01-02T03:00:00Z changes=1 left=0
//
// Every line names its run by the run's start time (UTC, to the second). RUN opens a run
// (AUTOMATIC, QUICK or UNDO; an undo also names the run it undoes: of=TIME); CHANGE is one
// caller's level, written to the disk before the level byte itself; HELD says a run changed
// nothing because it would have changed more callers than its limit; END closes the run.
// CUTOFF says that a run found an earlier run without its END (killed or failed in the
// middle) and told it in its report and on standard error: run= names that run, changes=
// counts its CHANGE lines. It stands after the telling run's own END, or alone when that run
// journals nothing else (automatic mode off), so the same run is told only once.
// Values are bytes as stored: a byte below 0x21 or above 0x7E, and '%', as %XX, except in a
// name, the last field, which keeps its spaces (so `grep "JOHN SMITH"` finds it) and drops
// GT's NUL padding. A line without its end (a run killed while writing it) is skipped; the
// next run ends it with kCutOffLineEnd, and lines holding a tab, which no line written
// whole does, are skipped too. So is a line talvo could not have written; the readers count
// what they skip and say so.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_files.h"
#include "rules/ratio_config.h"

namespace talvo {

inline constexpr const char* kJournalName = "TALVO.JNL";
inline constexpr const char* kCutOffLineEnd = "\t(cut off)\n";

enum class JournalRunKind { kAutomatic, kQuick, kUndo };

struct JournalRun {
  std::string time = {};  // the run's start, "YYYY-MM-DDTHH:MM:SSZ"
  JournalRunKind kind = JournalRunKind::kAutomatic;
  RatioConfig settings = {};
  std::string limit = "-";  // the run's --max-changes as given, "-" for none
  std::string undoes = {};  // kUndo: the time of the run undone
};

struct JournalChange {
  std::string time = {};
  std::uint64_t record = 0;  // counting from 1, as quick mode shows it
  std::uint8_t from = 0, to = 0;
  std::string why = {};  // "offender", "reinstated", "decided-again", "undo"
  std::int32_t filesUp = 0, filesDown = 0, kbUp = 0, kbDown = 0;
  std::string ratio = "-";  // downloads per upload where the rules worked it out
  std::string name = {};    // the 31-byte field without its NUL padding
};

struct JournalHeld {
  std::string time = {};
  std::uint64_t changes = 0;
  std::string limit = {};
};

// Why a change written ahead was not made.
inline constexpr const char* kNotMadeMoved = "moved";      // another caller stands there
inline constexpr const char* kNotMadeChanged = "changed";  // the record changed: decided again
inline constexpr const char* kNotMadeGone = "gone";        // USER.CTL ends before the record
inline constexpr const char* kNotMadeOverwritten = "overwritten";  // the board wrote over it
inline constexpr const char* kNotMadeAstray = "astray";  // may have landed on another caller

struct JournalNotMade {
  std::string time = {};
  std::uint64_t record = 0;
  std::uint8_t to = 0;
  std::string why = {};
  std::string name = {};
};

struct JournalAstray {
  std::string time = {};
  std::uint64_t record = 0;
  std::uint8_t level = 0;                    // the level stored, now the record's
  std::string meantFor = {};                 // the caller the level was decided for
  std::string name = {};                     // the caller who stood there right after
  std::optional<std::uint8_t> setBack = {};  // his own level, given back to him
};

// A level stored and then carried to another record with its caller: the board moved the
// caller (it packed the file) after the level was in.
struct JournalMoved {
  std::string time = {};
  std::uint64_t record = 0;  // the change's record
  std::uint64_t now = 0;     // where the caller stands with the level now
  std::string name = {};
};

struct JournalCutOff {
  std::string time = {};  // the run that told it
  std::string run = {};   // the run cut off
  std::uint64_t changes = 0;
};

struct JournalEnd {
  std::string time = {};
  std::uint64_t changes = 0;
  std::uint64_t left = 0;  // callers the board moved before their level was written
};

std::string journalLine(const JournalRun& run);
std::string journalLine(const JournalChange& change);
// A CHANGE line's fields as a run holds them, for appending a line without building its
// parts apart (a run may journal millions).
struct JournalChangeFields {
  std::string_view time;
  std::uint64_t record = 0;
  std::uint8_t from = 0, to = 0;
  std::string_view why;
  std::int32_t filesUp = 0, filesDown = 0, kbUp = 0, kbDown = 0;
  std::string_view ratio, name;
};
// Appends to out the line journalLine() makes of the same change.
void appendJournalLine(std::string& out, const JournalChangeFields& change);
std::string journalLine(const JournalHeld& held);
std::string journalLine(const JournalEnd& end);
std::string journalLine(const JournalNotMade& notMade);
std::string journalLine(const JournalAstray& astray);
std::string journalLine(const JournalMoved& moved);
std::string journalLine(const JournalCutOff& cutOff);

// A run as the journal tells it: its RUN line, its changes in order, and how it ended.
struct JournaledRun {
  JournalRun run = {};
  std::vector<JournalChange> changes = {};  // the changes made: those not made are taken out
  std::uint64_t changeCount = 0;            // how many: also where a reader streams them
  std::optional<JournalHeld> held = {};
  std::optional<JournalEnd> end = {};            // none: the run did not get to its end
  std::optional<JournalCutOff> toldCutOff = {};  // a later run's CUTOFF line naming this run
  std::vector<JournalNotMade> notMade = {};
  std::vector<JournalAstray> astray = {};
};

// The lines a reader of the journal skipped, for it to say how many.
struct JournalSkipped {
  std::uint64_t cutOff = 0;   // a run killed as it wrote them
  std::uint64_t foreign = 0;  // not as talvo writes them: see readJournal
  std::uint64_t total() const { return cutOff + foreign; }
  JournalSkipped& operator+=(const JournalSkipped& other) {
    cutOff += other.cutOff;
    foreign += other.foreign;
    return *this;
  }
};

// Whether every byte of a line (without its end) is one talvo writes there: printable ASCII
// and the space. Anything else came from elsewhere, and no reader shows it.
bool holdsOnlyWrittenBytes(std::string_view line);

// The run a RUN line opens; nullopt for any other line, one not whole, or one talvo could
// not have written.
std::optional<JournalRun> journalRunOf(std::string_view line);

// Reads the lines of one run in order, as they stand from its RUN line to the next run's,
// and hands on each change made once the lines that could take it back (NOTMADE, a batch
// later at most) or move it (MOVED) are past: a run of millions of changes is never held.
// Lines of another run's time are not its own and are passed over, but a CUTOFF line,
// which tells an earlier run, is kept for that run. Lines cut off, and lines talvo could
// not have written (see readJournal), are skipped and counted.
class JournalRunReader {
 public:
  using ChangeSink = std::function<void(const JournalRun& run, const JournalChange& change)>;
  explicit JournalRunReader(ChangeSink sink = {}) : sink_(std::move(sink)) {}

  // One whole line, without its '\n'.
  void take(std::string_view line);
  // After the run's last line: hands on the changes still held.
  void finish();
  // Lines that never reached take(): the run's last without its end (cut off), or lines
  // longer than any talvo writes (foreign).
  void countSkipped(const JournalSkipped& more) { skipped_ += more; }

  // The run read (its changes counted, not kept); nullopt before a RUN line was read.
  const std::optional<JournaledRun>& run() const { return run_; }
  // The CUTOFF lines read, each telling an earlier run.
  const std::vector<JournalCutOff>& cutOffsTold() const { return cutOffs_; }
  // The lines skipped so far.
  const JournalSkipped& skipped() const { return skipped_; }

 private:
  // A writer journals a batch of 8,192 levels before its NOTMADE and MOVED lines, and a
  // level decided again once more: twice a batch covers both.
  static constexpr std::size_t kChangesHeld = 2 * 8192;

  // The NOTMADE and ASTRAY lines a run keeps to tell: a board packed under the run gives a
  // few, a journal that gives more is not one the writer wrote.
  static constexpr std::size_t kMostNamed = 4096;

  void hold(JournalChange change);
  void handOn();
  void takeBack(const JournalNotMade& notMade);
  void movedOn(const JournalMoved& moved);

  ChangeSink sink_;
  std::optional<JournaledRun> run_;
  std::deque<JournalChange> held_;
  std::vector<JournalCutOff> cutOffs_;
  JournalSkipped skipped_;
};

// Every run of a journal's text, oldest first. Lines that are cut off, or that talvo could
// not have written (a byte it never writes, a kind of line it has not, a value of the wrong
// form, a field missing), are skipped and counted in skipped when given; a CHANGE whose RUN
// line is missing is skipped with it.
std::vector<JournaledRun> readJournal(std::string_view text, JournalSkipped* skipped = nullptr);

// What a reader says of the lines it skipped, for standard error: "skipped 3 lines of
// TALVO.JNL in DIR: 1 cut off ..., 2 that talvo could not have written; ...". Without
// " in DIR" for an empty directory.
std::string skippedLinesNotice(const JournalSkipped& skipped, const std::string& directory);

// The journal's whole text through the file layer, for reading only: never written or
// locked. 0, or the errno why it cannot be read (ENOENT: no run has journaled yet).
int readJournalFile(DosFiles& files, std::string& text);

// Whether a text has the one form of time the journal writes, "YYYY-MM-DDTHH:MM:SSZ": a
// line with anything else in its place is not one this system wrote.
bool hasJournalTimeForm(std::string_view time);

// "YYYY-MM-DDTHH:MM:SSZ" for seconds since 1970, in UTC.
std::string journalTime(std::int64_t secondsSinceEpoch);

// The name field of a record without its NUL padding, as the journal keeps it.
std::string journalName(std::string_view field);
// The same, within the field.
std::string_view journalNameWithin(std::string_view field);

}  // namespace talvo
