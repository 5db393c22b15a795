#include "tests/safety/board_packing.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <span>

#include "enforcer/talvo_run.h"
#include "rules/ratio_rules.h"

namespace talvo::testing {

namespace {

UserRecord recordAt(std::string_view file, std::size_t index) {
  UserRecord record;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data()) + index * kUserRecordSize;
  decodeUserRecordInto(std::span<const std::uint8_t, kUserRecordSize>(bytes, kUserRecordSize),
                       record);
  return record;
}

std::string nameOf(const UserRecord& record) { return journalName(textOf(record.userName)); }

std::string bytesOf(const UserRecord& record) {
  const UserRecordBytes bytes = encodeUserRecord(record);
  return std::string(bytes.begin(), bytes.end());
}

// The whole of a file through a descriptor the board holds, from its start.
std::string readWhole(int descriptor) {
  std::string bytes;
  char block[1 << 16];
  for (ssize_t got; (got = ::pread(descriptor, block, sizeof block, off_t(bytes.size()))) > 0;)
    bytes.append(block, std::size_t(got));
  return bytes;
}

void writeWhole(int descriptor, std::string_view bytes, std::size_t at) {
  while (!bytes.empty()) {
    const ssize_t put = ::pwrite(descriptor, bytes.data(), bytes.size(), off_t(at));
    ASSERT_GT(put, 0) << "the board cannot write USER.CTL";
    bytes.remove_prefix(std::size_t(put));
    at += std::size_t(put);
  }
}

// The record with the level the caller held before the run in place of its own.
UserRecord withLevelOf(UserRecord record, const std::map<std::string, UserRecord>& before) {
  const auto found = before.find(nameOf(record));
  if (found != before.end()) record.accessLevel = found->second.accessLevel;
  return record;
}

std::string levelChange(const std::string& name, std::uint8_t from, std::uint8_t to) {
  return name + " " + char(from) + "->" + char(to);
}

}  // namespace

std::map<std::string, UserRecord> callersByName(std::string_view userFile) {
  std::map<std::string, UserRecord> callers;
  for (std::size_t index = 0; index < userFile.size() / kUserRecordSize; ++index) {
    const UserRecord record = recordAt(userFile, index);
    EXPECT_TRUE(callers.emplace(nameOf(record), record).second)
        << nameOf(record) << " twice in USER.CTL, the second time in record " << index + 1;
  }
  return callers;
}

std::string packUserFile(const std::string& path,
                         const std::function<bool(std::size_t index, const UserRecord&)>& removes) {
  const int descriptor = ::open(path.c_str(), O_RDWR);
  EXPECT_GE(descriptor, 0) << "the board cannot open " << path;
  const std::string read = readWhole(descriptor);
  std::string kept;
  for (std::size_t index = 0; index < read.size() / kUserRecordSize; ++index) {
    if (!removes(index, recordAt(read, index)))
      kept.append(read, index * kUserRecordSize, kUserRecordSize);
  }
  writeWhole(descriptor, kept, 0);
  EXPECT_EQ(::ftruncate(descriptor, off_t(kept.size())), 0);
  ::close(descriptor);
  return kept;
}

BoardWork packRemovingCallers(std::set<std::string> names) {
  return [names = std::move(names)](const std::string& path) {
    return packUserFile(path, [&](std::size_t, const UserRecord& record) {
      return names.contains(nameOf(record));
    });
  };
}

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
      writeWhole(descriptor, std::string_view(file).substr(index * kUserRecordSize, kUserRecordSize),
                 index * kUserRecordSize);
    }
    ::close(descriptor);
    return file;
  };
}

Decision automaticDecision(const RatioConfig& config) {
  return [config](const UserRecord& record) { return levelAfterTheRun(config, record); };
}

