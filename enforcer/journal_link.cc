#include "enforcer/journal_link.h"

#include <cerrno>
#include <string>

#include "common/journal.h"
#include "platform/process/program_end.h"

namespace talvo {

void refuseLinkedJournal() {
  throw ProgramEnd(1, "TALVO.JNL IS A SYMBOLIC LINK - THE JOURNAL MUST BE THE FILE ITSELF",
                   "TALVO.JNL in {dir} is a symbolic link: talvo appends its journal only to the "
                   "file itself; put the file there in place of the link");
}

void refuseLinkedJournalBeforeAnyWrite(DosFiles& files) {
  FileStatus status;
  const int error = files.status(kJournalName, status);
  if (error == ENOENT) return;  // made anew at the first line
  if (error != 0) failWithIoError(error, std::string("examining ") + kJournalName);
  if (status.symbolicLink) refuseLinkedJournal();
}

}  // namespace talvo
