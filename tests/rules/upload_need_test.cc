// What an offender needs to upload, proved by the rules themselves: with the figure added to
// his upload counter they find him within the ratio, with one fewer still an offender.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include "rules/ratio_rules.h"
#include "tests/support/case_names.h"

namespace talvo {
namespace {

using Kind = UploadNeed::Kind;

constexpr std::int32_t kMostUploads = 32767;  // the signed 16-bit counter's largest value

// Offenders go to X, reinstated callers back to M, levels B and above are exempt.
constexpr RatioConfig configOf(char basis, std::int32_t allowance, std::int16_t factor) {
  return {.ratioBasis = std::uint8_t(basis),
          .freeAllowance = allowance,
          .ratioFactor = factor,
          .offenderLevel = 'X',
          .autoUpgrade = 1,
          .downgradeLevel = 'Q',
          .reinstateLevel = 'M',
          .exemptLevel = 'B'};
}

bool onFiles(const RatioConfig& config) { return foldedBasis(config) == 'F'; }

std::int32_t uploadsOf(const RatioConfig& config, const UserRecord& record) {
  return onFiles(config) ? record.filesUploaded : record.kbUploaded;
}

UserRecord withUploads(const RatioConfig& config, UserRecord record, std::int32_t uploads) {
  (onFiles(config) ? record.filesUploaded : record.kbUploaded) = std::int16_t(uploads);
  return record;
}

// A caller with these counters on the basis; the other basis' counters would make him an
// offender or not, so that a figure worked out on them shows.
UserRecord callerWith(const RatioConfig& config, char level, std::int32_t uploads,
                      std::int32_t downloads) {
  UserRecord record;
  record.accessLevel = std::uint8_t(level);
  if (onFiles(config)) {
    record.filesDownloaded = std::int16_t(downloads);
    record.kbUploaded = 1;
    record.kbDownloaded = 65535;
  } else {
    record.kbDownloaded = downloads;
    record.filesUploaded = 1;
    record.filesDownloaded = 999;
  }
  return withUploads(config, record, uploads);
}

bool isOffender(const RatioConfig& config, const UserRecord& record) {
  RatioResults results;
  applyRatioRules(config, record, results);
  return results.isOffender;
}

// The figure against the rules: none for a caller they do not find an offender; for one
// they do, within the ratio with the figure uploaded and an offender with one fewer (the
// quotient only falls as uploads grow, so with fewer still); none possible only where even
// the counter at its most leaves him an offender. everyCount also tries every count below
// the figure, or every count up to the most.
void expectTheFewestUploads(const RatioConfig& config, const UserRecord& record,
                            bool everyCount = false) {
  const UploadNeed need = uploadsToMeetRatio(config, record);
  const std::int32_t uploads = uploadsOf(config, record);
  switch (need.kind) {
    case Kind::kNothing:
      EXPECT_FALSE(isOffender(config, record));
      return;
    case Kind::kUploads:
      ASSERT_TRUE(isOffender(config, record));
      ASSERT_GE(need.uploads, 1);
      ASSERT_LE(uploads + need.uploads, kMostUploads) << "more than the counter holds";
      EXPECT_FALSE(isOffender(config, withUploads(config, record, uploads + need.uploads)));
      EXPECT_TRUE(isOffender(config, withUploads(config, record, uploads + need.uploads - 1)));
      if (everyCount) {
        for (std::int32_t more = 0; more < need.uploads; ++more)
          ASSERT_TRUE(isOffender(config, withUploads(config, record, uploads + more))) << more;
      }
      return;
    case Kind::kNonePossible:
      ASSERT_TRUE(isOffender(config, record));
      EXPECT_TRUE(isOffender(config, withUploads(config, record, kMostUploads)));
      EXPECT_TRUE(isOffender(config, withUploads(config, record, 1)));
      if (everyCount) {
        for (std::int32_t count = uploads; count <= kMostUploads; ++count)
          ASSERT_TRUE(isOffender(config, withUploads(config, record, count))) << count;
      }
      return;
  }
}

constexpr RatioConfig kFiles = configOf('F', 10, 5);
constexpr RatioConfig kKilobytes = configOf('b', 1000, 20);

struct NeedCase {
  const char* what;
  RatioConfig config;
  char level;
  std::int32_t uploads;  // files or kilobytes, by the basis
  std::int32_t downloads;
  UploadNeed need;
};

void PrintTo(const NeedCase& c, std::ostream* out) { *out << c.what; }

constexpr UploadNeed uploads(std::int32_t count) {
  return {.kind = Kind::kUploads, .uploads = count};
}
constexpr UploadNeed kNonePossible{.kind = Kind::kNonePossible};
constexpr UploadNeed kNothing{};

const NeedCase kCases[] = {
    // Files, 10 free, ratio 1:5.
    {"allowance exactly used, no uploads: 10/2 is the factor", kFiles, 'M', 0, 10, uploads(2)},
    {"one over the factor", kFiles, 'M', 2, 12, uploads(1)},
    {"brought to the factor exactly", kFiles, 'M', 1, 30, uploads(5)},
    {"truncation: 35/6 is 5", kFiles, 'M', 1, 35, uploads(5)},
    {"a lower-case basis letter", configOf('f', 10, 5), 'M', 0, 12, uploads(3)},
    {"lower-case level is not exempt", kFiles, 'a', 0, 500, uploads(84)},
    {"negative uploads count up from below zero", kFiles, 'M', -1, 12, uploads(4)},
    {"the lowest counter", kFiles, 'M', -32768, 12, uploads(32771)},
    {"downloads one over the factor, nothing free", configOf('F', 0, 5), 'M', 0, 6, uploads(2)},
    // The signed 16-bit counter: with the ratio 1:0 every download needs one upload more.
    {"factor 0: the counter at its most", configOf('F', 0, 0), 'M', 0, 32766, uploads(32767)},
    {"factor 0: one more than the counter holds", configOf('F', 0, 0), 'M', 0, 32767,
     kNonePossible},
    {"factor 0: from the lowest counter", configOf('F', 0, 0), 'M', -32768, 1, uploads(32770)},
    // Kilobytes, 1000 free, ratio 1:20.
    {"kB allowance exactly used, no uploads", kKilobytes, 'M', 0, 1000, uploads(48)},
    {"kB quotient 25: 1000/48 is the factor", kKilobytes, 'M', 40, 1000, uploads(8)},
    {"kB the most downloads", kKilobytes, 'M', 1, 65535, uploads(3120)},
    {"kB negative uploads", kKilobytes, 'M', -3, 5000, uploads(242)},
    {"kB factor 1: the counter at its most", configOf('B', 0, 1), 'M', 0, 65533, uploads(32767)},
    {"kB factor 1: one more than the counter holds", configOf('B', 0, 1), 'M', 0, 65534,
     kNonePossible},
    {"kB factor 2: the most downloads", configOf('B', 0, 2), 'M', 100, 65535, uploads(21746)},
    {"kB factor 0: 1 kB down", configOf('B', 0, 0), 'M', 0, 1, uploads(2)},
    {"kB factor 0: the most downloads", configOf('B', 0, 0), 'M', 32767, 65535, kNonePossible},
    {"kB the largest factor, widened", configOf('B', 0, 32767), 'M', 0, 40000, uploads(2)},
    // A negative factor: no quotient of a positive count of uploads is at most it.
    {"negative factor, negative downloads", configOf('F', -100, -10), 'M', 2, -7, kNonePossible},
    {"negative factor, no uploads", configOf('F', -100, -10), 'M', 0, 500, kNonePossible},
    // Callers the rules find no offender need nothing.
    {"exempt level", kFiles, 'A', 0, 500, kNothing},
    {"within the free allowance", kFiles, 'M', 0, 9, kNothing},
    {"within the ratio", kFiles, 'M', 2, 11, kNothing},
    {"downloads equal to the factor, no uploads", configOf('F', 0, 5), 'M', 0, 5, kNothing},
    {"held at the offender level", kFiles, 'X', 2, 14, kNothing},
    {"reinstated", kFiles, 'X', 3, 12, kNothing},
    {"kB within the free allowance", kKilobytes, 'M', 0, 999, kNothing},
    {"another basis letter", configOf('Q', 0, 5), 'M', 0, 500, kNothing},
};

class UploadNeedTable : public ::testing::TestWithParam<NeedCase> {};

TEST_P(UploadNeedTable, TheFewestUploadsThatBringTheCallerWithin) {
  const NeedCase& c = GetParam();
  const UserRecord record = callerWith(c.config, c.level, c.uploads, c.downloads);
  const UploadNeed need = uploadsToMeetRatio(c.config, record);
  EXPECT_EQ(need.kind, c.need.kind);
  EXPECT_EQ(need.uploads, c.need.uploads);
  expectTheFewestUploads(c.config, record, /*everyCount=*/true);
}

INSTANTIATE_TEST_SUITE_P(Edges, UploadNeedTable, ::testing::ValuesIn(kCases),
                         testing::caseNameOf<NeedCase>);

// Generated settings and callers, the edges of every counter among them.
class Generator {
 public:
  RatioConfig config() {
    constexpr std::array<char, 5> kBases = {'F', 'f', 'B', 'b', 'Q'};
    constexpr std::array<std::int32_t, 6> kAllowances = {-5, 0, 1, 10, 1000, 65535};
    constexpr std::array<std::int16_t, 8> kFactors = {-1, 0, 1, 2, 5, 20, 32766, 32767};
    const char basis = kBases[pick(kBases.size())];
    const std::int32_t allowance =
        coin() ? kAllowances[pick(kAllowances.size())] : between(-10, 70000);
    const std::int16_t factor =
        coin() ? kFactors[pick(kFactors.size())] : std::int16_t(between(-3, 100));
    return configOf(basis, allowance, factor);
  }

