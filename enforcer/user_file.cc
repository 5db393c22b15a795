#include "enforcer/user_file.h"

#include <cstring>
#include <span>
#include <string>

#include "common/console_layout.h"
#include "platform/program_end.h"

namespace talvo {

void openUserFile(TalvoRun& run) {
  int error = run.userFile.openExisting();
  if (error == 0) return;
  if (!isNotFoundOrNotOpenable(error))
    failWithIoError(error, std::string("opening ") + kUserFileName);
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
