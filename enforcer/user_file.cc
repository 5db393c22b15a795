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

// Decoded from the read buffer, not from the copy just made: loads from bytes still being
// stored would wait for the stores.
void readUserRecord(TalvoRun& run) {
  const std::span<const std::uint8_t, kUserRecordSize> bytes(
      run.userFile.readRecordInPlace().data(), kUserRecordSize);
  decodeUserRecordInto(bytes, run.workingCopy);
  std::memcpy(run.recordRead.data(), bytes.data(), kUserRecordSize);  // a size known here
}

bool userFileAtEnd(TalvoRun& run) { return run.userFile.atEnd(); }

}  // namespace talvo
