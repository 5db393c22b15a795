#pragma once
// The file layer's test double: forwards every call to a real layer (in a scratch
// directory) and can make a chosen operation on a chosen file fail with a chosen error.
// It logs every call, so tests can check which file operations happened and in what order.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/dos_files.h"

namespace talvo::testing {

enum class FileOperation {
  kOpen,
  kRead,
  kWrite,
  kSeek,
  kSize,
  kSync,
  kClose,
  kRename,
  kErase,
  kSyncDirectory,
  kStatus,
  kSetOwnership,
  kReplace,
  kLockDirectory,
  kLookAtLock,  // directoryLockHeld
  kStore,       // storeIfUnchanged: its faults are a write's
};

struct FileEvent {
  FileOperation operation;
  std::string name;                         // the file the call was about (rename: the source)
  int result;                               // 0 or the errno returned
  std::string target = {};                  // rename, link, replace: the new name
  OpenMode mode = OpenMode::kReadExisting;  // open: how
  std::size_t bytes = 0;                    // write: how many bytes were asked for
};

class FaultInjectingFiles : public DosFiles {
 public:
  explicit FaultInjectingFiles(DosFiles& inner);

  // The occurrence-th call (from 1) of operation on the file called name (any case) fails
  // with error and does nothing. Handle-based calls are about the name they were opened by;
  // a failing close still releases the handle, as every close does. syncDirectory is about
  // the name "".
  void failOn(FileOperation operation, const std::string& name, int error, int occurrence = 1);
  // The occurrence-th write to name writes only half of its bytes and reports no error.
  void shortenWriteOn(const std::string& name, int occurrence = 1);
  // The call with this index (counting every call from 0) fails with error and does
  // nothing; with fromThereOn, every later call too (a disk that has gone away).
  void failAtIndex(std::size_t index, int error, bool fromThereOn = false);
  // After every call of operation about name that went through, action runs: another
  // program (the board) doing its work at that moment.
  void afterCall(FileOperation operation, const std::string& name, std::function<void()> action);
  // How many calls were made so far, failed ones included.
  std::size_t callCount() const { return calls_; }
  const std::vector<FileEvent>& log() const { return log_; }
  // The log as lines such as "open USER.CTL read+write", "rename USER.CTL USER.OLX",
  // "write $$USER!.CTL -> 28" (a failure shows its errno).
  std::vector<std::string> logLines() const;
  // How many calls of operation were about name (any case).
  int count(FileOperation operation, const std::string& name) const;
  // Whether a file called name (any case) is open through this layer: opened, not closed.
  bool holdsOpen(const std::string& name) const;
  void clearLog() { log_.clear(); }

  int open(const std::string& name, OpenMode mode, FileHandle& handle) override;
  int read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) override;
  int write(FileHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written) override;
  int seek(FileHandle handle, std::uint64_t bytePosition) override;
  // A move and a write to the caller: a fault set for either applies.
  int writeAt(FileHandle handle, std::uint64_t bytePosition, std::span<const std::uint8_t> bytes,
              std::size_t& written) override;
  // A read at an offset: logged and made to fail as a read.
  int readAt(FileHandle handle, std::uint64_t bytePosition, std::span<std::uint8_t> into,
             std::size_t& got) override;
  // Logged as a store (afterCall(kStore, ...) runs after it, whatever it found); a fault set
  // for a write applies to it, a short write taking nothing.
  int storeIfUnchanged(FileHandle handle, std::uint64_t checkedPosition,
                       std::span<const std::uint8_t> expected, std::uint64_t bytePosition,
                       std::uint8_t byte, std::span<std::uint8_t> found,
                       StoreOutcome& outcome) override;
  int size(FileHandle handle, std::uint64_t& bytes) override;
  int sync(FileHandle handle) override;
  // Hints, passed straight through: neither logged nor made to fail, since their failure
  // changes nothing a program does.
  int reserve(FileHandle handle, std::uint64_t offset, std::uint64_t bytes) override {
    return inner_.reserve(handle, offset, bytes);
  }
  int releaseReserved(FileHandle handle) override { return inner_.releaseReserved(handle); }
  int startWriteback(FileHandle handle, std::uint64_t offset, std::uint64_t bytes) override {
    return inner_.startWriteback(handle, offset, bytes);
  }
  // Waits as the inner layer does, or not at all once waitsSkipped(true): for runs on a
  // virtual clock (the fuzz targets), where no other program writes.
  void waitForOtherWriters(int milliseconds) override {
    if (!waitsSkipped_) inner_.waitForOtherWriters(milliseconds);
  }
  void waitsSkipped(bool skipped) { waitsSkipped_ = skipped; }
  int close(FileHandle handle) override;
  int rename(const std::string& from, const std::string& to) override;
  int erase(const std::string& name) override;
  int syncDirectory() override;
  int status(const std::string& name, FileStatus& status) override;
  int status(FileHandle handle, FileStatus& status) override;
  int setOwnership(FileHandle handle, const FileOwnership& ownership) override;
  int replace(const std::string& from, const std::string& to) override;
  int lockDirectory(int waitMilliseconds, FileHandle& lock) override;
  int directoryLockHeld(bool& held) override;

 private:
  // A write's own fault (a failure, or a short write: the disk takes half), then the inner
  // layer's write of what is left, logged with the bytes asked for.
  int writeWithFaults(const std::string& name, std::span<const std::uint8_t> bytes,
                      const std::function<int(std::span<const std::uint8_t>)>& write);
  struct Fault {
    FileOperation operation;
    std::string name;
    int error;  // 0: a short write
    int occurrence;
    int seen = 0;
  };
  // The error this call meets, counting the call; nullopt when it goes through (a short
  // write meets 0).
  std::optional<int> faultFor(FileOperation operation, const std::string& name);
  std::string nameOf(FileHandle handle) const;
  int logged(FileEvent event);
  struct Action {
    FileOperation operation;
    std::string name;
    std::function<void()> action;
  };
  std::vector<Action> actions_;

  DosFiles& inner_;
  std::vector<FileEvent> log_;
  std::vector<Fault> faults_;
  std::map<FileHandle, std::string> openNames_;
  std::size_t calls_ = 0;
  std::optional<std::size_t> failingIndex_;
  int indexError_ = 0;
  bool failFromThereOn_ = false;
  bool waitsSkipped_ = false;
};

// Readable name of an operation, as in the log lines ("open", "read", ...).
std::string operationName(FileOperation operation);

}  // namespace talvo::testing
