/*
 * Checks the ratio decision by a table: each row gives a configuration, a level and two counters,
 * and says which flags, ratio, level and report calls must result. recordFor turns a row into a
 * user record, and applyRatioRules then works on that record with a RecordingReport that watches
 * it. The results are filled with marker values beforehand, so the test can tell a value that was
 * computed from one that was left alone. At the end the record must equal its old self but for the
 * level.
 */
#include "enforcer/ratio_rules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace talvo {
namespace {

// The report lines a decision caused, with the level the record held when each was asked.
class RecordingReport : public ReinstatementReport {
 public:
  // Keeps a reference and not a copy, so each call notes the level at that moment. It must be
  // given the very record that the rules change, and that record has to outlive the report.
  explicit RecordingReport(const UserRecord& record) : record_(record) {}
  void writeReinstatedEntry() override {
    calls.push_back(std::string("entry at ") + char(record_.accessLevel));
  }
  void writeUpgradeNote() override {
    calls.push_back(std::string("note at ") + char(record_.accessLevel));
  }
  std::vector<std::string> calls;

 private:
  const UserRecord& record_;
};

// The reinstate level M and the downgrade level Q are distinct, so a rule that took the wrong one
// would show. The default exempt level B covers the letters up to B; a lower-case 'a' sorts after
// the capitals and is not exempt.
RatioConfig makeConfig(char basis, std::int32_t freeAllowance, std::int16_t ratioFactor,
                       bool autoUpgrade, char exemptLevel = 'B', char offenderLevel = 'X') {
  RatioConfig config;
  config.ratioBasis = std::uint8_t(basis);
  config.freeAllowance = freeAllowance;
  config.ratioFactor = ratioFactor;
  config.autoUpgrade = autoUpgrade ? 1 : 0;
  config.exemptLevel = std::uint8_t(exemptLevel);
  config.offenderLevel = std::uint8_t(offenderLevel);
  config.reinstateLevel = 'M';
  config.downgradeLevel = 'Q';
  return config;
}

// 9 downloads are still free and 10 are not, whatever the number of uploads.
const RatioConfig kFiles = makeConfig('F', 10, 5, true);         // batch tables, first
const RatioConfig kKilobytes = makeConfig('b', 1000, 20, true);  // second
// With no allowance and no uploads the downloads themselves are compared with the factor: 5 is not
// above 5, 6 is.
const RatioConfig kNoAllowance = makeConfig('F', 0, 5, false);   // third

// What the decision leaves in ratioValue and ratioText when it computes nothing.
constexpr std::int32_t kUntouchedValue = -777;
// Neither marker is an expected result of any row, so finding it afterwards proves that the field
// was not written.
const std::string kUntouchedText = "left from the record before";

struct RuleCase {
  const char* what;
  // A reference member: the temporaries that makeConfig returns in the rows live as long as the
  // static array they initialise, and the copies made by ValuesIn refer to the same objects.
  const RatioConfig& config;
  char level;
  std::int32_t uploads;  // files or kilobytes, by the basis
  std::int32_t downloads;
  bool exempt, offender, reinstated;
  std::optional<std::int32_t> ratioValue;  // nullopt: not set by this decision
  std::optional<std::string> ratioText;
  char levelAfterwards;
  std::vector<std::string> reportCalls;
  bool quickMode = false;
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.what; }

UserRecord recordFor(const RuleCase& c) {
  UserRecord record;
  record.accessLevel = std::uint8_t(c.level);
  // The basis is folded first, so kKilobytes with its lower-case b takes this branch. An unknown
  // basis such as Q goes to the files branch.
  if (foldedBasis(c.config) == 'B') {
    record.kbUploaded = std::int16_t(c.uploads);
    // The downloads are stored without a narrowing cast, unlike the uploads, since rows go up to
    // 65535.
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

const std::vector<std::string> kNone;
// The entry is written while the record still holds X and the note after it was raised to M, so
// these texts also fix the order of the calls and the change.
const std::vector<std::string> kEntryAndNote = {"entry at X", "note at M"};
// Without automatic upgrade the caller is reported, but the level stays and no note follows.
const std::vector<std::string> kEntryOnly = {"entry at X"};

// The ratio is an integer division of downloads by uploads, and only a quotient above the factor
// offends: 11 / 2 = 5 passes at 1:5, 12 / 2 = 6 does not. Without uploads there is no quotient;
// for a caller below the offender level the value becomes 0 and the text is left alone. A caller
// at the offender level counts as exempt and is tested for reinstatement instead: 12 / 3 = 4
// succeeds, 14 / 2 = 7 does not. With a factor of -10, -7 / 2 = -3 is above it and offends.
const RuleCase kCases[] = {
    // Files basis, 10 free files, ratio 1:5, automatic upgrade.
    {"exempt level", kFiles, 'A', 0, 500, true, false, false, {}, {}, 'A', kNone},
    {"within the free allowance", kFiles, 'M', 0, 9, true, false, false, {}, {}, 'M', kNone},
    {"allowance reached, no uploads", kFiles, 'M', 0, 10, false, true, false, 0, {}, 'M', kNone},
    {"quotient 5 is within 1:5", kFiles, 'M', 2, 11, false, false, false, 5, "5", 'M', kNone},
    {"quotient 6 is above 1:5", kFiles, 'M', 2, 12, false, true, false, 6, "6", 'M', kNone},
    {"offender level, uploaded enough", kFiles, 'X', 3, 12, true, false, true, 4, "4", 'M',
     kEntryAndNote},
    {"offender level, still above", kFiles, 'X', 2, 14, true, false, false, 7, "7", 'X', kNone},
    {"offender level, no uploads", kFiles, 'X', 0, 0, true, false, false, {}, {}, 'X', kNone},
    {"offender level, fewer downloads than uploads", kFiles, 'X', 10, 3, true, false, true, 0, "0",
     'M', kEntryAndNote},
    {"lower case level is not exempt", kFiles, 'a', 0, 500, false, true, false, 0, {}, 'a', kNone},
    // Kilobytes basis (lower-case b), 1000 free kilobytes, ratio 1:20.
    {"kB within the free allowance",
     kKilobytes,
     'M',
     10,
     999,
     true,
     false,
     false,
     {},
     {},
     'M',
     kNone},
    {"kB allowance reached, no uploads",
     kKilobytes,
     'M',
     0,
     1000,
     false,
     true,
     false,
     0,
     {},
     'M',
     kNone},
    {"kB quotient 25", kKilobytes, 'M', 40, 1000, false, true, false, 25, "25", 'M', kNone},
    {"kB quotient 20", kKilobytes, 'M', 50, 1000, false, false, false, 20, "20", 'M', kNone},
    {"kB quotient 40000", kKilobytes, 'M', 1, 40000, false, true, false, 40000, "40000", 'M',
     kNone},
    {"kB offender level, quotient 20", kKilobytes, 'X', 3, 60, true, false, true, 20, "20", 'M',
     kEntryAndNote},
    // Files basis without free allowance, no automatic upgrade.
    {"downloads equal to the factor",
     kNoAllowance,
     'M',
     0,
     5,
     false,
     false,
     false,
     0,
     {},
     'M',
     kNone},
    {"downloads above the factor", kNoAllowance, 'M', 0, 6, false, true, false, 0, {}, 'M', kNone},
    {"reinstated without upgrade", kNoAllowance, 'X', 1, 5, true, false, true, 5, "5", 'X',
     kEntryOnly},
    // Further edges.
    {"other basis: no offender",
     makeConfig('Q', 0, 5, true),
     'M',
     0,
     500,
     false,
     false,
     false,
     {},
     {},
     'M',
     kNone},
    {"other basis: no reinstatement",
     makeConfig('Q', 0, 5, true),
     'X',
     10,
     1,
     true,
     false,
     false,
     {},
     {},
     'X',
     kNone},
    {"other basis: exempt level",
     makeConfig('Q', 0, 5, true),
     'A',
     0,
     500,
     true,
     false,
     false,
     {},
     {},
     'A',
     kNone},
    {"quick mode: reinstated, no line, level kept", kFiles, 'X', 3, 12, true, false, true, 4, "4",
     'X', kNone, true},
    {"quick mode: offender", kFiles, 'M', 2, 12, false, true, false, 6, "6", 'M', kNone, true},
    {"exempt and offender level: still tested", makeConfig('F', 10, 5, true, 'X', 'X'), 'X', 3, 12,
     true, false, true, 4, "4", 'M', kEntryAndNote},
    {"negative allowance exempts nobody",
     makeConfig('F', -5, 5, true),
     'M',
     0,
     0,
     false,
     false,
     false,
     0,
     {},
     'M',
     kNone},
    {"negative uploads count as none", kFiles, 'M', -1, 12, false, true, false, 0, {}, 'M', kNone},
    {"negative quotient truncates toward zero", makeConfig('F', -100, -10, true), 'M', 2, -7, false,
     true, false, -3, "-3", 'M', kNone},
    {"kB 65535 is not -1", kKilobytes, 'M', 1, 65535, false, true, false, 65535, "65535", 'M',
     kNone},
    {"kB factor widened, not the downloads cut",
     makeConfig('B', 0, 32767, true),
     'M',
     0,
     40000,
     false,
     true,
     false,
     0,
     {},
     'M',
     kNone},
    {"kB negative uploads are none",
     kKilobytes,
     'M',
     -3,
     5000,
     false,
     true,
     false,
     0,
     {},
     'M',
     kNone},
    {"kB offender level, no uploads",
     kKilobytes,
     'X',
     0,
     5,
     true,
     false,
     false,
     {},
     {},
     'X',
     kNone},
};

class RatioRulesTable : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RatioRulesTable, DecidesAsTheTableSays) {
  const RuleCase& c = GetParam();
  UserRecord record = recordFor(c);
  const UserRecord before = record;
  RatioResults results;
  results.ratioValue = kUntouchedValue;
  results.ratioText = kUntouchedText;
  // Built on the local record that is passed to the rules below, not on the saved copy, so it sees
  // the level change.
  RecordingReport report(record);

  applyRatioRules(c.config, record, results, c.quickMode, report);

  EXPECT_EQ(results.isExempt, c.exempt);
  EXPECT_EQ(results.isOffender, c.offender);
  EXPECT_EQ(results.isReinstated, c.reinstated);
  // Where the row gives no value, the marker itself is expected, so writing even a 0 fails the
  // test.
  EXPECT_EQ(results.ratioValue, c.ratioValue.value_or(kUntouchedValue));
  EXPECT_EQ(results.ratioText, c.ratioText.value_or(kUntouchedText));
  EXPECT_EQ(char(record.accessLevel), c.levelAfterwards);
  EXPECT_EQ(report.calls, c.reportCalls);
  // Carrying the new level into the old record leaves the counters and all other compared fields
  // as the only possible differences.
  UserRecord onlyLevelChanged = before;
  onlyLevelChanged.accessLevel = record.accessLevel;
  EXPECT_EQ(record, onlyLevelChanged) << "the rules change nothing but the level";
}

// Google Test names allow letters, digits and underscores, so each run of other characters becomes
// one underscore. The index makes the name unique: "quotient 5 is within 1:5", the row at index 3,
// gives quotient_5_is_within_1_5_3.
std::string caseName(const ::testing::TestParamInfo<RuleCase>& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p)))
      name += *p;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Cases, RatioRulesTable, ::testing::ValuesIn(kCases), caseName);

}  // namespace
}  // namespace talvo
