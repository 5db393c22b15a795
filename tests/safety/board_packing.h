#pragma once
// GT packing USER.CTL while a run changes levels, and what a run may leave behind then.
//
// The board packs in place: it reads the whole file, writes the records it keeps back from
// the start and cuts the file after the last of them, so every caller after a removed one
// moves up a record. Afterwards every caller, found by name, must hold the level it held
// before the run or the level the run decides for its record as the record is now; the file
// is no longer than the board left it; a run that left a decided change undone says so with
// its exit code; and the journal lists exactly the changes made.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/journal.h"
#include "rules/ratio_config.h"
#include "rules/user_record.h"

namespace talvo::testing {

// The records of a user file by caller name; the callers of these tests have unique names.
std::map<std::string, UserRecord> callersByName(std::string_view userFile);

// What the board does in a gap of the run, on USER.CTL at path through a handle of its own;
// returns the bytes it left there.
using BoardWork = std::function<std::string(const std::string& path)>;

// The board's pack: every record for which removes is true taken out, the rest moved up (the
// kept records written back from the first place that changes).
std::string packUserFile(const std::string& path,
                         const std::function<bool(std::size_t index, const UserRecord&)>& removes);
BoardWork packRemovingCallers(std::set<std::string> names);
// The board writing a caller's record again with new figures: its files uploaded.
BoardWork rewriteUploads(std::string name, std::int16_t filesUp);

// The level a run decides for a caller on the record as it is now, given with the level the
// caller held before the run.
using Decision = std::function<std::uint8_t(const UserRecord& record)>;
Decision automaticDecision(const RatioConfig& config);
// Quick mode decides for the caller on line alone: an offender goes to the offender level,
// a reinstated caller to the reinstate level.
Decision quickDecision(const RatioConfig& config, const std::string& callerOnLine);
// The undo sets back every caller of the undone run that still holds the level the run gave.
Decision undoDecision(const JournaledRun& undone);

// A run during which the board worked, as the test saw it.
struct RunAftermath {
  std::string before;  // USER.CTL before the run
  // USER.CTL as the board found it: a level the run had written by then was decided on the
  // record as it was before the board changed it. Empty when the test cannot know.
  std::string boardFound;
  std::string boardLeft;  // USER.CTL as the board left it
  std::string after;      // USER.CTL after the run
  int exitCode = -1;
  std::vector<JournalChange> journaled;  // the run's changes as the journal tells them
  // Callers the run named, on standard error and in the journal, as perhaps holding a level
  // meant for another: the board's copy wrote their record around the stored byte, which no
  // look can prevent, and the run had no backup to give them their own level back.
  std::vector<JournalAstray> named = {};
};

// The board's work on USER.CTL at path, what it found and what it left kept in run.
void boardWorks(const BoardWork& work, const std::string& path, RunAftermath& run);

// Every caller after the run at its level of before or at the level decided for it.
::testing::AssertionResult everyCallerAtAnAllowedLevel(const RunAftermath& run,
                                                       const Decision& decide);
// The callers after the run not at the level decided for them (they kept their level).
std::vector<std::string> decidedChangesLeftUndone(const RunAftermath& run, const Decision& decide);
// USER.CTL no longer than the board left it, and, where as long, differing from it in level
// bytes alone.
::testing::AssertionResult nothingButLevelsChanged(const RunAftermath& run);
// Every change listed is a caller at its new level (now, or when the board removed it) who
// held its old one before, and every caller whose level changed is listed, once.
::testing::AssertionResult journalTellsTheChangesMade(const RunAftermath& run);
// All of the above, and an exit code of kUserFileKeptChangingExitCode wherever a decided
// change was left undone.
void expectOnlyDecidedChanges(const RunAftermath& run, const Decision& decide);

// The changes of the journal's last run when it is of kind; none when it is not (the run
// journaled nothing).
std::vector<JournalChange> changesOfLastRun(std::string_view journal, JournalRunKind kind);
// The levels the run's ASTRAY lines name without giving them back.
std::vector<JournalAstray> namedAstrayOfLastRun(std::string_view journal, JournalRunKind kind);

}  // namespace talvo::testing
