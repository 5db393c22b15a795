#pragma once
// The ratio rules: whether the caller in the working copy is exempt from the ratio, an
// offender, or, at the offender level already, reinstated; with autoUpgrade a reinstated
// caller's level is raised. The decision itself touches no file and no console: the two
// report lines a reinstatement causes go through ReinstatementReport.

#include <cstdint>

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

// Whether the batch sweep applies the rules to a record at all: only when its status byte is
// 0 and its access level is set.
bool sweepEvaluates(const UserRecord& record);

// Whether a level is exempt from the offender test by itself: the exempt level and every
// higher one (a smaller byte), compared as unsigned bytes.
bool levelIsExempt(const RatioConfig& config, std::uint8_t level);

// The level an automatic run writes for a record once the rules have decided it: an
// offender's is lowered to offenderLevel; any other keeps the level the rules left (a
// reinstated caller's already raised when autoUpgrade is on).
std::uint8_t levelAfterAutomaticRun(const RatioConfig& config, const UserRecord& decided,
                                    const RatioResults& results);

// The decision for workingCopy. Sets the flags of results and, where a quotient is computed,
// ratioValue and ratioText; may raise workingCopy.accessLevel to reinstateLevel.
// Precondition: the three flags are clear.
void applyRatioRules(const RatioConfig& config, UserRecord& workingCopy, RatioResults& results,
                     bool quickMode, ReinstatementReport& report);

// The decision for the run's working copy; a reinstated caller's lines go to EXTALVO.RPT.
// Precondition: the three flags are clear.
void applyRatioRules(TalvoRun& run);

}  // namespace talvo
