/*
 * Plays a bulletin board that packs or rewrites USER.CTL around a run, and checks what the run
 * left behind. A BoardWork changes the file; boardWorks records the bytes before and after it in a
 * RunAftermath, next to the file as it was at the start and at the end. A Decision restates which
 * level a run should give a record, and the checks hold the outcome against it. Callers are
 * matched by name, since packing shifts records to other positions. expectOnlyDecidedChanges
 * applies the checks together with the exit code.
 */
#include "tests/safety/board_packing.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <span>

#include "enforcer/talvo_run.h"
#include "rules/ratio_rules.h"

namespace talvo::testing {

namespace {

// The index counts whole records from 0 and must be below file.size() / kUserRecordSize; nothing
// here checks it. The record is decoded into its own fields, so it does not depend on the file's
// bytes afterwards.
UserRecord recordAt(std::string_view file, std::size_t index) {
  UserRecord record;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data()) + index * kUserRecordSize;
  decodeUserRecordInto(std::span<const std::uint8_t, kUserRecordSize>(bytes, kUserRecordSize),
                       record);
  return record;
}

// Names pass through journalName so that a record's name can be compared with the names read back
// from the journal.
std::string nameOf(const UserRecord& record) { return journalName(textOf(record.userName)); }

// Encodes every field, so bytes that no rule looks at return to the file as they were read.
std::string bytesOf(const UserRecord& record) {
  const UserRecordBytes bytes = encodeUserRecord(record);
  return std::string(bytes.begin(), bytes.end());
}

// The whole of a file through a descriptor the board holds, from its start.
std::string readWhole(int descriptor) {
  std::string bytes;
  char block[1 << 16];
  // The offset is the number of bytes gathered so far, so a short read is continued where it
  // stopped, and pread leaves the descriptor's own position alone.
  for (ssize_t got; (got = ::pread(descriptor, block, sizeof block, off_t(bytes.size()))) > 0;)
    bytes.append(block, std::size_t(got));
  return bytes;
}

// Returns void because ASSERT_GT leaves the function with a plain return.
void writeWhole(int descriptor, std::string_view bytes, std::size_t at) {
  while (!bytes.empty()) {
    // pwrite may take fewer bytes than offered; the rest is then offered again at the position
    // moved on by as much.
    const ssize_t put = ::pwrite(descriptor, bytes.data(), bytes.size(), off_t(at));
    ASSERT_GT(put, 0) << "the board cannot write USER.CTL";
    bytes.remove_prefix(std::size_t(put));
    at += std::size_t(put);
  }
}

std::string levelChange(const std::string& name, std::uint8_t from, std::uint8_t to) {
  return name + " " + char(from) + "->" + char(to);
}

// The callers of a run's files by name, and what the run may have decided for each.
class Judgement {
 public:
  // Takes its own copies of the three files' callers and of the decision. A name that occurs twice
  // in one of the files already fails the test here, through callersByName.
  Judgement(const RunAftermath& run, const Decision& decide)
      : before_(callersByName(run.before)),
        found_(callersByName(run.boardFound)),
        after_(callersByName(run.after)),
        decide_(decide) {}

  const std::map<std::string, UserRecord>& before() const { return before_; }
  const std::map<std::string, UserRecord>& after() const { return after_; }
  std::optional<std::uint8_t> levelBefore(const std::string& name) const {
    return levelIn(before_, name);
  }
  // The level the run decided for a caller now holding record: the one it had written when
  // the board came, else the decision on the record with the caller's level of before.
  std::uint8_t levelDecided(const std::string& name, UserRecord record) const {
    // Example: a caller at M before and at X when the board came was decided X, whatever his
    // counters say now. If he was still at M, the decision is made on his present counters, which
    // the board may have changed.
    const std::optional<std::uint8_t> before = levelBefore(name);
    if (!before) return record.accessLevel;  // a caller new to the file is the board's
    const std::optional<std::uint8_t> found = levelIn(found_, name);
    if (found && *found != *before) return *found;
    // The record may already carry the level the run wrote. Deciding from that one would judge the
    // caller a second time, from X instead of from M.
    record.accessLevel = *before;
    return decide_(record);
  }
  // The caller's level now, or when the board removed it from the file.
  std::optional<std::uint8_t> lastLevel(const std::string& name) const {
    // A caller the board removed is missing from the final file, yet the run may have changed and
    // journaled him before; the file the board found still shows that level.
    if (auto now = levelIn(after_, name)) return now;
    return levelIn(found_, name);
  }

