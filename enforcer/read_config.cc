#include "enforcer/read_config.h"

#include "platform/program_end.h"

namespace talvo {

void readConfig(TalvoRun& run) {
  RecordFile file(run.files, kConfigFileName, kRatioConfigSize);
  if (file.openExisting() != 0) throw ProgramEnd(1, "Please run INSTALL first");
  RatioConfigBytes bytes;
  file.readRecord(bytes);
  run.config = unpackRatioConfig(bytes);
  file.close();
}

}  // namespace talvo
