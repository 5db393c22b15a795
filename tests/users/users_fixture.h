#pragma once
// talvo-users run in-process on a scratch GT main directory behind the file layer's test
// double, its standard output and standard error caught in strings.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/posix_dos_files.h"
#include "tests/support/files/fault_injecting_files.h"
#include "tests/support/files/scratch_directory.h"
#include "tests/support/gt_files.h"
#include "users/users_program.h"

namespace talvo::testing {

class StringSink : public OutputSink {
 public:
  int write(std::string_view bytes) override {
    if (error != 0) return error;
    text.append(bytes);
    return 0;
  }
  std::string text;
  int error = 0;  // a write fails with it when set
};

// The sample's settings: files basis, 10 files free, ratio 1:5, automatic downgrade and
// upgrade, offenders to X, reinstated to M, levels B and above exempt.
inline RatioConfig sampleConfig() {
  RatioConfig config;
  config.ratioBasis = 'F';
  config.freeAllowance = 10;
  config.ratioFactor = 5;
  config.autoDowngrade = 1;
  config.autoUpgrade = 1;
  config.createBulletin = 1;
  config.offenderLevel = 'X';
  config.downgradeLevel = 'X';
  config.reinstateLevel = 'M';
  config.exemptLevel = 'B';
  return config;
}

// One caller of each verdict, in this order: exempt, offender, within, reinstated, held,
// not checked.
inline std::vector<Caller> callersOfEachVerdict() {
  return {
      {.name = "THE SYSOP", .level = 'A', .filesUp = 80, .filesDown = 200},
      {.name = "BOB BROWN", .level = 'M', .filesUp = 2, .filesDown = 14},
      {.name = "MARY JONES", .level = 'M', .filesUp = 2, .filesDown = 11},
      {.name = "ALICE WHITE", .level = 'X', .filesUp = 3, .filesDown = 12},
      {.name = "TOM GREEN", .level = 'X', .filesUp = 1, .filesDown = 14},
      {.name = "OLD CALLER", .level = 'X', .filesDown = 30, .status = 1},
  };
}

class UsersTest : public ::testing::Test {
 protected:
  int run(const std::vector<std::string>& args, UsersTerminal terminal = {}) {
    out.text.clear();
    err.text.clear();
    return runUsers(args, files, out, err, terminal);
  }

  void writeUserFile(const std::vector<Caller>& callers, const std::string& name = "USER.CTL") {
    directory.writeFile(name, userFileOf(callers));
  }
  void writeConfig(const RatioConfig& config = sampleConfig()) {
    directory.writeFile("TALVO.CFG", configFileOf(config));
  }

  // The lines of standard output, without their line ends.
  std::vector<std::string> outputLines() const {
    std::vector<std::string> lines;
    std::string_view rest = out.text;
    while (!rest.empty()) {
      auto end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.emplace_back(line);
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    return lines;
  }

  ScratchDirectory directory;
  PosixDosFiles disk{directory.path()};
  FaultInjectingFiles files{disk};
  StringSink out, err;
};

}  // namespace talvo::testing
