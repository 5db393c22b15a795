#include "enforcer/ratio_rules.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "enforcer/reports.h"

namespace talvo {

namespace {

// One decision: the configuration, the record and the results it works on.
class RatioDecision {
 public:
  RatioDecision(const RatioConfig& config, UserRecord& record, RatioResults& results,
                bool quickMode, ReinstatementReport& report)
      : config_(config),
        record_(record),
        results_(results),
        quickMode_(quickMode),
        report_(report) {}

  void apply();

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
  void upgradeReinstated();

  const RatioConfig& config_;
  UserRecord& record_;
  RatioResults& results_;
  bool quickMode_;
  ReinstatementReport& report_;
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
  if (results_.isReinstated && !quickMode_) report_.writeReinstatedEntry();
}

void RatioDecision::upgradeReinstated() {
  if (!results_.isReinstated || quickMode_) return;
  record_.accessLevel = config_.reinstateLevel;
  report_.writeUpgradeNote();
}

void RatioDecision::apply() {
  const std::uint8_t level = record_.accessLevel;
  if (levelIsExempt(config_, level)) results_.isExempt = true;
  if (level == config_.offenderLevel) {
    results_.isExempt = true;
    testReinstatement();
    if (config_.autoUpgrade) upgradeReinstated();
  }
  if (results_.isExempt) return;
  if (onFileBasis()) {
    if (std::int32_t(record_.filesDownloaded) < config_.freeAllowance) {
      results_.isExempt = true;
      return;
    }
    testFileRatio();
  } else if (onKilobyteBasis()) {
    if (record_.kbDownloaded < config_.freeAllowance) {
      results_.isExempt = true;
      return;
    }
    testKilobyteRatio();
  }
}

// The run's reinstatement report, for the rules of a batch run.
class RunReinstatementReport : public ReinstatementReport {
 public:
  explicit RunReinstatementReport(TalvoRun& run) : run_(run) {}
  void writeReinstatedEntry() override { talvo::writeReinstatedEntry(run_); }
  void writeUpgradeNote() override { talvo::writeUpgradeNote(run_); }

 private:
  TalvoRun& run_;
};

}  // namespace

bool sweepEvaluates(const UserRecord& record) {
  return record.statusByte == 0 && record.accessLevel != 0;
}

bool levelIsExempt(const RatioConfig& config, std::uint8_t level) {
  return level <= config.exemptLevel;
}

std::uint8_t levelAfterAutomaticRun(const RatioConfig& config, const UserRecord& decided,
                                    const RatioResults& results) {
  return results.isOffender ? config.offenderLevel : decided.accessLevel;
}

void applyRatioRules(const RatioConfig& config, UserRecord& workingCopy, RatioResults& results,
                     bool quickMode, ReinstatementReport& report) {
  RatioDecision(config, workingCopy, results, quickMode, report).apply();
}

void applyRatioRules(TalvoRun& run) {
  RunReinstatementReport report(run);
  applyRatioRules(run.config, run.workingCopy, run.results, run.quickMode, report);
}

}  // namespace talvo
