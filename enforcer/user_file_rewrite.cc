#include "enforcer/user_file_rewrite.h"

#include <string>

#include "common/console_layout.h"
#include "platform/program_end.h"

namespace talvo {

namespace {

constexpr const char* kWritingRecordLine = "WRITING RECORD......";

// The record goes back as read with the working copy's level, without encoding it again:
// a sweep writes a million of them.
void writeRecordRead(TalvoRun& run, RecordFile& file) {
  file.writeRecord(run.recordRead, kAccessLevelOffset, run.workingCopy.accessLevel);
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

// The new file gets USER.CTL's owner, group and permission bits before the first caller's
// record is written to it: the board can still write its user file after the swap, and the
// records are never readable by more users than before. It will be as large as USER.CTL.
int createWithUserFileOwnership(TalvoRun& run) {
  if (int error = run.newUserFile.createAnew(); error != 0) return error;
  const FileStatus userFile = run.userFile.status();
  run.newUserFile.setOwnership(userFile.ownership);
  run.newUserFile.reserve(userFile.identity.size);
  return 0;
}

bool userFileUnchanged(TalvoRun& run) {
  FileStatus now;
  if (int error = run.files.status(kUserFileName, now); error != 0) {
    failWithIoError(error, std::string("examining ") + kUserFileName);
  }
  return now.identity == run.sweptUserFile;
}

// The board may still have written the old file in the moment between the last look and the
// swap. Its size and modification time (the link changed its change time) tell; such a
// change is not lost, it is in USER.OLX, but the run must not end as if all went well.
void refuseChangeDuringTheSwap(TalvoRun& run) {
  FileStatus old;
  if (int error = run.files.status(kBackupUserFileName, old); error != 0) {
    failWithIoError(error, std::string("examining ") + kBackupUserFileName);
  }
  const FileIdentity& swept = run.sweptUserFile;
  if (old.identity.inode == swept.inode && old.identity.size == swept.size &&
      old.identity.modifiedSeconds == swept.modifiedSeconds &&
      old.identity.modifiedNanoseconds == swept.modifiedNanoseconds)
    return;
  throw ProgramEnd(kUserFileKeptChangingExitCode,
                   "USER.CTL WAS CHANGED AS IT WAS REPLACED - THE BOARD'S CHANGE IS IN USER.OLX");
}

// USER.CTL is never missing: the old file first gets its second name USER.OLX, then the new
// one takes the name USER.CTL in one step. A stray second spelling such as "user.ctl" cannot
// stop that step.
void swapByLinking(TalvoRun& run) {
  if (int error = run.files.replace(kNewUserFileName, kUserFileName); error != 0) {
    failWithIoError(error, std::string("renaming ") + kNewUserFileName + " to " + kUserFileName);
  }
}

// A file system without hard links: two renames. When the second fails, USER.CTL is given
// its old file back, so the board is not left without its user file.
void swapByRenaming(TalvoRun& run) {
  renameOrFail(run, kUserFileName, kBackupUserFileName);
  if (int error = run.files.rename(kNewUserFileName, kUserFileName); error != 0) {
    run.files.rename(kBackupUserFileName, kUserFileName);
    failWithIoError(error, std::string("renaming ") + kNewUserFileName + " to " + kUserFileName);
  }
}

}  // namespace

void createNewUserFile(TalvoRun& run) {
  if (int error = createWithUserFileOwnership(run); error != 0) {
    if (!isNotCreatable(error)) {
      failWithIoError(error, std::string("creating ") + kNewUserFileName);
    }
    run.console.textColor(kAlertColour);
    run.console.writeLine("      Unable to OPEN USER.CTL file ");
    run.console.textColor(kAfterAlertColour);
    throw ProgramEnd(1);
  }
  run.console.writeLine("AUTODOWNGRADE MODE ACTIVATED");
}

void createNewUserFileAgain(TalvoRun& run) {
  if (int error = createWithUserFileOwnership(run); error != 0) {
    failWithIoError(error, std::string("creating ") + kNewUserFileName);
  }
}

void appendUserRecord(TalvoRun& run) {
  showWritingRecord(run, kWritingNewFileColumn);
  writeRecordRead(run, run.newUserFile);
}

// The record is flushed to the disk before the caller closes USER.CTL, so that a power loss
// right after the run cannot take the changed level back or tear the record.
void writeUserRecordInPlace(TalvoRun& run) {
  showWritingRecord(run, kWritingInPlaceColumn);
  writeRecordRead(run, run.userFile);
  run.userFile.flushToDisk();
}

// $$USER!.CTL was written moments ago: its data is flushed to the disk before it is closed
// and renamed, and the directory after the swap. Without that, file systems that delay
// allocation can leave USER.CTL empty or torn after a power loss shortly after the run.
// USER.CTL is compared with the file the sweep read as late as can be, right before the
// swap: a change by the board since then would otherwise be lost with the old file.
bool swapUserFiles(TalvoRun& run) {
  run.newUserFile.flushToDisk();
  run.newUserFile.close();
  if (!userFileUnchanged(run)) return false;  // before the backup is erased, to keep it then
  eraseOldBackup(run);
  if (!userFileUnchanged(run)) return false;
  int linked = run.files.link(kUserFileName, kBackupUserFileName);
  if (linked == 0)
    swapByLinking(run);
  else if (linked == ENOTSUP)
    swapByRenaming(run);
  else
    failWithIoError(linked, std::string("linking ") + kUserFileName + " as " + kBackupUserFileName);
  if (int error = run.files.syncDirectory(); error != 0) {
    failWithIoError(error, "flushing the directory to disk");
  }
  refuseChangeDuringTheSwap(run);
  return true;
}

}  // namespace talvo
