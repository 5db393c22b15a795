/*
 * Opens the configuration file, reads one record's worth of bytes and unpacks them; a step that
 * fails leaves its reason in problem and config empty.
 */
#include "users/config_file.h"

#include "users/messages.h"

namespace talvo {

ConfigFile loadConfigFile(DosFiles& files, const std::string& name) {
  ConfigFile result;
  FileHandle handle = -1;
  if (int error = files.open(name, OpenMode::kReadRegularFile, handle); error != 0) {
    result.openError = error;
    result.problem = name + ": " + reasonOf(error);
    return result;
  }
  RatioConfigBytes bytes{};
  std::size_t got = 0;
  int error = files.read(handle, bytes, got);
  // Closed before the outcome is looked at, so that a failed or short read leaves no handle open.
  files.close(handle);
  if (error != 0) {
    result.problem = name + ": cannot be read: " + reasonOf(error);
  } else if (got < bytes.size()) {
    result.problem = name + ": only " + std::to_string(got) +
                     " bytes, shorter than the 14 bytes of the settings";
  } else {
    result.config = unpackRatioConfig(bytes);
  }
  return result;
}

}  // namespace talvo
