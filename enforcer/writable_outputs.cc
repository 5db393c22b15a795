#include "enforcer/writable_outputs.h"

#include <cerrno>
#include <cstring>

#include "enforcer/journal_link.h"
#include "enforcer/talvo_run.h"
#include "platform/process/program_end.h"

namespace talvo {

namespace {

// The status of what stands at name; false when nothing does.
bool standsThere(DosFiles& files, const std::string& name, FileStatus& status) {
  const int error = files.status(name, status);
  if (error == ENOENT) return false;
  if (error != 0) failWithIoError(error, "examining " + name);
  return true;
}

bool readOnly(const FileStatus& status) { return (status.ownership.permissions & 0200) == 0; }

// The error a file written under temporaryName and renamed over name would meet at its
// create: a read-only file at either name (kept, as DOS keeps it), or something that is no
// file at name; 0 when it can be made. A symbolic link is replaced itself.
int createRefusal(DosFiles& files, const std::string& name, const std::string& temporaryName) {
  FileStatus status;
  if (standsThere(files, name, status) && !status.symbolicLink) {
    if (!status.regularFile) return kNotRegularFile;
    if (readOnly(status)) return EACCES;
  }
  if (standsThere(files, temporaryName, status) && !status.symbolicLink && status.regularFile &&
      readOnly(status))
    return EACCES;
  return 0;
}

void checkBulletin(DosFiles& files, const char* name, const char* temporaryName) {
  if (int error = createRefusal(files, name, temporaryName); error != 0)
    failWithIoError(error, std::string("creating ") + name);
}

void checkNewUserFile(DosFiles& files) {
  FileStatus status;
  if (!standsThere(files, kNewUserFileName, status) || status.symbolicLink) return;
  if (status.regularFile && !readOnly(status)) return;
  // The same line the run's create ends with.
  throw ProgramEnd(1, "      Unable to OPEN USER.CTL file ",
                   std::string("cannot create ") + kNewUserFileName + " in {dir}: " +
                       (status.regularFile ? std::strerror(EACCES) : "it is no regular file") +
                       "; no level was changed");
}

void checkReport(DosFiles& files, const char* name, const char* temporaryName, const char* line) {
  if (int error = createRefusal(files, name, temporaryName); error != 0)
    refuseReport(name, line, error);
}

}  // namespace

void refuseReport(const std::string& name, const char* line, int error) {
  throw ProgramEnd(
      1, line,
      "cannot create " + name + " in {dir}: " + std::strerror(error) + "; no level was changed");
}

void checkOldBackupErasable(DosFiles& files) {
  FileStatus old;
  if (standsThere(files, kBackupUserFileName, old) && readOnly(old))
    failWithIoError(EACCES, std::string("erasing ") + kBackupUserFileName);
}

void refuseUnwritableOutputs(DosFiles& files, const OutputsToWrite& outputs) {
  if (outputs.bulletin) {
    checkBulletin(files, kPlainBulletinName, kNewPlainBulletinName);
    checkBulletin(files, kColourBulletinName, kNewColourBulletinName);
  }
  if (outputs.newUserFile) checkNewUserFile(files);
  if (outputs.reports) {
    checkReport(files, kOffenderReportName, kNewOffenderReportName, kOffenderReportErrorLine);
    checkReport(files, kReinstatementReportName, kNewReinstatementReportName,
                kReinstatementReportErrorLine);
  }
  if (outputs.backup) checkOldBackupErasable(files);
  if (outputs.journal) refuseUnwritableJournalBeforeAnyWrite(files);
}

}  // namespace talvo
