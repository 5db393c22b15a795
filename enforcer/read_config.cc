/*
 * Loads the one fixed-size configuration record that the rest of the run works from.
 */
#include "enforcer/read_config.h"

#include <string>

#include "platform/program_end.h"

namespace talvo {

void readConfig(TalvoRun& run) {
  RecordFile file(run.files, kConfigFileName, kRatioConfigSize);
  if (int error = file.openExisting(); error != 0) {
    if (isNotFoundOrNotOpenable(error)) throw ProgramEnd(1, "Please run INSTALL first");
    failWithIoError(error, std::string("opening ") + kConfigFileName);
  }
  RatioConfigBytes bytes;
  file.readRecord(bytes);
  // Assigned only once the whole record is read, so run.config never holds half a configuration.
  run.config = unpackRatioConfig(bytes);
  file.close();
}

}  // namespace talvo
