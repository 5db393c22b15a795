#pragma once
// Level bytes of USER.CTL written behind the journal, each only into the record that still
// holds the caller it was decided for. The board may pack USER.CTL (move its callers up and
// cut its end) at any moment, so a level is stored in the same step as the last look at its
// record (RecordFile::storeIfRecordHolds), and every record stored to is looked at once
// more right after its batch; a caller the board has moved meanwhile is looked for near
// where the pack put the callers before it. A change written ahead in the journal and then not made
// gets its NOTMADE line; a level that may have landed on another caller its ASTRAY line.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "enforcer/journal_writer.h"
#include "platform/files/record_file.h"
#include "rules/user_record.h"

namespace talvo {

// A level that may have landed on another caller: the board moved a caller into the record
// as its level was stored.
struct AstrayLevel {
  std::uint64_t recordIndex = 0;
  std::uint8_t level = 0;
  std::string meantFor;  // the caller it was decided for, without GT's NUL padding
  std::string nowThere;  // the caller who stood there right after
  std::optional<std::uint8_t> setBack = {};  // the level he was given back, his own
};

// One change written ahead, on its way to the disk.
struct PendingLevel {
  std::uint64_t recordIndex = 0;  // from 0
  std::uint8_t level = 0;
  UserRecordBytes decidedOn{};  // the record as the decision read it
  int decisions = 1;            // how often the run has decided on this record
  std::size_t tag = 0;          // the caller's own mark, handed back when told
};

class CheckedLevels {
 public:
  // Decides again on a record that changed after its change was journaled, the same caller
  // still in it: the level it gets now, its CHANGE line appended; nullopt to leave it.
  using DecideAgain =
      std::function<std::optional<std::uint8_t>(std::uint64_t recordIndex, const UserRecord& now)>;
  // Told what became of each change: made, or the NOTMADE reason.
  using Told = std::function<void(const PendingLevel& change, const char* notMadeWhy)>;

  // The level a caller held before the run, from the record as it is now (another caller
  // the board moved into a place; lastMove: how far up the board moved the callers before
  // him); nullopt when it is not known.
  using LevelBefore = std::function<std::optional<std::uint8_t>(
      std::uint64_t recordIndex, const UserRecordBytes& now, std::uint64_t lastMove)>;

  CheckedLevels(JournalWriter& journal, RecordFile& userFile, std::string runTime,
                DecideAgain decideAgain = {}, Told told = {});
  // Without it, a level stored where the board moved another caller in at that moment is
  // only named (ASTRAY); with it, it is also set back when it is not that caller's own.
  void knowLevelsBefore(LevelBefore levelBefore) { levelBefore_ = std::move(levelBefore); }

  // The level for the record, its CHANGE line appended already; decidedOn is the record as
  // the decision read it.
  void add(std::uint64_t recordIndex, std::uint8_t level, std::span<const std::uint8_t> decidedOn,
           std::size_t tag = 0);
  // Flushes the journal, stores every level still held, looks at each record stored to once
  // more and appends the NOTMADE and ASTRAY lines of what was not made; a record decided again
  // goes round once more.
  void writeHeld();

  std::uint64_t made() const { return made_; }
  // Changes decided and then not made because the board moved, cut or rewrote the records.
  std::uint64_t left() const { return left_; }
  const std::vector<AstrayLevel>& astray() const { return astray_; }

 private:
  static constexpr std::size_t kLevelsPerJournalFlush = 8192;
  static constexpr int kMostDecisions = 3;

  void storeBatch(std::vector<PendingLevel>& batch);
  void store(PendingLevel& change, std::vector<const PendingLevel*>& stored);
  void decideAgain(const PendingLevel& change, const UserRecordBytes& now);
  void lookAgain(const PendingLevel& change);
  void madeOne(const PendingLevel& change);
  void notMade(const PendingLevel& change, const char* why, bool left = true);
  void otherCallerInThePlace(const PendingLevel& change, const UserRecordBytes& now);
  void markAstray(const PendingLevel& change, const UserRecordBytes& now,
                  std::optional<std::uint8_t> setBack);
  std::uint64_t guessUp(std::uint64_t recordIndex) const;
  void noteMove(std::uint64_t from, std::uint64_t to);

  JournalWriter& journal_;
  RecordFile& userFile_;
  std::string runTime_;
  DecideAgain decideAgain_;
  Told told_;
  LevelBefore levelBefore_;
  std::vector<PendingLevel> held_;
  std::uint64_t made_ = 0, left_ = 0;
  std::vector<AstrayLevel> astray_;
  // How far up the board moved the last caller found elsewhere: the callers after it in
  // the same pack moved as far, or further.
  std::uint64_t lastMove_ = 0;
};

// The record of file that holds like, its level aside, looked for outwards from guess within
// a bounded number of records, never at notAt.
std::optional<std::uint64_t> findRecordNear(RecordFile& file, const UserRecordBytes& like,
                                            std::uint64_t guess, std::uint64_t notAt);

// Whether two records name the same caller: their 31-byte name fields alike, NULs and all.
bool sameCaller(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// The caller a record names, as the journal keeps it (without GT's NUL padding).
std::string callerNamed(std::span<const std::uint8_t> record);

}  // namespace talvo
