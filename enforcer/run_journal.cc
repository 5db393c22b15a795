/*
 * Turns the events of a run into journal lines, each stamped with run.runtime so that the lines of
 * one run can be told to belong together. Settings and the limit come from the shared run state,
 * and a change also updates its counters. The start line has to come first and the end line last,
 * since a run without its end line counts as cut off.
 */
#include "enforcer/run_journal.h"

namespace talvo {

void journalRunStart(TalvoRun& run, JournalRunKind kind) {
  // A run without a limit is journaled with "-"; otherwise the limit stands as it was typed.
  run.journal.append(journalLine(JournalRun{.time = run.runTime,
                                            .kind = kind,
                                            .settings = run.config,
                                            .limit = run.maxChanges ? run.maxChanges->asGiven : "-",
                                            .undoes = {}}));
}

// The old level is taken from record, so this must be called before the new level is stored there.
// Index 0 is journaled as record 1.
void journalChange(TalvoRun& run, std::uint64_t recordIndex, const UserRecord& record,
                   std::uint8_t to, const RatioResults& results) {
  // The choice yields the counter itself, not a copy, so one increment serves both. A change that
  // is not an offender's counts as raised, also when its reason is "rules".
  ++(results.isOffender ? run.lowered : run.raised);
  run.journal.appendChange({.time = run.runTime,
                            .record = recordIndex + 1,
                            .from = record.accessLevel,
                            .to = to,
                            .why = results.isOffender     ? "offender"
                                   : results.isReinstated ? "reinstated"
                                                          : "rules",
                            .filesUp = record.filesUploaded,
                            .filesDown = record.filesDownloaded,
                            .kbUp = record.kbUploaded,
                            .kbDown = record.kbDownloaded,
                            .ratio = results.ratioText.empty()
                                         ? std::string_view("-")
                                         : std::string_view(results.ratioText),
                            .name = journalNameWithin(textOf(record.userName))});
}

// Reads maxChanges without testing it, so it may be called only in a run that has a limit.
void journalHeldBack(TalvoRun& run, std::uint64_t changes) {
  run.journal.append(journalLine(
      JournalHeld{.time = run.runTime, .changes = changes, .limit = run.maxChanges->asGiven}));
}

void journalRunEnd(TalvoRun& run, std::uint64_t changes, std::uint64_t left) {
  run.journal.append(
      journalLine(JournalEnd{.time = run.runTime, .changes = changes, .left = left}));
  run.journal.flushToDisk();
}

}  // namespace talvo
