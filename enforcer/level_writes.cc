#include "enforcer/level_writes.h"

#include <algorithm>
#include <utility>

#include "common/journal.h"

namespace talvo {

namespace {

bool sameCaller(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return std::equal(a.begin() + kUserNameOffset, a.begin() + kUserNameOffset + kUserNameSize,
                    b.begin() + kUserNameOffset);
}

}  // namespace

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
    ++made_;
    if (told_) told_(change, nullptr);
    return;
  }
  // The board moved the caller after the level went in, and the level with him.
  const std::optional<std::uint64_t> moved = whereTheCallerStands(change);
  UserRecordBytes there;
  if (moved && userFile_.readRecordNow(*moved, there) &&
      there[kAccessLevelOffset] == change.level) {
    ++made_;
    journal_.append(journalLine(JournalMoved{.time = runTime_,
                                             .record = change.recordIndex + 1,
                                             .now = *moved + 1,
                                             .name = callerNamed(change.decidedOn)}));
    if (told_) told_(change, nullptr);
    return;
  }
  // Another caller with another level: the byte is not on that caller now.
  if (now[kAccessLevelOffset] != change.level) return notMade(change, kNotMadeMoved);
  notMade(change, kNotMadeAstray);
  markAstray(change, now);
}

// The record that holds the caller as decided on, the level aside: looked for outwards from
// where the last such caller had moved to, within a bounded number of records.
std::optional<std::uint64_t> CheckedLevels::whereTheCallerStands(const PendingLevel& change) {
  constexpr std::uint64_t kMostLooks = 16384;
  const std::uint64_t guess =
      change.recordIndex >= lastMove_ ? change.recordIndex - lastMove_ : change.recordIndex;
  UserRecordBytes bytes;
  auto holdsTheCaller = [&](std::uint64_t index) {
    if (index == change.recordIndex || !userFile_.readRecordNow(index, bytes)) return false;
    bytes[kAccessLevelOffset] = change.decidedOn[kAccessLevelOffset];
    return bytes == change.decidedOn;
  };
  for (std::uint64_t step = 0; step < kMostLooks; ++step) {
    const std::uint64_t distance = (step + 1) / 2;
    const bool up = step % 2 == 0;
    if (up ? distance > guess : guess + distance < guess) continue;
    const std::uint64_t index = up ? guess - distance : guess + distance;
    if (!holdsTheCaller(index)) continue;
    lastMove_ = change.recordIndex > index ? change.recordIndex - index : 0;
    return index;
  }
  return std::nullopt;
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

void CheckedLevels::markAstray(const PendingLevel& change, const UserRecordBytes& now) {
  AstrayLevel astray{change.recordIndex, change.level, callerNamed(change.decidedOn),
                     callerNamed(now)};
  journal_.append(journalLine(JournalAstray{.time = runTime_,
                                            .record = change.recordIndex + 1,
                                            .level = change.level,
                                            .meantFor = astray.meantFor,
                                            .name = astray.nowThere}));
  astray_.push_back(std::move(astray));
}

}  // namespace talvo
