/*
 * Judges one caller by running the batch rules and reducing their results to a verdict.
 * previewRecord returns the defaults for a record the sweep passes over; otherwise it takes the
 * new level from the results and picks the verdict by a fixed order of tests. verdictName then
 * gives the verdict's printed word.
 */
#include "users/preview.h"

#include "rules/ratio_results.h"
#include "rules/ratio_rules.h"

namespace talvo {

Preview previewRecord(const RatioConfig& config, const UserRecord& record) {
  Preview preview;
  if (!sweepEvaluates(record)) return preview;
  // Decided as with automatic upgrade on, so that a reinstated caller's raised level shows
  // even while upgrade is off; upgrade changes nothing else in the decision.
  RatioConfig withUpgrade = config;
  withUpgrade.autoUpgrade = 1;
  RatioResults results;
  const std::optional<std::uint8_t> raised = applyRatioRules(withUpgrade, record, results);
  if (!results.ratioText.empty()) preview.ratio = results.ratioValue;
  preview.newLevel =
      levelAfterAutomaticRun(withUpgrade, raised.value_or(record.accessLevel), results);
  if (results.isOffender) {
    preview.verdict = Verdict::kOffender;
    preview.changedByNextRun = config.automaticMode();
    preview.need = uploadsToMeetRatio(config, record);
  } else if (results.isReinstated) {
    preview.verdict = Verdict::kReinstated;
    // Asks config, not withUpgrade: with autoUpgrade 0 the raised level still stands in newLevel,
    // but no change is announced.
    preview.changedByNextRun = config.autoUpgrade != 0;
  } else if (record.accessLevel == config.offenderLevel) {
    // Tested before exemption, so a caller at the offender level is held even if that level also
    // counts as exempt.
    preview.verdict = Verdict::kHeld;
  } else if (levelIsExempt(config, record.accessLevel)) {
    preview.verdict = Verdict::kExempt;
  } else {
    preview.verdict = Verdict::kWithin;
  }
  // An offender whose level the rules leave as it is keeps the verdict but counts as unchanged.
  if (preview.newLevel == record.accessLevel) preview.changedByNextRun = false;
  return preview;
}

std::string_view verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kNotChecked:
      return "not-checked";
    case Verdict::kExempt:
      return "exempt";
    case Verdict::kWithin:
      return "within";
    case Verdict::kHeld:
      return "held";
    case Verdict::kOffender:
      return "offender";
    case Verdict::kReinstated:
      return "reinstated";
  }
  return "?";
}

}  // namespace talvo