  UserRecord caller(const RatioConfig& config) {
    constexpr std::array<char, 6> kLevels = {'A', 'B', 'M', 'N', 'X', 'a'};
    constexpr std::array<std::int32_t, 7> kUploads = {-32768, -1, 0, 1, 2, 32766, 32767};
    const std::int32_t uploads =
        coin() ? kUploads[pick(kUploads.size())] : between(-5, coin() ? 50 : 32767);
    const std::int32_t downloads =
        onFiles(config) ? between(coin() ? -32768 : 0, 32767) : between(0, 65535);
    return callerWith(config, kLevels[pick(kLevels.size())], uploads, downloads);
  }

 private:
  bool coin() { return between(0, 1) == 1; }
  std::size_t pick(std::size_t size) { return std::size_t(between(0, std::int32_t(size) - 1)); }
  std::int32_t between(std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(random_);
  }

  std::mt19937 random_{20270104};
};

TEST(UploadNeed, GeneratedCallersGetTheFewestUploadsOrNoneAsTheRulesSay) {
  Generator generate;
  std::array<int, 3> perKind{};
  for (int settings = 0; settings < 2000; ++settings) {
    const RatioConfig config = generate.config();
    for (int caller = 0; caller < 100; ++caller) {
      const UserRecord record = generate.caller(config);
      ++perKind[std::size_t(uploadsToMeetRatio(config, record).kind)];
      expectTheFewestUploads(config, record);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  // The generator reaches every kind of figure, so that each was proved.
  for (int seen : perKind) EXPECT_GT(seen, 1000);
}

}  // namespace
}  // namespace talvo
