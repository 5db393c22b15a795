// The verdict of each caller as talvo-users shows it, from the sweep's own rules.

#include "users/preview.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "tests/support/gt_files.h"

namespace talvo::testing {
namespace {

// Files basis, 10 files free, ratio 1:5, levels B and above exempt, offenders to X,
// reinstated to M; autoDowngrade and autoUpgrade as each case says.
RatioConfig configWith(bool autoDowngrade, bool autoUpgrade) {
  // The cases below are worked out from these values, so changing one here can move several of
  // them across a limit. The limits are met exactly: nine files down, ten files down, a ratio of 5
  // and a ratio of 6 each have a caller.
  RatioConfig config;
  config.ratioBasis = 'F';
  // Free means fewer than ten files down. SUE with 9 is within and gets no ratio; JOHN with 10 is
  // judged, and having uploaded nothing he is an offender.
  config.freeAllowance = 10;
  // The ratio is files down over files up in whole numbers, and 5 itself still passes. MARY's 11 /
  // 2 gives 5 and she is within; BOB's 12 / 2 gives 6 and he is an offender.
  config.ratioFactor = 5;
  config.autoDowngrade = autoDowngrade;
  config.autoUpgrade = autoUpgrade;
  // Levels rank by character code, the lower the more privileged, so 'A' and 'B' are exempt and
  // 'M' is not. Level 0 would sort below 'B' too, yet its case expects kNotChecked: that test has
  // to come before the exemption.
  config.exemptLevel = 'B';
  // A caller already at this level is either held or reinstated, not reported as an offender
  // again: TOM's 14 / 2 = 7 keeps him at X, ALICE's 12 / 3 = 4 lets her go. In code order 'a'
  // comes after 'X', which is why the lower-case caller is no exempt one.
  config.offenderLevel = 'X';
  config.reinstateLevel = 'M';
  // No case expects Q. A preview that took an offender's new level from here instead of from
  // offenderLevel would fail the newLevel check.
  config.downgradeLevel = 'Q';
  return config;
}

// BOB and ALICE are run under each of these four settings. Their verdicts stay the same; only
// changedByNextRun differs. BOB is changed under all but kReportOnly, ALICE only where autoUpgrade
// is on.
const RatioConfig kAutomatic = configWith(true, true);
const RatioConfig kReportOnly = configWith(false, false);
const RatioConfig kDowngradeOnly = configWith(true, false);
const RatioConfig kUpgradeOnly = configWith(false, true);
// The offender level among the exempt ones: a caller held there is still "held".
RatioConfig offenderLevelExempt() {
  RatioConfig config = kAutomatic;
  // Now every checked level up to X is exempt, M included: MARY's 14 / 2 = 7 would make her an
  // offender under kAutomatic, but here she is exempt and has no ratio.
  config.exemptLevel = 'X';
  return config;
}
// Built by copying kAutomatic, so it must stay below it: constants of one source file are
// initialised in the order they are defined.
const RatioConfig kOffenderLevelExempt = offenderLevelExempt();

struct PreviewCase {
  const char* what;
  // A reference, not a copy: a case must name a config that outlives the tests, such as the
  // constants above. A temporary written into the case would be gone before the test body reads
  // it.
  const RatioConfig& config;
  Caller caller;
  Verdict verdict;
  // Empty is not zero. It is expected where no ratio is worked out (exempt, not checked, within
  // the free allowance) and where there are no uploads to divide by.
  std::optional<std::int32_t> ratio;
  // The cases with another verdict give 0 here, which is not compared.
  char newLevel;  // an offender's or a reinstated caller's
  bool changedByNextRun;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of PreviewCase.
// Without it a failed case would be printed as raw bytes.
void PrintTo(const PreviewCase& c, std::ostream* out) { *out << c.what; }

class PreviewTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(PreviewTest, VerdictRatioAndNewLevel) {
  const PreviewCase& c = GetParam();
  Preview preview = previewRecord(c.config, recordOf(c.caller));
  // Compared by name, so that a failure shows the two verdicts in words.
  EXPECT_EQ(verdictName(preview.verdict), std::string(verdictName(c.verdict)));
  EXPECT_EQ(preview.ratio, c.ratio);
  // The expected verdict decides, not the computed one, so a wrong verdict does not hide a wrong
  // level.
  if (c.verdict == Verdict::kOffender || c.verdict == Verdict::kReinstated) {
    EXPECT_EQ(char(preview.newLevel), c.newLevel);
  }
  EXPECT_EQ(preview.changedByNextRun, c.changedByNextRun);
}

// With no name generator the cases are numbered by position, so one inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    EachVerdict, PreviewTest,
    ::testing::Values(
        PreviewCase{"exempt by level",
                    kAutomatic,
                    {.name = "SYSOP", .level = 'A', .filesDown = 500},
                    Verdict::kExempt,
                    std::nullopt,
                    0,
                    false},
        PreviewCase{"the exempt level itself",
                    kAutomatic,
                    {.name = "CO", .level = 'B', .filesDown = 500},
                    Verdict::kExempt,
                    std::nullopt,
                    0,
                    false},
        PreviewCase{"status byte set",
                    kAutomatic,
                    {.name = "OLD", .level = 'M', .filesDown = 500, .status = 1},
                    Verdict::kNotChecked,
                    std::nullopt,
                    0,
                    false},
        PreviewCase{"no access level",
                    kAutomatic,
                    {.name = "NEW", .level = 0, .filesDown = 500},
                    Verdict::kNotChecked,
                    std::nullopt,
                    0,
                    false},
        PreviewCase{"within the free allowance",
                    kAutomatic,
                    {.name = "SUE", .level = 'M', .filesDown = 9},
                    Verdict::kWithin,
                    std::nullopt,
                    0,
                    false},
        PreviewCase{"within the ratio",
                    kAutomatic,
                    {.name = "MARY", .level = 'M', .filesUp = 2, .filesDown = 11},
                    Verdict::kWithin,
                    5,
                    0,
                    false},
        PreviewCase{"offender without uploads",
                    kAutomatic,
                    {.name = "JOHN", .level = 'M', .filesDown = 10},
                    Verdict::kOffender,
                    std::nullopt,
                    'X',
                    true},
        PreviewCase{"offender over the ratio",
                    kAutomatic,
                    {.name = "BOB", .level = 'M', .filesUp = 2, .filesDown = 12},
                    Verdict::kOffender,
                    6,
                    'X',
                    true},
        PreviewCase{"a lower-case level is below X",
                    kAutomatic,
                    {.name = "low", .level = 'a', .filesDown = 500},
                    Verdict::kOffender,
                    std::nullopt,
                    'X',
                    true},
        PreviewCase{"reinstated",
                    kAutomatic,
                    {.name = "ALICE", .level = 'X', .filesUp = 3, .filesDown = 12},
                    Verdict::kReinstated,
                    4,
                    'M',
                    true},
        PreviewCase{"held at the offender level",
                    kAutomatic,
                    {.name = "TOM", .level = 'X', .filesUp = 2, .filesDown = 14},
                    Verdict::kHeld,
                    7,
                    0,
                    false},
        PreviewCase{"held without uploads",
                    kAutomatic,
                    {.name = "PAT", .level = 'X'},
                    Verdict::kHeld,
                    std::nullopt,
                    0,
                    false},
        // Held comes before exempt: the offender level's callers are held, even where that
        // level is also exempt; the exempt callers above it stay exempt.
        PreviewCase{"held at an offender level that is exempt",
                    kOffenderLevelExempt,
                    {.name = "TOM", .level = 'X', .filesUp = 2, .filesDown = 14},
                    Verdict::kHeld,
                    7,
                    0,
                    false},
        PreviewCase{"exempt above an exempt offender level",
                    kOffenderLevelExempt,
                    {.name = "MARY", .level = 'M', .filesUp = 2, .filesDown = 14},
                    Verdict::kExempt,
                    std::nullopt,
                    0,
                    false},
        // What the next run does follows the automatic settings; the verdict does not.
        PreviewCase{"offender, automatic mode off",
                    kReportOnly,
                    {.name = "BOB", .level = 'M', .filesUp = 2, .filesDown = 12},
                    Verdict::kOffender,
                    6,
                    'X',
                    false},
        PreviewCase{"reinstated, automatic mode off",
                    kReportOnly,
                    {.name = "ALICE", .level = 'X', .filesUp = 3, .filesDown = 12},
                    Verdict::kReinstated,
                    4,
                    'M',
                    false},
        PreviewCase{"reinstated, downgrade only",
                    kDowngradeOnly,
                    {.name = "ALICE", .level = 'X', .filesUp = 3, .filesDown = 12},
                    Verdict::kReinstated,
                    4,
                    'M',
                    false},
        PreviewCase{"offender, downgrade only",
                    kDowngradeOnly,
                    {.name = "BOB", .level = 'M', .filesUp = 2, .filesDown = 12},
                    Verdict::kOffender,
                    6,
                    'X',
                    true},
        // autoUpgrade alone switches automatic mode on, and that lowers offenders too.
        PreviewCase{"offender, upgrade only",
                    kUpgradeOnly,
                    {.name = "BOB", .level = 'M', .filesUp = 2, .filesDown = 12},
                    Verdict::kOffender,
                    6,
                    'X',
                    true},
        PreviewCase{"reinstated, upgrade only",
                    kUpgradeOnly,
                    {.name = "ALICE", .level = 'X', .filesUp = 3, .filesDown = 12},
                    Verdict::kReinstated,
                    4,
                    'M',
                    true}));

}  // namespace
}  // namespace talvo::testing
