/*
 * Ends a run, by throwing ProgramEnd, when its journal is a link or cannot be written. The checks
 * made before any write examine the name, and the stricter one also tries an open; what they find
 * goes to the refusing functions, which word the console line and the notice. A missing journal
 * passes both checks.
 */
#include "enforcer/journal_link.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "common/journal.h"
#include "platform/process/program_end.h"

namespace talvo {

void refuseLinkedJournal() {
  throw ProgramEnd(1, "TALVO.JNL IS A SYMBOLIC LINK - THE JOURNAL MUST BE THE FILE ITSELF",
                   "TALVO.JNL in {dir} is a symbolic link: talvo appends its journal only to the "
                   "file itself; put the file there in place of the link");
}

namespace {

// False also when the look fails or the name is no regular file; the refusal then gives the
// errno's text instead of advising chmod.
bool readOnlyJournal(DosFiles& files) {
  FileStatus status;
  return files.status(kJournalName, status) == 0 && status.regularFile &&
         (status.ownership.permissions & 0200) == 0;
}

}  // namespace

void refuseUnwritableJournal(DosFiles& files, int error) {
  if (!isNotCreatable(error)) failWithIoError(error, std::string("opening ") + kJournalName);
  const bool readOnly = readOnlyJournal(files);
  const std::string why = readOnly
                              ? std::string("is read-only")
                              : std::string("cannot be written (") + std::strerror(error) + ")";
  const std::string remedy = readOnly ? "make it writable (chmod u+w TALVO.JNL) and run again"
                                      : "let the board's account write it and run again";
  // The exit code is the errno itself, unlike the 1 of a linked journal.
  throw ProgramEnd(error,
                   readOnly ? "TALVO.JNL IS READ-ONLY - THE JOURNAL MUST BE WRITABLE"
                            : "CANNOT WRITE TALVO.JNL - THE JOURNAL MUST BE WRITABLE",
                   "TALVO.JNL in {dir} " + why +
                       ": talvo writes every level it changes to its journal first, so it "
                       "changed none; " +
                       remedy);
}

namespace {

// The journal as it stands now: 0 when missing; its status otherwise.
int journalStatus(DosFiles& files, FileStatus& status) {
  // A missing journal comes back as ENOENT, and 0 means status is filled. Other errors end here,
  // so callers test for ENOENT alone.
  const int error = files.status(kJournalName, status);
  if (error != 0 && error != ENOENT)
    failWithIoError(error, std::string("examining ") + kJournalName);
  return error;
}

}  // namespace

void refuseLinkedJournalBeforeAnyWrite(DosFiles& files) {
  FileStatus status;
  if (journalStatus(files, status) == ENOENT) return;  // made anew at the first line
  if (status.symbolicLink) refuseLinkedJournal();
}

void refuseUnwritableJournalBeforeAnyWrite(DosFiles& files) {
  refuseLinkedJournalBeforeAnyWrite(files);
  FileHandle handle = -1;
  const int error = files.open(kJournalName, OpenMode::kReadWriteFileItself, handle);
  // A link may appear after the look above; the open refuses it itself, and this test comes before
  // the general one so that the end names the link.
  if (error == kSymbolicLinkRefused) refuseLinkedJournal();
  if (error == ENOENT) return;  // gone since the look: made anew at the first line
  if (error != 0) refuseUnwritableJournal(files, error);
  files.close(handle);
}

}  // namespace talvo
