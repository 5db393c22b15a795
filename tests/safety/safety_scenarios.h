#pragma once
// The three kinds of work that change a GT directory's files, each on a small directory:
// an automatic batch run (bulletin on, an earlier backup and reports present), a quick run
// that lowers the caller on line, and a save of talvo-install over an existing TALVO.CFG.
// Each names the file that must always be whole: the old one or the new one, nothing else.

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "rules/ratio_config.h"
#include "tests/enforcer/automatic_mode_fixture.h"
#include "tests/support/console/recording_console_device.h"
#include "tests/support/files/scratch_directory.h"

namespace talvo::testing {

// The automatic-mode settings of the enforcer's tests, automatic mode switched as asked.
inline RatioConfig automaticConfig(bool autoDowngrade = true, bool autoUpgrade = false) {
  RatioConfig config = kAutomaticConfig;
  config.autoDowngrade = autoDowngrade ? 1 : 0;
  config.autoUpgrade = autoUpgrade ? 1 : 0;
  return config;
}

struct Scenario {
  const char* name;
  const char* guardedFile;  // USER.CTL or TALVO.CFG
  std::string before;       // its bytes before the work
  std::string after;        // its bytes after the work completed
  std::function<void(const ScratchDirectory&)> prepare;
  std::vector<std::string> parameters;
  std::function<std::map<std::string, std::string>(const ScratchDirectory&)> environment;
  std::function<int(Platform&, RecordingConsoleDevice&)> run;
  // Other files the work replaces, each of which must also be whole, old or new (absent
  // before the work, absent or new).
  std::vector<std::string> alsoWhole = {};
  friend void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }
};

const std::vector<Scenario>& safetyScenarios();

inline constexpr const char* kAbsent = "(absent)";

// The bytes of a file, kAbsent when there is none.
std::string contentOrAbsent(const ScratchDirectory& disk, const std::string& name);
// The bytes of each of names in a directory.
std::map<std::string, std::string> contentsOf(const ScratchDirectory& disk,
                                              const std::vector<std::string>& names);
// The names left under the temporary names the programs write through ("$$..."), which
// none of them may leave behind once a run has completed.
std::vector<std::string> temporaryNames(const ScratchDirectory& disk);

// The file's times an hour back, as a user file that the board last wrote a while ago: a
// run need not wait for a change that just happened to settle, and a change now shows in
// its times whatever their granularity.
void ageFile(const ScratchDirectory& disk, const std::string& name);

}  // namespace talvo::testing
