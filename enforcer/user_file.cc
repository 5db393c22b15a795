#include "enforcer/user_file.h"

#include <string>

#include "platform/program_end.h"

namespace talvo {

void openUserFile(TalvoRun& run) {
  int error = run.userFile.openExisting();
  if (error == 0) return;
  if (!isNotFoundOrNotOpenable(error))
    failWithIoError(error, std::string("opening ") + kUserFileName);
  run.console.textColor(140);
  run.console.writeLine("      Unable to locate USER.CTL file ");
  run.console.textColor(7);
  run.console.writeLine(" please make sure that you are in the GT main directory");
  throw ProgramEnd(1);
}

void readUserRecord(TalvoRun& run) {
  UserRecordBytes bytes;
  run.userFile.readRecord(bytes);
  run.workingCopy = decodeUserRecord(bytes);
}

bool userFileAtEnd(TalvoRun& run) { return run.userFile.atEnd(); }

}  // namespace talvo
