// Every file operation of a batch run, a quick run and a save, made to fail in turn: once
// (a passing fault) and from there on (a disk that has gone away). Each time the work ends
// non-zero with its line; the guarded file, and every other file the work replaces, is the
// old one or the new one, never torn or missing; and the work done again leaves no
// temporary file behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/safety/safety_scenarios.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

struct Outcome {
  int exitCode = 0;
  std::string transcript;
  std::string guarded;                        // the guarded file's bytes, "(absent)" when missing
  std::map<std::string, std::string> others;  // the other files that must be whole
  std::size_t calls = 0;
  std::vector<std::string> log;
  std::vector<std::string> temporariesAfterTheNextRun;
};

// The work done again, without a fault, on what the failed work left.
std::vector<std::string> temporariesAfterTheNextRun(const Scenario& scenario,
                                                    const ScratchDirectory& left) {
  TestPlatform next(scenario.parameters);
  for (const std::string& name : left.names()) next.directory.writeFile(name, left.readFile(name));
  next.platform.environment = scenario.environment(next.directory);
  scenario.run(next.platform, next.device);
  return temporaryNames(next.directory);
}

Outcome runWithFault(const Scenario& scenario, std::optional<std::size_t> index, bool fromThereOn) {
  TestPlatform test(scenario.parameters);
  scenario.prepare(test.directory);
  test.platform.environment = scenario.environment(test.directory);
  if (index) test.files.failAtIndex(*index, EIO, fromThereOn);
  Outcome outcome;
  outcome.exitCode = scenario.run(test.platform, test.device);
  outcome.transcript = test.device.transcript();
  outcome.guarded = test.directory.exists(scenario.guardedFile)
                        ? test.directory.readFile(scenario.guardedFile)
                        : std::string("(absent)");
  outcome.others = contentsOf(test.directory, scenario.alsoWhole);
  outcome.calls = test.files.callCount();
  outcome.log = test.files.logLines();
  if (index)
    outcome.temporariesAfterTheNextRun = temporariesAfterTheNextRun(scenario, test.directory);
  return outcome;
}

// The line that ends the work: the standard I/O error with the exit code as its number, or,
// with exit code 1, one of the lines of a file that cannot be opened or created.
bool endsWithItsLine(const Outcome& outcome) {
  const std::string ioError = "Runtime error " + std::to_string(outcome.exitCode) + " at ";
  if (outcome.transcript.find(ioError) != std::string::npos) return true;
  if (outcome.exitCode != 1) return false;
  for (const char* line :
       {"Please run INSTALL first", "Unable to locate USER.CTL file",
        "Unable to OPEN USER.CTL file", "ERROR OPEN REPORT FILE", "CANNOT LOCATE    GTUSER.BBS"})
    if (outcome.transcript.find(line) != std::string::npos) return true;
  return false;
}

class FaultSweep : public ::testing::TestWithParam<Scenario> {};

TEST_P(FaultSweep, EveryFailingOperationEndsNonZeroAndLeavesTheFileOldOrNew) {
  const Scenario& scenario = GetParam();
  const Outcome clean = runWithFault(scenario, std::nullopt, false);
  Outcome before;
  {
    TestPlatform untouched(scenario.parameters);
    scenario.prepare(untouched.directory);
    before.others = contentsOf(untouched.directory, scenario.alsoWhole);
  }
  ASSERT_EQ(clean.exitCode, 0) << clean.transcript;
  ASSERT_EQ(clean.guarded, scenario.after);
  // The last call releases the directory's lock as the program ends; nothing depends on it.
  ASSERT_EQ(clean.log.back(), "close");
  for (std::size_t index = 0; index + 1 < clean.calls; ++index) {
    for (bool fromThereOn : {false, true}) {
      const Outcome faulty = runWithFault(scenario, index, fromThereOn);
      const std::string where = "call " + std::to_string(index) + " (" + clean.log[index] + ")" +
                                (fromThereOn ? " and every later one" : "") + " failing";
      EXPECT_NE(faulty.exitCode, 0) << where << "\n" << faulty.transcript;
      EXPECT_TRUE(endsWithItsLine(faulty)) << where << "\n" << faulty.transcript;
      EXPECT_TRUE(faulty.guarded == scenario.before || faulty.guarded == scenario.after)
          << where << ": " << scenario.guardedFile << " is neither the old nor the new file ("
          << faulty.guarded.size() << " bytes)";
      for (const auto& [name, bytes] : faulty.others)
        EXPECT_TRUE(bytes == before.others.at(name) || bytes == clean.others.at(name))
            << where << ": " << name << " is neither the old nor the new file";
      EXPECT_EQ(faulty.temporariesAfterTheNextRun, std::vector<std::string>{}) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachKindOfWork, FaultSweep, ::testing::ValuesIn(safetyScenarios()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace talvo::testing
