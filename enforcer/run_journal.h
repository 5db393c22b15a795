#pragma once
// What a run tells TALVO.JNL: its start with its settings, each level it changes (appended
// to the journal's buffer; the caller flushes it before it writes the level bytes), how it
// ended.
#include <cstdint>

#include "common/journal.h"
#include "enforcer/talvo_run.h"
#include "rules/ratio_results.h"
#include "rules/user_record.h"

namespace talvo {

void journalRunStart(TalvoRun& run, JournalRunKind kind);
// recordIndex counts from 0; the record as it was decided on, the level it gets and what
// the rules found.
void journalChange(TalvoRun& run, std::uint64_t recordIndex, const UserRecord& record,
                   std::uint8_t to, const RatioResults& results);
void journalHeldBack(TalvoRun& run, std::uint64_t changes);
// Appends the END line and flushes the journal to the disk.
void journalRunEnd(TalvoRun& run, std::uint64_t changes, std::uint64_t left);

}  // namespace talvo
