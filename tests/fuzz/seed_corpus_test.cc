// The fuzz targets' bodies over their committed seed corpus and the inputs that once showed a
// fault, in the ordinary suite: every build checks the invariants on them, fuzzer or not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_targets.h"

namespace talvo::fuzz {
namespace {

struct Target {
  const char* name;  // the corpus directory
  void (*body)(Input);
};

void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

class SeedCorpus : public ::testing::TestWithParam<Target> {};

TEST_P(SeedCorpus, HoldsEveryInvariant) {
  const std::filesystem::path directory = std::filesystem::path(FUZZ_CORPUS) / GetParam().name;
  std::vector<std::filesystem::path> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    seeds.push_back(entry.path());
  }
  ASSERT_FALSE(seeds.empty()) << directory;
  for (const auto& seed : seeds) {
    SCOPED_TRACE(seed.filename().string());
    std::ifstream in(seed, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    GetParam().body(bytes);  // an invariant that does not hold aborts with its name
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, SeedCorpus,
                         ::testing::Values(Target{"records_and_rules", fuzzRecordsAndRules},
                                           Target{"caller_line", fuzzCallerLine},
                                           Target{"setup_input", fuzzSetupInput},
                                           Target{"install_run", fuzzInstallRun},
                                           Target{"whole_run", fuzzWholeRun}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace talvo::fuzz
