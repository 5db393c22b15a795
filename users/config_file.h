#pragma once
// TALVO.CFG as talvo-users reads it: opened for reading only, the one 14-byte record
// unpacked by the configuration record's own reader.

#include <optional>
#include <string>

#include "platform/files/dos_files.h"
#include "rules/ratio_config.h"

namespace talvo {

struct ConfigFile {
  std::optional<RatioConfig> config;
  int openError = 0;    // the errno when the file could not be opened
  std::string problem;  // why there is no configuration, in a sysop's words (after the
                        // file's name); empty with one
};

ConfigFile loadConfigFile(DosFiles& files, const std::string& name);

}  // namespace talvo
