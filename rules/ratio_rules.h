#pragma once
// The ratio rules: whether a caller is exempt from the ratio, an offender, or, at the offender
// level already, reinstated; and the level each decision leaves the caller at. The rules
// only decide: the reports, the bulletin and the user file are the run's to write.

#include <cstdint>
#include <optional>

#include "rules/ratio_config.h"
#include "rules/ratio_results.h"
#include "rules/user_record.h"

namespace talvo {

// Whether the batch sweep applies the rules to a record at all: only when its status byte is
// 0 and its access level is set.
bool sweepEvaluates(const UserRecord& record);

// Whether a level is exempt from the offender test by itself: the exempt level and every
// higher one (a smaller byte), compared as unsigned bytes.
bool levelIsExempt(const RatioConfig& config, std::uint8_t level);

// The decision for record. Sets the flags of results and, where a quotient is computed,
// ratioValue and ratioText. Returns reinstateLevel when the caller is reinstated and
// autoUpgrade raises reinstated callers, nullopt otherwise.
// Precondition: the three flags are clear.
std::optional<std::uint8_t> applyRatioRules(const RatioConfig& config, const UserRecord& record,
                                            RatioResults& results);

// What a caller must upload on the ratio basis (files with F, kilobytes with B) so that the
// rules no longer find him an offender: the downloads stay as they are, only the upload
// counter grows.
struct UploadNeed {
  enum class Kind {
    kNothing,       // the rules find no offender
    kUploads,       // that many uploads more bring him within the ratio
    kNonePossible,  // not even the most the signed 16-bit counter holds (32767) would
  };
  Kind kind = Kind::kNothing;
  std::int32_t uploads = 0;  // with kUploads: the fewest that do it, at least 1
  friend bool operator==(const UploadNeed&, const UploadNeed&) = default;
};

// The fewest uploads with which applyRatioRules finds record within the ratio, where it
// finds him an offender now.
UploadNeed uploadsToMeetRatio(const RatioConfig& config, const UserRecord& record);

// The level an automatic run writes for a record once the rules have decided it: an
// offender's is lowered to offenderLevel; any other keeps levelDecided (a reinstated
// caller's raised level, or the level it holds).
std::uint8_t levelAfterAutomaticRun(const RatioConfig& config, std::uint8_t levelDecided,
                                    const RatioResults& results);

// The whole decision of an automatic run for one record: the level it leaves the caller at
// (the level read when the sweep does not apply the rules to it).
std::uint8_t levelAfterTheRun(const RatioConfig& config, const UserRecord& record);
// The same, with what the rules found (the flags, and the ratio where they worked it out).
std::uint8_t levelAfterTheRun(const RatioConfig& config, const UserRecord& record,
                              RatioResults& results);

}  // namespace talvo
