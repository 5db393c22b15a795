#include "enforcer/level_writes.h"

#include <algorithm>
#include <utility>

#include "common/journal.h"

namespace talvo {

bool sameCaller(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return std::equal(a.begin() + kUserNameOffset, a.begin() + kUserNameOffset + kUserNameSize,
                    b.begin() + kUserNameOffset);
}

std::string callerNamed(std::span<const std::uint8_t> record) {
  const auto* name = reinterpret_cast<const char*>(record.data() + kUserNameOffset);
  return journalName(std::string_view(name, kUserNameSize));
}

CheckedLevels::CheckedLevels(JournalWriter& journal, RecordFile& userFile, std::string runTime,
                             DecideAgain decideAgain, Told told)
    : journal_(journal),
      userFile_(userFile),
      runTime_(std::move(runTime)),
      decideAgain_(std::move(decideAgain)),
      told_(std::move(told)) {}

void CheckedLevels::add(std::uint64_t recordIndex, std::uint8_t level,
                        std::span<const std::uint8_t> decidedOn, std::size_t tag) {
  PendingLevel change{.recordIndex = recordIndex, .level = level, .tag = tag};
  std::copy_n(decidedOn.begin(), kUserRecordSize, change.decidedOn.begin());
  held_.push_back(change);
  if (held_.size() == kLevelsPerJournalFlush) writeHeld();
}

void CheckedLevels::writeHeld() {
  while (!held_.empty()) {
    std::vector<PendingLevel> batch;
    batch.swap(held_);
    journal_.flushToDisk();  // every level on the disk is in the journal first
    storeBatch(batch);
  }
}

// The stores, then a second look at each record stored to: the board may have moved a
// caller into it as its level went in.
void CheckedLevels::storeBatch(std::vector<PendingLevel>& batch) {
  std::vector<const PendingLevel*> stored;
  stored.reserve(batch.size());
  for (PendingLevel& change : batch) store(change, stored);
  for (const PendingLevel* change : stored) lookAgain(*change);
}

void CheckedLevels::store(PendingLevel& change, std::vector<const PendingLevel*>& stored) {
  UserRecordBytes found;
  switch (userFile_.storeIfRecordHolds(change.recordIndex, change.decidedOn, kAccessLevelOffset,
                                       change.level, found)) {
    case StoreOutcome::kStored:
      stored.push_back(&change);
      return;
    case StoreOutcome::kBeyondEnd:
      return notMade(change, kNotMadeGone);
    case StoreOutcome::kChanged:
      if (!sameCaller(found, change.decidedOn)) return notMade(change, kNotMadeMoved);
      return decideAgain(change, found);
  }
}

// The caller is still there but the record changed (the board wrote new figures): what it
// holds now decides, a few times at most, for a record the board keeps rewriting.
void CheckedLevels::decideAgain(const PendingLevel& change, const UserRecordBytes& now) {
  const bool again = decideAgain_ && change.decisions < kMostDecisions;
  notMade(change, kNotMadeChanged, !again);
  if (!again) return;
  const std::optional<std::uint8_t> level = decideAgain_(change.recordIndex, decodeUserRecord(now));
  if (!level) return;
  PendingLevel next{.recordIndex = change.recordIndex,
                    .level = *level,
                    .decidedOn = now,
                    .decisions = change.decisions + 1,
                    .tag = change.tag};
  held_.push_back(next);
}

void CheckedLevels::lookAgain(const PendingLevel& change) {
  UserRecordBytes now;
  if (!userFile_.readRecordNow(change.recordIndex, now)) return notMade(change, kNotMadeGone);
  if (sameCaller(now, change.decidedOn)) {
    if (now[kAccessLevelOffset] != change.level) return notMade(change, kNotMadeOverwritten);
    return madeOne(change);
  }
  // The board moved the caller after the level went in, and the level with him.
  const std::optional<std::uint64_t> moved =
      findRecordNear(userFile_, change.decidedOn, guessUp(change.recordIndex), change.recordIndex);
  UserRecordBytes there;
  if (moved && userFile_.readRecordNow(*moved, there) &&
      there[kAccessLevelOffset] == change.level) {
    noteMove(change.recordIndex, *moved);
    journal_.append(journalLine(JournalMoved{.time = runTime_,
                                             .record = change.recordIndex + 1,
                                             .now = *moved + 1,
                                             .name = callerNamed(change.decidedOn)}));
    return madeOne(change);
  }
  if (moved) noteMove(change.recordIndex, *moved);
  otherCallerInThePlace(change, now);
}

// Another caller stands where the level went in: the board moved him there as it was stored.
// With another level than the one stored the byte is not on him; with his own level from
// before the run (the backup tells) it is his; otherwise the byte landed on him (the board's
// copy wrote his record around it) and is set back to his own level, when the record still
// holds what was just looked at.
void CheckedLevels::otherCallerInThePlace(const PendingLevel& change, const UserRecordBytes& now) {
  if (now[kAccessLevelOffset] != change.level) return notMade(change, kNotMadeMoved);
  const std::optional<std::uint8_t> own =
      levelBefore_ ? levelBefore_(change.recordIndex, now, lastMove_) : std::nullopt;
  if (own && *own == change.level) return notMade(change, kNotMadeMoved);
  notMade(change, kNotMadeAstray);
  UserRecordBytes found;
  const bool setBack =
      own && userFile_.storeIfRecordHolds(change.recordIndex, now, kAccessLevelOffset, *own,
                                          found) == StoreOutcome::kStored;
  markAstray(change, now, setBack ? own : std::nullopt);
}

std::uint64_t CheckedLevels::guessUp(std::uint64_t recordIndex) const {
  return recordIndex >= lastMove_ ? recordIndex - lastMove_ : recordIndex;
}

void CheckedLevels::noteMove(std::uint64_t from, std::uint64_t to) {
  lastMove_ = from > to ? from - to : 0;
}

std::optional<std::uint64_t> findRecordNear(RecordFile& file, const UserRecordBytes& like,
                                            std::uint64_t guess, std::uint64_t notAt) {
  constexpr std::uint64_t kMostLooks = 16384;
  UserRecordBytes bytes;
  auto holdsIt = [&](std::uint64_t index) {
    if (index == notAt || !file.readRecordNow(index, bytes)) return false;
    bytes[kAccessLevelOffset] = like[kAccessLevelOffset];
    return bytes == like;
  };
  for (std::uint64_t step = 0; step < kMostLooks; ++step) {
    const std::uint64_t distance = (step + 1) / 2;
    const bool up = step % 2 == 0;
    if (up ? distance > guess : guess + distance < guess) continue;
    const std::uint64_t index = up ? guess - distance : guess + distance;
    if (holdsIt(index)) return index;
  }
  return std::nullopt;
}

void CheckedLevels::madeOne(const PendingLevel& change) {
  ++made_;
  if (told_) told_(change, nullptr);
}

void CheckedLevels::notMade(const PendingLevel& change, const char* why, bool left) {
  left_ += left ? 1 : 0;
  journal_.append(journalLine(JournalNotMade{.time = runTime_,
                                             .record = change.recordIndex + 1,
                                             .to = change.level,
                                             .why = why,
                                             .name = callerNamed(change.decidedOn)}));
  if (told_) told_(change, why);
}

void CheckedLevels::markAstray(const PendingLevel& change, const UserRecordBytes& now,
                               std::optional<std::uint8_t> setBack) {
  AstrayLevel astray{change.recordIndex, change.level, callerNamed(change.decidedOn),
                     callerNamed(now), setBack};
  journal_.append(journalLine(JournalAstray{.time = runTime_,
                                            .record = change.recordIndex + 1,
                                            .level = change.level,
                                            .meantFor = astray.meantFor,
                                            .name = astray.nowThere,
                                            .setBack = setBack}));
  astray_.push_back(std::move(astray));
}

}  // namespace talvo
