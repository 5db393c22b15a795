/*
 * Runs the ratio decision over a table of callers. Each row pairs a configuration with a level and
 * two counters; recordFor turns it into a user record, applyRatioRules judges that record, and the
 * test compares the flags, the quotient, its text and the resulting level. The quotient is
 * downloads divided by uploads in whole numbers, and one above the factor makes an offender. The
 * results hold marker values beforehand, so a row also shows which of the ratio fields the
 * decision leaves alone.
 */
#include "rules/ratio_rules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/case_names.h"

namespace talvo {
namespace {

// Offenders go to X, reinstated callers back to M, levels B and above are exempt, and
// automatic upgrade is on, unless a name says otherwise.
constexpr RatioConfig kFiles{.ratioBasis = 'F',  // batch tables, first
                             .freeAllowance = 10,
                             .ratioFactor = 5,
                             .offenderLevel = 'X',
                             .autoUpgrade = 1,
                             .downgradeLevel = 'Q',
                             .reinstateLevel = 'M',
                             .exemptLevel = 'B'};
// The basis is stored in lower case to show that it is folded before use. The factor is compared
// with a whole quotient: 1000 kB down for 50 up gives 20 and passes, for 40 up gives 25 and
// offends.
constexpr RatioConfig kKilobytes{.ratioBasis = 'b',  // second
                                 .freeAllowance = 1000,
                                 .ratioFactor = 20,
                                 .offenderLevel = 'X',
                                 .autoUpgrade = 1,
                                 .downgradeLevel = 'Q',
                                 .reinstateLevel = 'M',
                                 .exemptLevel = 'B'};
// An allowance of 0 exempts nobody who has zero or more downloads, so the rule for callers without
// uploads shows at its edge: 5 downloads against factor 5 pass, 6 offend. With automatic upgrade
// off, a reinstated caller is reported as such but keeps level X.
constexpr RatioConfig kNoAllowance{.ratioBasis = 'F',  // third, without automatic upgrade
                                   .freeAllowance = 0,
                                   .ratioFactor = 5,
                                   .offenderLevel = 'X',
                                   .autoUpgrade = 0,
                                   .downgradeLevel = 'Q',
                                   .reinstateLevel = 'M',
                                   .exemptLevel = 'B'};
// A basis that is neither F nor B: nobody becomes an offender or is reinstated and no quotient is
// set, yet the exempt flag is still given for level A and for the offender level.
constexpr RatioConfig kOtherBasis{.ratioBasis = 'Q',
                                  .freeAllowance = 0,
                                  .ratioFactor = 5,
                                  .offenderLevel = 'X',
                                  .autoUpgrade = 1,
                                  .downgradeLevel = 'Q',
                                  .reinstateLevel = 'M',
                                  .exemptLevel = 'B'};
// Exempt level and offender level are both X, so the two rules meet in one caller. Exemption must
// not cut the reinstatement test short: 12 / 3 = 4 is within 5 and raises the caller to M.
constexpr RatioConfig kExemptLevelIsOffenderLevel{.ratioBasis = 'F',
                                                  .freeAllowance = 10,
                                                  .ratioFactor = 5,
                                                  .offenderLevel = 'X',
                                                  .autoUpgrade = 1,
                                                  .downgradeLevel = 'Q',
                                                  .reinstateLevel = 'M',
                                                  .exemptLevel = 'X'};
// Having fewer downloads than the allowance is what exempts, and 0 is not below -5, so a caller
// with no traffic at all is judged by the ratio and found within it.
constexpr RatioConfig kNegativeAllowance{.ratioBasis = 'F',
                                         .freeAllowance = -5,
                                         .ratioFactor = 5,
                                         .offenderLevel = 'X',
                                         .autoUpgrade = 1,
                                         .downgradeLevel = 'Q',
                                         .reinstateLevel = 'M',
                                         .exemptLevel = 'B'};
// Lets negative downloads get as far as the division: -7 is not below -100, and -7 / 2 truncates
// to -3, where rounding down would give -4. As -3 is above the factor -10, the caller offends.
constexpr RatioConfig kNegativeAllowanceAndFactor{.ratioBasis = 'F',
                                                  .freeAllowance = -100,
                                                  .ratioFactor = -10,
                                                  .offenderLevel = 'X',
                                                  .autoUpgrade = 1,
                                                  .downgradeLevel = 'Q',
                                                  .reinstateLevel = 'M',
                                                  .exemptLevel = 'B'};
// The largest factor its 16-bit field holds, set against 40000 downloads. Compared in 32 bits,
// 40000 is above 32767; cut to 16 bits the downloads would be -25536 and the caller would pass.
constexpr RatioConfig kLargestFactor{.ratioBasis = 'B',
                                     .freeAllowance = 0,
                                     .ratioFactor = 32767,
                                     .offenderLevel = 'X',
                                     .autoUpgrade = 1,
                                     .downgradeLevel = 'Q',
                                     .reinstateLevel = 'M',
                                     .exemptLevel = 'B'};

// What the decision leaves in ratioValue and ratioText when it computes nothing.
constexpr std::int32_t kUntouchedValue = -777;
// Differs from every ratioText in the table, so an untouched text cannot pass for a computed one.
// A caller without uploads may get ratioValue 0 and still keep this text, as nothing was divided.
const std::string kUntouchedText = "left from the record before";

// Rows use designated initialisers, which C++ wants in declaration order, so moving a field here
// means moving it in the rows that name it. A flag left out is expected to be false.
// levelAfterwards has no default and is named in every row, even where the level stays.
struct RuleCase {
  const char* what;
  RatioConfig config;
  char level;
  std::int32_t uploads;  // files or kilobytes, by the basis
  // 32 bits wide so that rows can hold 40000 and 65535 kilobytes, beyond a signed 16-bit number.
  std::int32_t downloads;
  bool exempt = false, offender = false, reinstated = false;
  std::optional<std::int32_t> ratioValue = {};  // nullopt: not set by this decision
  std::optional<std::string> ratioText = {};
  char levelAfterwards;
  bool raised = false;  // raised to the reinstate level by automatic upgrade
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.what; }

// Puts the row's counters in the fields of its own basis and misleading ones in the other. A basis
// other than B, Q included, takes the files branch.
UserRecord recordFor(const RuleCase& c) {
  UserRecord record;
  record.accessLevel = std::uint8_t(c.level);
  if (foldedBasis(c.config) == 'B') {
    record.kbUploaded = std::int16_t(c.uploads);
    // Not cast to 16 bits as the uploads are: 65535 would turn into -1.
    record.kbDownloaded = c.downloads;
    record.filesUploaded = 1;      // the other basis' counters would make a different
    record.filesDownloaded = 999;  // decision, so using them shows
  } else {
    record.filesUploaded = std::int16_t(c.uploads);
    record.filesDownloaded = std::int16_t(c.downloads);
    record.kbUploaded = 1;
    record.kbDownloaded = 65535;
  }
  return record;
}

// The allowance comes before the ratio: 9 downloads of 10 free are exempt, 10 are not. With
// uploads, 11 / 2 = 5 passes factor 5 and 12 / 2 = 6 offends; with none, or a negative count, the
// downloads themselves are held against the factor and ratioValue is 0. A caller at the offender
// level is reported exempt, not as an offender, and is tested for reinstatement instead, which
// takes uploads: 12 / 3 = 4 brings X back to M.
const RuleCase kCases[] = {
    // Files basis, 10 free files, ratio 1:5, automatic upgrade.
    {.what = "exempt level",
     .config = kFiles,
     .level = 'A',
     .uploads = 0,
     .downloads = 500,
     .exempt = true,
     .levelAfterwards = 'A'},
    {.what = "within the free allowance",
     .config = kFiles,
     .level = 'M',
     .uploads = 0,
     .downloads = 9,
     .exempt = true,
     .levelAfterwards = 'M'},
    {.what = "allowance reached, no uploads",
     .config = kFiles,
     .level = 'M',
     .uploads = 0,
     .downloads = 10,
     .offender = true,
     .ratioValue = 0,
     .levelAfterwards = 'M'},
    {.what = "quotient 5 is within 1:5",
     .config = kFiles,
     .level = 'M',
     .uploads = 2,
     .downloads = 11,
     .ratioValue = 5,
     .ratioText = "5",
     .levelAfterwards = 'M'},
    {.what = "quotient 6 is above 1:5",
     .config = kFiles,
     .level = 'M',
     .uploads = 2,
     .downloads = 12,
     .offender = true,
     .ratioValue = 6,
     .ratioText = "6",
     .levelAfterwards = 'M'},
    {.what = "offender level, uploaded enough",
     .config = kFiles,
     .level = 'X',
     .uploads = 3,
     .downloads = 12,
     .exempt = true,
     .reinstated = true,
     .ratioValue = 4,
     .ratioText = "4",
     .levelAfterwards = 'M',
     .raised = true},
    {.what = "offender level, still above",
     .config = kFiles,
     .level = 'X',
     .uploads = 2,
     .downloads = 14,
     .exempt = true,
     .ratioValue = 7,
     .ratioText = "7",
     .levelAfterwards = 'X'},
    {.what = "offender level, no uploads",
     .config = kFiles,
     .level = 'X',
     .uploads = 0,
     .downloads = 0,
     .exempt = true,
     .levelAfterwards = 'X'},
    {.what = "offender level, fewer downloads than uploads",
     .config = kFiles,
     .level = 'X',
     .uploads = 10,
     .downloads = 3,
     .exempt = true,
     .reinstated = true,
     .ratioValue = 0,
     .ratioText = "0",
     .levelAfterwards = 'M',
     .raised = true},
    {.what = "lower case level is not exempt",
     .config = kFiles,
     .level = 'a',
     .uploads = 0,
     .downloads = 500,
     .offender = true,
     .ratioValue = 0,
     .levelAfterwards = 'a'},
    // Kilobytes basis (lower-case b), 1000 free kilobytes, ratio 1:20.
    {.what = "kB within the free allowance",
     .config = kKilobytes,
     .level = 'M',
     .uploads = 10,
     .downloads = 999,
     .exempt = true,
     .levelAfterwards = 'M'},
    {.what = "kB allowance reached, no uploads",
     .config = kKilobytes,
     .level = 'M',
     .uploads = 0,
     .downloads = 1000,
     .offender = true,
     .ratioValue = 0,
     .levelAfterwards = 'M'},
    {.what = "kB quotient 25",
     .config = kKilobytes,
     .level = 'M',
     .uploads = 40,
     .downloads = 1000,
     .offender = true,
     .ratioValue = 25,
     .ratioText = "25",
     .levelAfterwards = 'M'},
    {.what = "kB quotient 20",
     .config = kKilobytes,
     .level = 'M',
     .uploads = 50,
     .downloads = 1000,
     .ratioValue = 20,
     .ratioText = "20",
     .levelAfterwards = 'M'},
    {.what = "kB quotient 40000",
     .config = kKilobytes,
     .level = 'M',
     .uploads = 1,
     .downloads = 40000,
     .offender = true,
     .ratioValue = 40000,
     .ratioText = "40000",
     .levelAfterwards = 'M'},
    {.what = "kB offender level, quotient 20",
     .config = kKilobytes,
     .level = 'X',
     .uploads = 3,
     .downloads = 60,
     .exempt = true,
     .reinstated = true,
     .ratioValue = 20,
     .ratioText = "20",
     .levelAfterwards = 'M',
     .raised = true},
    // Files basis without free allowance, no automatic upgrade.
    {.what = "downloads equal to the factor",
     .config = kNoAllowance,
     .level = 'M',
     .uploads = 0,
     .downloads = 5,
     .ratioValue = 0,
     .levelAfterwards = 'M'},
    {.what = "downloads above the factor",
     .config = kNoAllowance,
     .level = 'M',
     .uploads = 0,
     .downloads = 6,
     .offender = true,
     .ratioValue = 0,
     .levelAfterwards = 'M'},
    {.what = "reinstated without upgrade",
     .config = kNoAllowance,
     .level = 'X',
     .uploads = 1,
     .downloads = 5,
     .exempt = true,
     .reinstated = true,
     .ratioValue = 5,
     .ratioText = "5",
     .levelAfterwards = 'X'},
    // Further edges.
    {.what = "other basis: no offender",
     .config = kOtherBasis,
     .level = 'M',
     .uploads = 0,
     .downloads = 500,
     .levelAfterwards = 'M'},
    {.what = "other basis: no reinstatement",
     .config = kOtherBasis,
     .level = 'X',
     .uploads = 10,
     .downloads = 1,
     .exempt = true,
     .levelAfterwards = 'X'},
    {.what = "other basis: exempt level",
     .config = kOtherBasis,
     .level = 'A',
     .uploads = 0,
     .downloads = 500,
     .exempt = true,
     .levelAfterwards = 'A'},
    {.what = "exempt and offender level: still tested",
     .config = kExemptLevelIsOffenderLevel,
     .level = 'X',
     .uploads = 3,
     .downloads = 12,
     .exempt = true,
     .reinstated = true,
     .ratioValue = 4,
     .ratioText = "4",
     .levelAfterwards = 'M',
     .raised = true},
    {.what = "negative allowance exempts nobody",
     .config = kNegativeAllowance,
     .level = 'M',
     .uploads = 0,
     .downloads = 0,
     .ratioValue = 0,
     .levelAfterwards = 'M'},
    {.what = "negative uploads count as none",
     .config = kFiles,
     .level = 'M',
     .uploads = -1,
     .downloads = 12,
     .offender = true,
     .ratioValue = 0,
     .levelAfterwards = 'M'},
    {.what = "negative quotient truncates toward zero",
     .config = kNegativeAllowanceAndFactor,
     .level = 'M',
     .uploads = 2,
     .downloads = -7,
     .offender = true,
     .ratioValue = -3,
     .ratioText = "-3",
     .levelAfterwards = 'M'},
    {.what = "kB 65535 is not -1",
     .config = kKilobytes,
     .level = 'M',
     .uploads = 1,
     .downloads = 65535,
     .offender = true,
     .ratioValue = 65535,
     .ratioText = "65535",
     .levelAfterwards = 'M'},
    {.what = "kB factor widened, not the downloads cut",
     .config = kLargestFactor,
     .level = 'M',
     .uploads = 0,
     .downloads = 40000,
     .offender = true,
     .ratioValue = 0,
     .levelAfterwards = 'M'},
    {.what = "kB negative uploads are none",
     .config = kKilobytes,
     .level = 'M',
     .uploads = -3,
     .downloads = 5000,
     .offender = true,
     .ratioValue = 0,
     .levelAfterwards = 'M'},
    {.what = "kB offender level, no uploads",
     .config = kKilobytes,
     .level = 'X',
     .uploads = 0,
     .downloads = 5,
     .exempt = true,
     .levelAfterwards = 'X'},
};

class RatioRulesTable : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RatioRulesTable, DecidesAsTheTableSays) {
  const RuleCase& c = GetParam();
  const UserRecord record = recordFor(c);
  RatioResults results;
  // Marked before the call, so that a field written when it should not be shows, even if what is
  // written is 0.
  results.ratioValue = kUntouchedValue;
  results.ratioText = kUntouchedText;

  // The record is const and a raise comes back as the returned level; nullopt means that the
  // caller keeps the level in the record.
  const std::optional<std::uint8_t> raisedTo = applyRatioRules(c.config, record, results);

  EXPECT_EQ(results.isExempt, c.exempt);
  EXPECT_EQ(results.isOffender, c.offender);
  EXPECT_EQ(results.isReinstated, c.reinstated);
  EXPECT_EQ(results.ratioValue, c.ratioValue.value_or(kUntouchedValue));
  EXPECT_EQ(results.ratioText, c.ratioText.value_or(kUntouchedText));
  EXPECT_EQ(char(raisedTo.value_or(record.accessLevel)), c.levelAfterwards);
  // Checked apart from the level, because value_or gives the same level for no raise and for a
  // raise to the level the caller already has.
  EXPECT_EQ(raisedTo.has_value(), c.raised);
}

// googletest wants test names of letters, digits and underscores, no two alike, so caseNameOf
// supplies them in place of the raw row texts with their spaces and commas.
INSTANTIATE_TEST_SUITE_P(Cases, RatioRulesTable, ::testing::ValuesIn(kCases),
                         testing::caseNameOf<RuleCase>);

}  // namespace
}  // namespace talvo
