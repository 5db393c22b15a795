#include "setup/settings_file.h"

#include <optional>
#include <string>

#include "common/config_file.h"
#include "common/console_layout.h"
#include "platform/files/directory_lock.h"
#include "platform/files/record_file.h"
#include "platform/process/program_end.h"

namespace talvo {

namespace {

constexpr int kSaveWaitMilliseconds = 10000;

[[noreturn]] void failAt(int error, const std::string& what) {
  failWithIoError(error, what + " " + kSetupConfigFileName);
}

// The standard I/O error of a TALVO.CFG the save may not replace, with the reason itself.
[[noreturn]] void refuseToReplace(int error, const std::string& what, const std::string& why) {
  throw ProgramEnd(error, ioErrorLine(error, what + " " + kSetupConfigFileName),
                   std::string("cannot replace ") + kSetupConfigFileName + " in {dir}: " + why +
                       "; the settings were not saved (runtime error " + std::to_string(error) +
                       ")");
}

// Waits up to ten seconds for a run of talvo in this directory to end.
void takeSaveLock(DirectoryLock& lock) {
  int error = lock.take(kSaveWaitMilliseconds);
  if (error == EWOULDBLOCK) {
    throw ProgramEnd(kDirectoryBusyExitCode,
                     "TALVO IS RUNNING IN THIS DIRECTORY - THE SETTINGS WERE NOT SAVED",
                     "a run of talvo holds {dir}: the settings were not saved; save them again "
                     "once it has ended");
  }
  if (error != 0) failWithIoError(error, "locking GT's main directory");
}

// The owner and permission bits of the file the save replaces; nullopt when there is none,
// or when it has names elsewhere too (a hard link), which must not lend the new file theirs.
// A read-only file is not replaced, as DOS would not replace it, and neither is a symbolic
// link, which would leave the file it points to stale.
std::optional<FileOwnership> replacedFileOwnership(InstallRun& run) {
  FileStatus existing;
  int error = run.files.status(kSetupConfigFileName, existing);
  if (error == ENOENT) return std::nullopt;
  if (error != 0) failAt(error, "examining");
  if (existing.symbolicLink)
    refuseToReplace(kNotRegularFile, "replacing", "it is a symbolic link; put the file there");
  if (!existing.regularFile) refuseToReplace(kNotRegularFile, "replacing", "not a regular file");
  if ((existing.ownership.permissions & 0200) == 0)
    refuseToReplace(EACCES, "creating",
                    std::string("it is read-only (chmod u+w ") + kSetupConfigFileName +
                        " lets its owner write it)");
  if (existing.links != 1) return std::nullopt;
  FileOwnership kept = existing.ownership;
  kept.permissions &= 0777;
  return kept;
}

// The record goes to a file of its own, flushed to the disk, which then takes the name in
// one step: a failure or a kill at any moment leaves the old settings or the new ones.
void writeSettingsFile(InstallRun& run) {
  std::optional<FileOwnership> ownership = replacedFileOwnership(run);
  RecordFile file(run.files, kNewSetupConfigFileName, kRatioConfigSize);
  if (int error = file.createAnew(); error != 0) {
    failWithIoError(error, std::string("creating ") + kNewSetupConfigFileName);
  }
  if (ownership) file.setOwnership(*ownership);
  file.writeRecord(packRatioConfig(run.settings));
  file.flushToDisk();
  file.close();
  if (int error = run.files.replace(kNewSetupConfigFileName, kSetupConfigFileName); error != 0)
    failAt(error, "replacing");
  if (int error = run.files.syncDirectory(); error != 0)
    failWithIoError(error, "flushing the directory to disk");
}

}  // namespace

// Only a file that is not there or may not be written (read-only, not a regular file)
// leaves the defaults; any other failure ends the program, so that a save never puts the
// defaults over settings that could not be read.
void loadSettings(InstallRun& run) {
  ConfigFileRead read =
      readConfigFile(run.files, kSetupConfigFileName, OpenMode::kReadWriteExisting);
  if (read.openError != 0) {
    if (isNotFoundOrNotOpenable(read.openError)) return;
    failAt(read.openError, "opening");
  }
  run.settings = configOrIoError(read, kSetupConfigFileName);
}

void saveSettings(InstallRun& run) {
  DirectoryLock lock(run.files);
  takeSaveLock(lock);
  writeSettingsFile(run);
  lock.release();
  run.console.window(kWholeScreen.left, kWholeScreen.top, kWholeScreen.right, kWholeScreen.bottom);
  run.console.gotoXY(1, kSavedCursorRow);
}

}  // namespace talvo
