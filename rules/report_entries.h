#pragma once
// The texts of the two reports, as the bytes written to the files: CP437 characters, every
// line ended by CR LF. Building them is kept apart from writing them.

#include <cstdint>
#include <string>
#include <string_view>

#include "rules/ratio_config.h"
#include "rules/ratio_results.h"
#include "rules/user_record.h"

namespace talvo {

// TALVO.RPT's two heading lines for the basis F or B (folded); nothing for any other basis.
std::string offenderHeading(const RatioConfig& config);
// The entries appended to out, so that a sweep reuses one buffer for them all. An offender's:
// seven lines, the caller, the ratio (or why there is none) and a line of underscores. A
// reinstated caller's: seven lines for EXTALVO.RPT, the notice, the caller and the ratio.
void appendOffenderEntry(std::string& out, const UserRecord& record, const RatioResults& results);
void appendReinstatedEntry(std::string& out, const UserRecord& record, const RatioResults& results);
// Three lines for EXTALVO.RPT, after the entry of a caller whose level was raised.
std::string upgradeNote();
// TALVO.RPT's first line when an earlier run was cut off (killed or failed before its end):
// the callers it changed are in no report. run names it ("RUN", "QUICK MODE RUN", "UNDO"),
// time is its start as the journal names it, changes the changes it journaled.
std::string cutOffRunLine(std::string_view run, std::string_view time, std::uint64_t changes);

}  // namespace talvo
