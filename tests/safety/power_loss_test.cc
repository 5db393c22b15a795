// A power loss at every step of a batch run, a quick run and a save: the program stops at
// that call (every call from there on fails), then everything not yet flushed to the disk
// is thrown away - bytes written since a file's last flush, names made, renamed, linked or
// erased since the directory's last flush - and the machine "reboots" into what is left.
// The guarded file is there and is the old or the new one, as is every other file the work
// replaces; and the work, done again on the rebooted directory, completes and leaves no
// temporary file behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "tests/safety/safety_scenarios.h"
#include "tests/support/files/durability_tracking_files.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

struct Crash {
  std::size_t calls = 0;                    // calls made in all
  std::map<std::string, std::string> disk;  // what the reboot finds
};

Crash runUntilPowerLoss(const Scenario& scenario, std::optional<std::size_t> at) {
  TestPlatform test;
  scenario.prepare(test.directory);
  DurabilityTrackingFiles disk(test.files, test.directory.path());
  Platform platform{disk, test.console, &test.graphics, scenario.parameters,
                    scenario.environment(test.directory)};
  if (at) test.files.failAtIndex(*at, EIO, true);
  scenario.run(platform, test.device);
  return {test.files.callCount(), disk.afterPowerLoss()};
}

// The rebooted directory, holding what the crash left, and the work done on it again.
int runAfterReboot(const Scenario& scenario, const std::map<std::string, std::string>& files,
                   std::string& guarded, std::vector<std::string>& temporaries) {
  TestPlatform test(scenario.parameters);
  for (const auto& [name, bytes] : files) test.directory.writeFile(name, bytes);
  test.platform.environment = scenario.environment(test.directory);
  int exitCode = scenario.run(test.platform, test.device);
  guarded = test.directory.readFile(scenario.guardedFile);
  temporaries = temporaryNames(test.directory);
  return exitCode;
}

std::string fileIn(const std::map<std::string, std::string>& disk, const std::string& name) {
  auto found = disk.find(name);
  return found == disk.end() ? std::string(kAbsent) : found->second;
}

class PowerLoss : public ::testing::TestWithParam<Scenario> {};

TEST_P(PowerLoss, AtEveryStepLeavesTheFileOldOrNewAndTheWorkCanBeDoneAgain) {
  const Scenario& scenario = GetParam();
  const Crash complete = runUntilPowerLoss(scenario, std::nullopt);
  ASSERT_EQ(complete.disk.at(scenario.guardedFile), scenario.after)
      << "a completed run is on the disk";
  TestPlatform untouched(scenario.parameters);
  scenario.prepare(untouched.directory);
  const auto before = contentsOf(untouched.directory, scenario.alsoWhole);
  for (std::size_t at = 0; at < complete.calls; ++at) {
    const Crash crash = runUntilPowerLoss(scenario, at);
    const std::string where = "a power loss at call " + std::to_string(at);
    auto found = crash.disk.find(scenario.guardedFile);
    ASSERT_NE(found, crash.disk.end()) << where << ": no " << scenario.guardedFile;
    const std::string& guarded = found->second;
    EXPECT_TRUE(guarded == scenario.before || guarded == scenario.after)
        << where << ": " << scenario.guardedFile << " is torn (" << guarded.size() << " bytes)";
    for (const std::string& name : scenario.alsoWhole) {
      const std::string left = fileIn(crash.disk, name);
      EXPECT_TRUE(left == before.at(name) || left == fileIn(complete.disk, name))
          << where << ": " << name << " is neither the old nor the new file";
    }
    std::string again;
    std::vector<std::string> temporaries;
    EXPECT_EQ(runAfterReboot(scenario, crash.disk, again, temporaries), 0) << where;
    EXPECT_EQ(temporaries, std::vector<std::string>{}) << where << ", then the work again";
    if (guarded == scenario.before) {
      EXPECT_EQ(again, scenario.after) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachKindOfWork, PowerLoss, ::testing::ValuesIn(safetyScenarios()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace talvo::testing
