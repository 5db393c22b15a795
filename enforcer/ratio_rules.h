#pragma once
// The ratio rules: whether the caller in the working copy is exempt from the ratio, an
// offender, or, at the offender level already, reinstated; with autoUpgrade a reinstated
// caller's level is raised. The decision itself touches no file and no console: the two
// report lines a reinstatement causes go through ReinstatementReport.

#include "common/ratio_config.h"
#include "enforcer/ratio_results.h"
#include "enforcer/talvo_run.h"
#include "enforcer/user_record.h"

namespace talvo {

// Where the rules send the lines of a reinstated caller (never in quick mode).
class ReinstatementReport {
 public:
  virtual ~ReinstatementReport() = default;
  // The reinstated entry, from the working copy as it stands (before any upgrade).
  virtual void writeReinstatedEntry() = 0;
  // The upgrade note, right after the level was raised.
  virtual void writeUpgradeNote() = 0;
};

// The decision for workingCopy. Sets the flags of results and, where a quotient is computed,
// ratioValue and ratioText; may raise workingCopy.accessLevel to reinstateLevel.
// Precondition: the three flags are clear.
void applyRatioRules(const RatioConfig& config, UserRecord& workingCopy, RatioResults& results,
                     bool quickMode, ReinstatementReport& report);

// The decision for the run's working copy; a reinstated caller's lines go to EXTALVO.RPT.
// Precondition: the three flags are clear.
void applyRatioRules(TalvoRun& run);

}  // namespace talvo