 private:
  static std::optional<std::uint8_t> levelIn(const std::map<std::string, UserRecord>& callers,
                                             const std::string& name) {
    const auto found = callers.find(name);
    if (found == callers.end()) return std::nullopt;
    return found->second.accessLevel;
  }
  // The file at the start, when the board came, and at the end.
  std::map<std::string, UserRecord> before_, found_, after_;
  Decision decide_;
};

}  // namespace

// Reads whole records only; the division drops an incomplete one at the end. Of two records with
// one name the map keeps the first, and the second is reported as a test failure.
std::map<std::string, UserRecord> callersByName(std::string_view userFile) {
  std::map<std::string, UserRecord> callers;
  for (std::size_t index = 0; index < userFile.size() / kUserRecordSize; ++index) {
    const UserRecord record = recordAt(userFile, index);
    EXPECT_TRUE(callers.emplace(nameOf(record), record).second)
        << nameOf(record) << " twice in USER.CTL, the second time in record " << index + 1;
  }
  return callers;
}

// Closes the gaps the removed records leave and returns the bytes the file should now hold. With
// records A B C D and B removed, C and D are written from B's old place on and the file is cut to
// three records.
std::string packUserFile(const std::string& path,
                         const std::function<bool(std::size_t index, const UserRecord&)>& removes) {
  const int descriptor = ::open(path.c_str(), O_RDWR);
  EXPECT_GE(descriptor, 0) << "the board cannot open " << path;
  const std::string read = readWhole(descriptor);
  std::string kept;
  std::optional<std::size_t> firstMoved;  // the records before it keep their places
  for (std::size_t index = 0; index < read.size() / kUserRecordSize; ++index) {
    if (removes(index, recordAt(read, index))) {
      // Nothing has been dropped up to here, so the size of kept is also the file offset of this
      // first removed record.
      if (!firstMoved) firstMoved = kept.size();
    } else {
      kept.append(read, index * kUserRecordSize, kUserRecordSize);
    }
  }
  // Without a removal nothing is written, and records before the first one removed are not touched
  // either.
  if (firstMoved) writeWhole(descriptor, std::string_view(kept).substr(*firstMoved), *firstMoved);
  // Cuts off the old tail, which would otherwise stay as second copies of the last records.
  EXPECT_EQ(::ftruncate(descriptor, off_t(kept.size())), 0);
  ::close(descriptor);
  return kept;
}

BoardWork packRemovingCallers(std::set<std::string> names) {
  // The names move into the closure because the work runs after this function has returned. The
  // inner lambda may capture by reference, as packUserFile is done with it before it returns.
  return [names = std::move(names)](const std::string& path) {
    return packUserFile(path, [&](std::size_t, const UserRecord& record) {
      return names.contains(nameOf(record));
    });
  };
}

// Changes a counter in place: no record moves and the file keeps its length, so a decision on this
// caller can change while his position does not.
BoardWork rewriteUploads(std::string name, std::int16_t filesUp) {
  return [name = std::move(name), filesUp](const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDWR);
    EXPECT_GE(descriptor, 0) << "the board cannot open " << path;
    std::string file = readWhole(descriptor);
    for (std::size_t index = 0; index < file.size() / kUserRecordSize; ++index) {
      UserRecord record = recordAt(file, index);
      if (nameOf(record) != name) continue;
      record.filesUploaded = filesUp;
      file.replace(index * kUserRecordSize, kUserRecordSize, bytesOf(record));
      // Writes this one record in full, level byte included, with the level that was read above.
      writeWhole(descriptor,
                 std::string_view(file).substr(index * kUserRecordSize, kUserRecordSize),
                 index * kUserRecordSize);
    }
    ::close(descriptor);
    return file;
  };
}

