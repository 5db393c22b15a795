#pragma once
// The state of one run of talvo-install: the ten settings being edited and the machine it
// runs on. The settings start at their defaults (those of RatioConfig) and are written to
// the configuration file only by saveSettings.

#include "platform/platform.h"
#include "rules/ratio_config.h"

namespace talvo {

// The set-up program's spelling; the file layer resolves names case-insensitively, so this
// is the same file that talvo opens as "TALVO.CFG".
inline constexpr const char* kSetupConfigFileName = "TALVO.cfg";
// Where a save writes the new record before it takes the configuration file's name.
inline constexpr const char* kNewSetupConfigFileName = "$$TALVO!.CFG";

struct InstallRun {
  explicit InstallRun(Platform& runPlatform)
      : platform(runPlatform), files(runPlatform.files), console(runPlatform.console) {}

  Platform& platform;
  DosFiles& files;
  Console& console;
  RatioConfig settings;  // the defaults until loadSettings reads the file over them
};

}  // namespace talvo
