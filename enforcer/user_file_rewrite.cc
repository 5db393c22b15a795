#include "enforcer/user_file_rewrite.h"

#include <string>

#include "common/console_layout.h"
#include "platform/program_end.h"

namespace talvo {

namespace {

constexpr const char* kWritingRecordLine = "WRITING RECORD......";

// The record as read with the working copy's level, without encoding it again: a sweep
// writes a million of them.
UserRecordBytes recordToWrite(const TalvoRun& run) {
  UserRecordBytes bytes = run.recordRead;
  bytes[kAccessLevelOffset] = run.workingCopy.accessLevel;
  return bytes;
}

void showWritingRecord(TalvoRun& run, int column) {
  run.console.gotoXY(column, kWritingRecordRow);
  run.console.writeLine(kWritingRecordLine);
}

// An existing backup is erased so that the rename of USER.CTL can take its name. The look
// for it is an open for reading; when that fails, for whatever reason, nothing is erased.
void eraseOldBackup(TalvoRun& run) {
  TextFileReader backup(run.files, kBackupUserFileName);
  if (backup.open() != 0) return;
  backup.close();
  if (int error = run.files.erase(kBackupUserFileName); error != 0) {
    failWithIoError(error, std::string("erasing ") + kBackupUserFileName);
  }
}

void renameOrFail(TalvoRun& run, const char* from, const char* to) {
  if (int error = run.files.rename(from, to); error != 0) {
    failWithIoError(error, std::string("renaming ") + from + " to " + to);
  }
}

}  // namespace

void createNewUserFile(TalvoRun& run) {
  if (run.newUserFile.createAnew() != 0) {
    run.console.textColor(kAlertColour);
    run.console.writeLine("      Unable to OPEN USER.CTL file ");
    run.console.textColor(kAfterAlertColour);
    throw ProgramEnd(1);
  }
  run.console.writeLine("AUTODOWNGRADE MODE ACTIVATED");
}

void appendUserRecord(TalvoRun& run) {
  showWritingRecord(run, kWritingNewFileColumn);
  run.newUserFile.writeRecord(recordToWrite(run));
}

// The record is flushed to the disk before the caller closes USER.CTL, so that a power loss
// right after the run cannot take the changed level back or tear the record.
void writeUserRecordInPlace(TalvoRun& run) {
  showWritingRecord(run, kWritingInPlaceColumn);
  run.userFile.writeRecord(recordToWrite(run));
  run.userFile.flushToDisk();
}

// $$USER!.CTL was written moments ago: its data is flushed to the disk before it is closed
// and renamed, and the directory after the renames. Without that, file systems that delay
// allocation can leave USER.CTL empty or torn after a power loss shortly after the run.
void swapUserFiles(TalvoRun& run) {
  run.newUserFile.flushToDisk();
  run.newUserFile.close();
  eraseOldBackup(run);
  renameOrFail(run, kUserFileName, kBackupUserFileName);
  renameOrFail(run, kNewUserFileName, kUserFileName);
  if (int error = run.files.syncDirectory(); error != 0) {
    failWithIoError(error, "flushing the directory to disk");
  }
}

}  // namespace talvo