Decision automaticDecision(const RatioConfig& config) {
  // The configuration is copied into the closure, which may outlive the caller's object.
  return [config](const UserRecord& record) { return levelAfterTheRun(config, record); };
}

Decision quickDecision(const RatioConfig& config, const std::string& callerOnLine) {
  return [config, callerOnLine](const UserRecord& record) {
    // Callers other than the one on line keep their level, even where the rules would find them
    // offenders. The name must be given in the form journalName produces.
    if (nameOf(record) != callerOnLine) return record.accessLevel;
    RatioResults results;
    applyRatioRules(config, record, results);
    if (results.isOffender) return config.offenderLevel;
    if (results.isReinstated) return config.reinstateLevel;
    return record.accessLevel;
  };
}

Decision undoDecision(const JournaledRun& undone) {
  std::map<std::string, JournalChange> changes;
  // A later change of the same name replaces an earlier one.
  for (const JournalChange& change : undone.changes) changes[change.name] = change;
  return [changes](const UserRecord& record) {
    const auto found = changes.find(nameOf(record));
    // Only a caller still at the level the run gave him goes back. After M->X a caller at X
    // returns to M, while one since moved to Q stays at Q.
    if (found == changes.end() || found->second.to != record.accessLevel) return record.accessLevel;
    return found->second.from;
  };
}

void boardWorks(const BoardWork& work, const std::string& path, RunAftermath& run) {
  const int descriptor = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(descriptor, 0) << "the board cannot open " << path;
  // Must come before the work, which overwrites the state the run had reached by then. Judgement
  // needs it to tell levels already written from those still to be decided.
  run.boardFound = readWhole(descriptor);
  ::close(descriptor);
  run.boardLeft = work(path);
}

