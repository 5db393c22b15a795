/*
 * Reads the settings record in one open, read and close, keeping each step's error apart, and
 * turns the later errors into the program's end for callers that want that.
 */
#include "common/config_file.h"

#include "platform/process/program_end.h"

namespace talvo {

ConfigFileRead readConfigFile(DosFiles& files, const std::string& name, OpenMode mode) {
  ConfigFileRead result;
  FileHandle handle = -1;
  if (result.openError = files.open(name, mode, handle); result.openError != 0) return result;
  RatioConfigBytes bytes{};
  result.readError = files.read(handle, bytes, result.bytesRead);
  result.closeError = files.close(handle);
  if (result.readError == 0 && result.bytesRead == kRatioConfigSize)
    result.config = unpackRatioConfig(bytes);
  return result;
}

// The caller must deal with openError first: after a failed open bytesRead is still 0, which here
// would pass for a short read.
RatioConfig configOrIoError(const ConfigFileRead& read, const std::string& name) {
  if (read.readError != 0) failWithIoError(read.readError, "reading " + name);
  if (read.bytesRead < kRatioConfigSize) failWithIoError(kShortReadError, "reading " + name);
  if (read.closeError != 0) failWithIoError(read.closeError, "closing " + name);
  return read.config;
}

}  // namespace talvo
