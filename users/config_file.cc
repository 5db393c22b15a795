/*
 * Turns one attempt to read the settings into either a configuration or the reason there is none.
 * The checks go from open error to read error to length, so config is set only when a full record
 * arrived.
 */
#include "users/config_file.h"

#include "common/config_file.h"
#include "users/messages.h"

namespace talvo {

ConfigFile loadConfigFile(DosFiles& files, const std::string& name) {
  ConfigFile result;
  const ConfigFileRead read = readConfigFile(files, name, OpenMode::kReadRegularFile);
  if (read.openError != 0) {
    result.openError = read.openError;
    result.problem = reasonOf(read.openError);
  } else if (read.readError != 0) {
    result.problem = "cannot be read: " + reasonOf(read.readError);
  } else if (read.bytesRead < kRatioConfigSize) {
    result.problem = "only " + std::to_string(read.bytesRead) +
                     " bytes, shorter than the 14 bytes of the settings";
  } else {
    result.config = read.config;
  }
  return result;
}

}  // namespace talvo
