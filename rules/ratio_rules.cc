#include "rules/ratio_rules.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace talvo {

namespace {

// One decision: the configuration, the record and the results it works on.
class RatioDecision {
 public:
  RatioDecision(const RatioConfig& config, const UserRecord& record, RatioResults& results)
      : config_(config), record_(record), results_(results) {}

  std::optional<std::uint8_t> apply();

 private:
  bool onFileBasis() const { return foldedBasis(config_) == 'F'; }
  bool onKilobyteBasis() const { return foldedBasis(config_) == 'B'; }
  std::int32_t factor() const { return config_.ratioFactor; }  // widened to 32 bits

  // Divisors are always checked > 0 first, so the quotient is defined for every input.
  void setQuotient(std::int32_t downloads, std::int32_t uploads);
  void testFileRatio();
  void testKilobyteRatio();
  void testOffender(std::int32_t downloads, std::int16_t uploads);
  void testReinstatement();

  const RatioConfig& config_;
  const UserRecord& record_;
  RatioResults& results_;
};

void RatioDecision::setQuotient(std::int32_t downloads, std::int32_t uploads) {
  results_.ratioValue = downloads / uploads;  // C++ division truncates toward zero
  char digits[12];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, results_.ratioValue);
  results_.ratioText.assign(digits, end);
}

// Downloads must exceed the factor before anyone is an offender; a caller without uploads
// who does is one, with ratioValue left at 0 and ratioText untouched.
void RatioDecision::testOffender(std::int32_t downloads, std::int16_t uploads) {
  results_.ratioValue = 0;
  if (downloads <= factor()) return;
  if (uploads <= 0) {
    results_.isOffender = true;
    return;
  }
  setQuotient(downloads, uploads);
  if (results_.ratioValue > factor()) results_.isOffender = true;
}

void RatioDecision::testFileRatio() {
  testOffender(record_.filesDownloaded, record_.filesUploaded);
}

void RatioDecision::testKilobyteRatio() { testOffender(record_.kbDownloaded, record_.kbUploaded); }

// Neither the free allowance nor the download threshold applies: a caller with uploads on
// the basis is reinstated as soon as the quotient is at most the factor.
void RatioDecision::testReinstatement() {
  results_.isReinstated = false;
  if (onFileBasis() && record_.filesUploaded > 0) {
    setQuotient(record_.filesDownloaded, record_.filesUploaded);
    results_.isReinstated = results_.ratioValue <= factor();
  }
  if (onKilobyteBasis() && record_.kbUploaded > 0) {
    setQuotient(record_.kbDownloaded, record_.kbUploaded);
    results_.isReinstated = results_.ratioValue <= factor();
  }
}

// A caller at the offender level is only tested for reinstatement; with autoUpgrade a
// reinstated one is raised.
std::optional<std::uint8_t> RatioDecision::apply() {
  const std::uint8_t level = record_.accessLevel;
  if (levelIsExempt(config_, level)) results_.isExempt = true;
  if (level == config_.offenderLevel) {
    results_.isExempt = true;
    testReinstatement();
    if (results_.isReinstated && config_.autoUpgrade) return config_.reinstateLevel;
  }
  if (results_.isExempt) return std::nullopt;
  if (onFileBasis()) {
    if (std::int32_t(record_.filesDownloaded) < config_.freeAllowance) {
      results_.isExempt = true;
      return std::nullopt;
    }
    testFileRatio();
  } else if (onKilobyteBasis()) {
    if (record_.kbDownloaded < config_.freeAllowance) {
      results_.isExempt = true;
      return std::nullopt;
    }
    testKilobyteRatio();
  }
  return std::nullopt;
}

// The most uploads GT's signed 16-bit counters hold.
constexpr std::int32_t kMostUploads = std::numeric_limits<std::int16_t>::max();

// The fewest uploads at which an offender's downloads per upload, truncated, is at most the
// factor. An offender has more downloads than the factor, so with a factor of 0 or more
// they are positive, and downloads / uploads <= factor exactly when downloads < (factor +
// 1) * uploads. A negative factor is never met: the truncated quotient is never below the
// downloads, and they exceed the factor.
std::optional<std::int32_t> fewestUploadsWithin(std::int32_t downloads, std::int32_t factor) {
  if (factor < 0) return std::nullopt;
  return downloads / (factor + 1) + 1;
}

}  // namespace

bool sweepEvaluates(const UserRecord& record) {
  return record.statusByte == 0 && record.accessLevel != 0;
}

bool levelIsExempt(const RatioConfig& config, std::uint8_t level) {
  return level <= config.exemptLevel;
}

std::uint8_t levelAfterAutomaticRun(const RatioConfig& config, std::uint8_t levelDecided,
                                    const RatioResults& results) {
  return results.isOffender ? config.offenderLevel : levelDecided;
}

std::optional<std::uint8_t> applyRatioRules(const RatioConfig& config, const UserRecord& record,
                                            RatioResults& results) {
  return RatioDecision(config, record, results).apply();
}

UploadNeed uploadsToMeetRatio(const RatioConfig& config, const UserRecord& record) {
  RatioResults results;
  applyRatioRules(config, record, results);
  if (!results.isOffender) return {};
  const bool onFiles = foldedBasis(config) == 'F';  // an offender's basis is F or B
  const std::int32_t downloads = onFiles ? record.filesDownloaded : record.kbDownloaded;
  const std::int32_t uploads = onFiles ? record.filesUploaded : record.kbUploaded;
  const std::optional<std::int32_t> fewest = fewestUploadsWithin(downloads, config.ratioFactor);
  if (!fewest || *fewest > kMostUploads) return {.kind = UploadNeed::Kind::kNonePossible};
  return {.kind = UploadNeed::Kind::kUploads, .uploads = *fewest - uploads};
}

std::uint8_t levelAfterTheRun(const RatioConfig& config, const UserRecord& record) {
  RatioResults results;
  return levelAfterTheRun(config, record, results);
}

std::uint8_t levelAfterTheRun(const RatioConfig& config, const UserRecord& record,
                              RatioResults& results) {
  if (!sweepEvaluates(record)) return record.accessLevel;
  const std::optional<std::uint8_t> raised = applyRatioRules(config, record, results);
  return levelAfterAutomaticRun(config, raised.value_or(record.accessLevel), results);
}

}  // namespace talvo
