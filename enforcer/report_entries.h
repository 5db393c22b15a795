#pragma once
// The texts of the two reports, as the bytes written to the files: CP437 characters, every
// line ended by CR LF. Building them is kept apart from writing them.

#include <string>

#include "common/ratio_config.h"
#include "enforcer/ratio_results.h"
#include "enforcer/user_record.h"

namespace talvo {

// TALVO.RPT's two heading lines for the basis F or B (folded); nothing for any other basis.
std::string offenderHeading(const RatioConfig& config);
// Seven lines: the caller, the ratio (or why there is none) and a line of underscores.
std::string offenderEntry(const UserRecord& record, const RatioResults& results);
// Seven lines for EXTALVO.RPT: the notice, the caller and the ratio.
std::string reinstatedEntry(const UserRecord& record, const RatioResults& results);
// The same entries appended to out, so that a sweep reuses one buffer for them all.
void appendOffenderEntry(std::string& out, const UserRecord& record, const RatioResults& results);
void appendReinstatedEntry(std::string& out, const UserRecord& record, const RatioResults& results);
// Three lines for EXTALVO.RPT, after the entry of a caller whose level was raised.
std::string upgradeNote();

}  // namespace talvo