::testing::AssertionResult everyCallerAtAnAllowedLevel(const RunAftermath& run,
                                                       const Decision& decide) {
  const Judgement judgement(run, decide);
  std::vector<std::string> wrong;
  for (const auto& [name, record] : judgement.after()) {
    // A caller the board added has no earlier level; his present one stands in for it, so he
    // passes.
    const std::uint8_t before = judgement.levelBefore(name).value_or(record.accessLevel);
    const std::uint8_t decided = judgement.levelDecided(name, record);
    // Plain variables for the lambda below, since C++ before C++20 cannot capture a structured
    // binding.
    const std::string& caller = name;
    const std::uint8_t level = record.accessLevel;
    // A level that is neither the old nor the decided one is excused only if the run failed and
    // named this caller at exactly this level.
    const bool named =
        run.exitCode != 0 &&
        std::any_of(run.named.begin(), run.named.end(), [&](const JournalAstray& astray) {
          return astray.name == caller && astray.level == level;
        });
    // With M before and X decided, both M and X pass here; a change left undone is the concern of
    // decidedChangesLeftUndone. A caller at Q fails unless named.
    if (record.accessLevel != before && record.accessLevel != decided && !named)
      wrong.push_back(levelChange(name, before, record.accessLevel) +
                      " (decided: " + char(decided) + ")");
  }
  if (wrong.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << wrong.size() << " callers at a level neither theirs nor decided for them:";
  // Lists at most 20 callers; the count above gives the full number.
  for (std::size_t i = 0; i < wrong.size() && i < 20; ++i) failure << "\n  " << wrong[i];
  return failure;
}

// Stricter than the check above: the old level does not pass where another was decided. A caller
// still at M with X decided is listed as "M->X". Callers no longer in the file are not looked at.
std::vector<std::string> decidedChangesLeftUndone(const RunAftermath& run, const Decision& decide) {
  const Judgement judgement(run, decide);
  std::vector<std::string> undone;
  for (const auto& [name, record] : judgement.after()) {
    const std::uint8_t decided = judgement.levelDecided(name, record);
    if (record.accessLevel != decided)
      undone.push_back(levelChange(name, record.accessLevel, decided));
  }
  return undone;
}

::testing::AssertionResult nothingButLevelsChanged(const RunAftermath& run) {
  const std::string& after = run.after;
  const std::string& left = run.boardLeft;
  // A level written at a record's old position beyond the end of the packed file would lengthen
  // it, which shows here.
  if (after.size() > left.size())
    return ::testing::AssertionFailure()
           << "USER.CTL grew past the end the board left: " << after.size() << " bytes instead of "
           << left.size();
  // From here on both sizes are equal, so one index serves both strings.
  if (after.size() < left.size()) return ::testing::AssertionSuccess();
  for (std::size_t at = 0; at < after.size(); ++at) {
    // The remainder is the position within a record; a difference is allowed only at the level
    // byte.
    if (after[at] != left[at] && at % kUserRecordSize != kAccessLevelOffset)
      return ::testing::AssertionFailure()
             << "record " << at / kUserRecordSize + 1 << " differs from the board's at byte "
             << at % kUserRecordSize;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult journalTellsTheChangesMade(const RunAftermath& run) {
  // Only the levels found in the files are used here, so the decision is a placeholder that keeps
  // each level.
  const Judgement judgement(run, [](const UserRecord& record) { return record.accessLevel; });
  std::vector<std::string> wrong;
  std::set<std::string> listed;
  for (const JournalChange& change : run.journaled) {
    const std::string told = levelChange(change.name, change.from, change.to);
    const std::optional<std::uint8_t> then = judgement.levelBefore(change.name);
    const std::optional<std::uint8_t> now = judgement.lastLevel(change.name);
    // insert reports false for a name already present; the set also serves the reverse check
    // below.
    if (!listed.insert(change.name).second) wrong.push_back(told + ": listed twice");
    if (!then || !now) {
      wrong.push_back(told + ": no such caller in USER.CTL");
    } else if (*now != change.to || *then != change.from) {
      wrong.push_back(told + ": made " + levelChange(change.name, *then, *now));
    }
  }
  // The other direction: a caller whose level differs from the start must have a line in the
  // journal. Callers new to the file have no earlier level and are skipped.
  for (const auto& [name, record] : judgement.after()) {
    const std::optional<std::uint8_t> then = judgement.levelBefore(name);
    if (then && *then != record.accessLevel && !listed.contains(name))
      wrong.push_back(levelChange(name, *then, record.accessLevel) + ": not in the journal");
  }
  if (wrong.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "the journal does not tell the changes made:";
  for (const std::string& line : wrong) failure << "\n  " << line;
  return failure;
}

void expectOnlyDecidedChanges(const RunAftermath& run, const Decision& decide) {
  EXPECT_TRUE(everyCallerAtAnAllowedLevel(run, decide));
  EXPECT_TRUE(nothingButLevelsChanged(run));
  const std::vector<std::string> undone = decidedChangesLeftUndone(run, decide);
  // With every decided change made, the run may end with 0 or with the code for a file that kept
  // changing. With one left undone, only that code is accepted, so a run cannot report success
  // over it.
  if (undone.empty()) {
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == kUserFileKeptChangingExitCode)
        << "exit code " << run.exitCode;
  } else {
    EXPECT_EQ(run.exitCode, kUserFileKeptChangingExitCode)
        << "a decided change left undone: " << undone.front();
  }
  EXPECT_TRUE(journalTellsTheChangesMade(run));
}

std::vector<JournalAstray> namedAstrayOfLastRun(std::string_view journal, JournalRunKind kind) {
  const std::vector<JournaledRun> runs = readJournal(journal);
  std::vector<JournalAstray> named;
  // The journal may end with a run of another kind when this one journaled nothing. Only the kind
  // is compared, so an earlier run of the same kind at the end would be taken for this one.
  if (runs.empty() || runs.back().run.kind != kind) return named;
  for (const JournalAstray& astray : runs.back().astray)
    if (!astray.setBack) named.push_back(astray);
  return named;
}

std::vector<JournalChange> changesOfLastRun(std::string_view journal, JournalRunKind kind) {
  const std::vector<JournaledRun> runs = readJournal(journal);
  if (runs.empty() || runs.back().run.kind != kind) return {};  // the run journaled nothing
  return runs.back().changes;
}

}  // namespace talvo::testing
