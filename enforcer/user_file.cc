#include "enforcer/user_file.h"

#include <cstring>
#include <span>

#include "common/console_layout.h"
#include "platform/program_end.h"

namespace talvo {

void openUserFile(TalvoRun& run) {
  if (run.userFile.openExisting() == 0) return;
  run.console.textColor(kAlertColour);
  run.console.writeLine("      Unable to locate USER.CTL file ");
  run.console.textColor(kAfterAlertColour);
  run.console.writeLine(" please make sure that you are in the GT main directory");
  throw ProgramEnd(1);
}

void readUserRecord(TalvoRun& run) {
  std::span<const std::uint8_t> bytes = run.userFile.readRecordInPlace();
  std::memcpy(run.recordRead.data(), bytes.data(), kUserRecordSize);  // a size known here
  run.workingCopy = decodeUserRecord(run.recordRead);
}

bool userFileAtEnd(TalvoRun& run) { return run.userFile.atEnd(); }

}  // namespace talvo
