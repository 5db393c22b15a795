#include "setup/settings_file.h"

#include <string>

#include "common/console_layout.h"
#include "platform/files/record_file.h"
#include "platform/program_end.h"

namespace talvo {

void loadSettings(InstallRun& run) {
  RecordFile file(run.files, kSetupConfigFileName, kRatioConfigSize);
  if (file.openExisting() != 0) return;
  RatioConfigBytes bytes;
  file.readRecord(bytes);
  run.settings = unpackRatioConfig(bytes);
  file.close();
}

void saveSettings(InstallRun& run) {
  RecordFile file(run.files, kSetupConfigFileName, kRatioConfigSize);
  if (int error = file.createAnew(); error != 0) {
    failWithIoError(error, std::string("creating ") + kSetupConfigFileName);
  }
  file.writeRecord(packRatioConfig(run.settings));
  file.close();
  run.console.window(kWholeScreen.left, kWholeScreen.top, kWholeScreen.right, kWholeScreen.bottom);
  run.console.gotoXY(1, kSavedCursorRow);
  throw ProgramEnd(0);
}

}  // namespace talvo
