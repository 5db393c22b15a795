#pragma once
// What the next batch run of talvo does with one caller, worked out by the sweep's own rules
// on a copy of the record: nothing is written and no report line is made.

#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/ratio_config.h"
#include "rules/ratio_rules.h"
#include "rules/user_record.h"

namespace talvo {

enum class Verdict {
  kNotChecked,  // the sweep skips the record: status byte set, or no access level
  kExempt,      // the exempt level or a higher one
  kWithin,      // within the ratio, or within the free allowance
  kHeld,        // at the offender level and not yet reinstated
  kOffender,    // fails the ratio: lowered to the offender level in automatic mode
  kReinstated,  // at the offender level and meets the ratio again: raised with autoUpgrade
};

struct Preview {
  Verdict verdict = Verdict::kNotChecked;
  std::optional<std::int32_t> ratio;  // downloads per upload, where the rules computed it
  std::uint8_t newLevel = 0;          // an offender's or a reinstated caller's new level
  bool changedByNextRun = false;      // the next run under this configuration makes the change
  UploadNeed need;                    // an offender's uploads to be within the ratio
};

Preview previewRecord(const RatioConfig& config, const UserRecord& record);

// The words a program or a script sees: "not-checked", "exempt", "within", "held",
// "offender", "reinstated".
std::string_view verdictName(Verdict verdict);

}  // namespace talvo