Decision quickDecision(const RatioConfig& config, const std::string& callerOnLine) {
  return [config, callerOnLine](const UserRecord& record) {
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
  for (const JournalChange& change : undone.changes) changes[change.name] = change;
  return [changes](const UserRecord& record) {
    const auto found = changes.find(nameOf(record));
    if (found == changes.end() || found->second.to != record.accessLevel)
      return record.accessLevel;
    return found->second.from;
  };
}

::testing::AssertionResult everyCallerAtAnAllowedLevel(const std::string& before,
                                                       const std::string& after,
                                                       const Decision& decide) {
  const auto callersBefore = callersByName(before);
  std::vector<std::string> wrong;
  for (const auto& [name, record] : callersByName(after)) {
    const UserRecord asBefore = withLevelOf(record, callersBefore);
    const std::uint8_t decided = decide(asBefore);
    if (record.accessLevel != asBefore.accessLevel && record.accessLevel != decided)
      wrong.push_back(levelChange(name, asBefore.accessLevel, record.accessLevel) +
                      " (decided: " + char(decided) + ")");
  }
  if (wrong.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << wrong.size() << " callers at a level neither theirs nor decided for them:";
  for (std::size_t i = 0; i < wrong.size() && i < 20; ++i) failure << "\n  " << wrong[i];
  return failure;
}

std::vector<std::string> decidedChangesLeftUndone(const std::string& before,
                                                  const std::string& after,
                                                  const Decision& decide) {
  const auto callersBefore = callersByName(before);
  std::vector<std::string> undone;
  for (const auto& [name, record] : callersByName(after)) {
    const std::uint8_t decided = decide(withLevelOf(record, callersBefore));
    if (record.accessLevel != decided)
      undone.push_back(levelChange(name, record.accessLevel, decided));
  }
  return undone;
}

::testing::AssertionResult nothingButLevelsChanged(const std::string& after,
                                                   const std::string& boardLeft) {
  if (after.size() > boardLeft.size())
    return ::testing::AssertionFailure()
           << "USER.CTL grew past the end the board left: " << after.size() << " bytes instead of "
           << boardLeft.size();
  if (after.size() < boardLeft.size()) return ::testing::AssertionSuccess();
  for (std::size_t at = 0; at < after.size(); ++at) {
    if (after[at] != boardLeft[at] && at % kUserRecordSize != kAccessLevelOffset)
      return ::testing::AssertionFailure() << "record " << at / kUserRecordSize + 1
                                           << " differs from the board's at byte "
                                           << at % kUserRecordSize;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult journalTellsTheChangesMade(const std::vector<JournalChange>& journaled,
                                                      const std::string& before,
                                                      const std::string& after) {
  const auto callersBefore = callersByName(before);
  const auto callersAfter = callersByName(after);
  std::vector<std::string> wrong;
  std::set<std::string> listed;
  for (const JournalChange& change : journaled) {
    const std::string told = levelChange(change.name, change.from, change.to);
    const auto now = callersAfter.find(change.name);
    const auto then = callersBefore.find(change.name);
    if (!listed.insert(change.name).second) wrong.push_back(told + ": listed twice");
    if (now == callersAfter.end()) {
      wrong.push_back(told + ": no such caller in USER.CTL");
    } else if (now->second.accessLevel != change.to || then == callersBefore.end() ||
               then->second.accessLevel != change.from) {
      wrong.push_back(told + ": made " +
                      levelChange(change.name,
                                  then == callersBefore.end() ? '?' : then->second.accessLevel,
                                  now->second.accessLevel));
    }
  }
  for (const auto& [name, record] : callersAfter) {
    const auto then = callersBefore.find(name);
    if (then != callersBefore.end() && then->second.accessLevel != record.accessLevel &&
        !listed.contains(name))
      wrong.push_back(levelChange(name, then->second.accessLevel, record.accessLevel) +
                      ": not in the journal");
  }
  if (wrong.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "the journal does not tell the changes made:";
  for (const std::string& line : wrong) failure << "\n  " << line;
  return failure;
}

void expectOnlyDecidedChanges(const RunAftermath& run, const Decision& decide) {
  EXPECT_TRUE(everyCallerAtAnAllowedLevel(run.before, run.after, decide));
  EXPECT_TRUE(nothingButLevelsChanged(run.after, run.boardLeft));
  const std::vector<std::string> undone = decidedChangesLeftUndone(run.before, run.after, decide);
  if (undone.empty()) {
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == kUserFileKeptChangingExitCode)
        << "exit code " << run.exitCode;
  } else {
    EXPECT_EQ(run.exitCode, kUserFileKeptChangingExitCode)
        << "a decided change left undone: " << undone.front();
  }
  EXPECT_TRUE(journalTellsTheChangesMade(run.journaled, run.before, run.after));
}

std::vector<JournalChange> changesOfLastRun(std::string_view journal, JournalRunKind kind) {
  const std::vector<JournaledRun> runs = readJournal(journal);
  if (runs.empty() || runs.back().run.kind != kind) return {};  // the run journaled nothing
  return runs.back().changes;
}

}  // namespace talvo::testing
