#include "users/preview.h"

#include "enforcer/ratio_results.h"
#include "enforcer/ratio_rules.h"

namespace talvo {

namespace {

// The preview writes no report: a reinstatement's lines are left out.
class NoReport : public ReinstatementReport {
 public:
  void writeReinstatedEntry() override {}
  void writeUpgradeNote() override {}
};

}  // namespace

Preview previewRecord(const RatioConfig& config, const UserRecord& record) {
  Preview preview;
  if (!sweepEvaluates(record)) return preview;
  // Decided as with automatic upgrade on, so that a reinstated caller's raised level shows
  // even while upgrade is off; upgrade changes nothing else in the decision.
  RatioConfig withUpgrade = config;
  withUpgrade.autoUpgrade = 1;
  UserRecord decided = record;
  RatioResults results;
  NoReport noReport;
  applyRatioRules(withUpgrade, decided, results, false, noReport);
  if (!results.ratioText.empty()) preview.ratio = results.ratioValue;
  preview.newLevel = levelAfterAutomaticRun(withUpgrade, decided, results);
  if (results.isOffender) {
    preview.verdict = Verdict::kOffender;
    preview.changedByNextRun = config.automaticMode();
  } else if (results.isReinstated) {
    preview.verdict = Verdict::kReinstated;
    preview.changedByNextRun = config.autoUpgrade != 0;
  } else if (record.accessLevel == config.offenderLevel) {
    preview.verdict = Verdict::kHeld;
  } else if (levelIsExempt(config, record.accessLevel)) {
    preview.verdict = Verdict::kExempt;
  } else {
    preview.verdict = Verdict::kWithin;
  }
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
