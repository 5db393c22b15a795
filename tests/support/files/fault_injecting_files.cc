/*
 * Stands in front of a real file layer and makes chosen calls fail. An operation first asks
 * faultFor, which counts the call and says whether it fails; if not, the inner layer does the
 * work, and logged keeps the event, runs the actions set for it and hands the result back.
 * openNames_ ties handles to names, because faults, actions and log entries go by file name while
 * reads, writes and the like carry only a handle. Faults and actions affect only calls made after
 * they are set.
 */
#include "tests/support/files/fault_injecting_files.h"

#include <algorithm>
#include <cerrno>

namespace talvo::testing {

namespace {

// The sizes are compared first because this form of std::equal would read past the end of a
// shorter b. Only A to Z are folded, so other bytes must match exactly, whatever the locale.
bool sameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

std::string modeName(OpenMode mode) {
  switch (mode) {
    case OpenMode::kReadWriteExisting:
      return "read+write";
    case OpenMode::kReadExisting:
      return "read";
    case OpenMode::kCreateAnew:
      return "create";
    case OpenMode::kReadRegularFile:
      return "read regular";
    case OpenMode::kReadWriteFileItself:
      return "read+write itself";
  }
  return "?";
}

}  // namespace

std::string operationName(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpen:
      return "open";
    case FileOperation::kRead:
      return "read";
    case FileOperation::kWrite:
      return "write";
    case FileOperation::kSeek:
      return "seek";
    case FileOperation::kSize:
      return "size";
    case FileOperation::kSync:
      return "sync";
    case FileOperation::kClose:
      return "close";
    case FileOperation::kRename:
      return "rename";
    case FileOperation::kErase:
      return "erase";
    case FileOperation::kSyncDirectory:
      return "sync-directory";
    case FileOperation::kStatus:
      return "status";
    case FileOperation::kSetOwnership:
      return "set-ownership";
    case FileOperation::kReplace:
      return "replace";
    case FileOperation::kLockDirectory:
      return "lock-directory";
    case FileOperation::kLookAtLock:
      return "look-at-lock";
    case FileOperation::kStore:
      return "store";
  }
  return "?";
}

FaultInjectingFiles::FaultInjectingFiles(DosFiles& inner) : inner_(inner) {}

// Faults add up, each with its own count that starts when it is set. With occurrence 2, the first
// matching call from then on goes through, the second fails and the third goes through again.
void FaultInjectingFiles::failOn(FileOperation operation, const std::string& name, int error,
                                 int occurrence) {
  faults_.push_back({operation, name, error, occurrence});
}

// An error of 0 marks a short write instead of a failure. writeWithFaults answers it by halving
// the data, and storeIfUnchanged, which has only one byte to store, turns it into ENOSPC.
void FaultInjectingFiles::shortenWriteOn(const std::string& name, int occurrence) {
  faults_.push_back({FileOperation::kWrite, name, 0, occurrence});
}

// The index counts from 0 over calls of all kinds together, beginning with the object's first call
// and not with this one. With index 5, call 5 fails, and with fromThereOn also 6, 7 and so on.
// Setting it again replaces the earlier index.
void FaultInjectingFiles::failAtIndex(std::size_t index, int error, bool fromThereOn) {
  failingIndex_ = index;
  indexError_ = error;
  failFromThereOn_ = fromThereOn;
}

// Has to run exactly once for each operation to be counted, since it moves the counts on even when
// nothing fails.
std::optional<int> FaultInjectingFiles::faultFor(FileOperation operation, const std::string& name) {
  std::size_t index = calls_++;
  std::optional<int> met;
  for (Fault& fault : faults_) {
    if (fault.operation != operation || !sameIgnoringAsciiCase(fault.name, name)) continue;
    // The loop doesn't stop at the first fault met, so the other matching faults go on counting
    // real calls. If two fall due on the same call, the one set first gives the error.
    if (++fault.seen == fault.occurrence && !met) met = fault.error;
  }
  // The index matters only when no named fault was met. A met error of 0 is still a value in the
  // optional, so a short write isn't overridden here.
  if (!met && failingIndex_ &&
      (index == *failingIndex_ || (failFromThereOn_ && index > *failingIndex_)))
    met = indexError_;
  return met;
}

// "?" stands for a handle that no successful open here recorded, or that was closed since. The
// directory lock's handle gives an empty name.
std::string FaultInjectingFiles::nameOf(FileHandle handle) const {
  auto found = openNames_.find(handle);
  return found == openNames_.end() ? std::string("?") : found->second;
}

void FaultInjectingFiles::afterCall(FileOperation operation, const std::string& name,
                                    std::function<void()> action) {
  actions_.push_back({operation, name, std::move(action)});
}

int FaultInjectingFiles::logged(FileEvent event) {
  log_.push_back(std::move(event));
  const FileEvent& done = log_.back();
  // Actions run only after a success, in the order they were set, once the event is in the log but
  // before the caller sees the result. They can therefore change things between two steps of the
  // calling code.
  if (done.result == 0) {
    for (const Action& action : actions_)
      if (action.operation == done.operation && sameIgnoringAsciiCase(action.name, done.name))
        action.action();
  }
  return done.result;
}

int FaultInjectingFiles::open(const std::string& name, OpenMode mode, FileHandle& handle) {
  if (auto error = faultFor(FileOperation::kOpen, name))
    return logged({FileOperation::kOpen, name, *error, {}, mode});
  int result = inner_.open(name, mode, handle);
  // Assignment, not insertion, so that a handle number used again after a close takes the new
  // file's name.
  if (result == 0) openNames_[handle] = name;
  return logged({FileOperation::kOpen, name, result, {}, mode});
}

int FaultInjectingFiles::read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) {
  std::string name = nameOf(handle);
  // Set before the fault check, so that an injected error reports no bytes read.
  got = 0;
  if (auto error = faultFor(FileOperation::kRead, name))
    return logged({FileOperation::kRead, name, *error});
  return logged({FileOperation::kRead, name, inner_.read(handle, into, got)});
}

int FaultInjectingFiles::write(FileHandle handle, std::span<const std::uint8_t> bytes,
                               std::size_t& written) {
  written = 0;
  return writeWithFaults(nameOf(handle), bytes, [&](std::span<const std::uint8_t> left) {
    return inner_.write(handle, left, written);
  });
}

// Shared by write and writeAt, which differ only in the inner call they pass in as a function. The
// function receives the bytes left after any shortening and sets the caller's written count
// itself.
int FaultInjectingFiles::writeWithFaults(
    const std::string& name, std::span<const std::uint8_t> bytes,
    const std::function<int(std::span<const std::uint8_t>)>& write) {
  if (auto error = faultFor(FileOperation::kWrite, name)) {
    if (*error != 0)
      return logged({.operation = FileOperation::kWrite,
                     .name = name,
                     .result = *error,
                     .bytes = bytes.size()});
    bytes = bytes.first(bytes.size() / 2);  // a short write: the disk took only part of it
  }
  // Taken after the cut, so the log holds the size handed to the inner layer: a 7-byte write is
  // shortened to 3 and logged as 3, and a 1-byte write becomes 0. The result can still be 0, so
  // the caller learns of the shortfall only from written.
  const std::size_t asked = bytes.size();
  return logged(
      {.operation = FileOperation::kWrite, .name = name, .result = write(bytes), .bytes = asked});
}

int FaultInjectingFiles::seek(FileHandle handle, std::uint64_t bytePosition) {
  std::string name = nameOf(handle);
  if (auto error = faultFor(FileOperation::kSeek, name))
    return logged({FileOperation::kSeek, name, *error});
  return logged({FileOperation::kSeek, name, inner_.seek(handle, bytePosition)});
}

// Counts and logs as two operations, a seek and then a write, so it uses up two indexes for
// failAtIndex and can be hit by faults on either. When the seek fails, the write is neither tried
// nor counted.
int FaultInjectingFiles::writeAt(FileHandle handle, std::uint64_t bytePosition,
                                 std::span<const std::uint8_t> bytes, std::size_t& written) {
  std::string name = nameOf(handle);
  written = 0;
  if (auto error = faultFor(FileOperation::kSeek, name))
    return logged({FileOperation::kSeek, name, *error});
  // No seek reaches the inner layer. This entry stands for the positioning that writeAt does
  // there, and it sets off actions for a seek before the bytes are written.
  logged({FileOperation::kSeek, name, 0});
  return writeWithFaults(name, bytes, [&](std::span<const std::uint8_t> left) {
    return inner_.writeAt(handle, bytePosition, left, written);
  });
}

// Unlike writeAt, this is one operation, a read, with no seek counted or logged.
int FaultInjectingFiles::readAt(FileHandle handle, std::uint64_t bytePosition,
                                std::span<std::uint8_t> into, std::size_t& got) {
  std::string name = nameOf(handle);
  got = 0;
  if (auto error = faultFor(FileOperation::kRead, name))
    return logged({FileOperation::kRead, name, *error});
  return logged({FileOperation::kRead, name, inner_.readAt(handle, bytePosition, into, got)});
}

// Faults are looked up as a write but the event is logged as a store. A fault set on kWrite
// therefore hits it and shares its occurrence count with plain writes, while count keeps the two
// apart.
int FaultInjectingFiles::storeIfUnchanged(FileHandle handle, std::uint64_t checkedPosition,
                                          std::span<const std::uint8_t> expected,
                                          std::uint64_t bytePosition, std::uint8_t byte,
                                          std::span<std::uint8_t> found, StoreOutcome& outcome) {
  std::string name = nameOf(handle);
  // Gives the caller a defined outcome when an injected error returns before the inner layer could
  // set one.
  outcome = StoreOutcome::kBeyondEnd;
  if (auto error = faultFor(FileOperation::kWrite, name))
    return logged({FileOperation::kStore, name, *error != 0 ? *error : ENOSPC, {}, {}, 1});
  return logged({FileOperation::kStore,
                 name,
                 inner_.storeIfUnchanged(handle, checkedPosition, expected, bytePosition, byte,
                                         found, outcome),
                 {},
                 {},
                 1});
}

int FaultInjectingFiles::size(FileHandle handle, std::uint64_t& bytes) {
  std::string name = nameOf(handle);
  if (auto error = faultFor(FileOperation::kSize, name))
    return logged({FileOperation::kSize, name, *error});
  return logged({FileOperation::kSize, name, inner_.size(handle, bytes)});
}

int FaultInjectingFiles::sync(FileHandle handle) {
  std::string name = nameOf(handle);
  if (auto error = faultFor(FileOperation::kSync, name))
    return logged({FileOperation::kSync, name, *error});
  return logged({FileOperation::kSync, name, inner_.sync(handle)});
}

int FaultInjectingFiles::close(FileHandle handle) {
  // The name has to be fetched before the entry is erased. Since the entry goes first, holdsOpen
  // no longer sees this handle when an action for the close runs, and an injected error doesn't
  // bring it back.
  std::string name = nameOf(handle);
  openNames_.erase(handle);
  std::optional<int> error = faultFor(FileOperation::kClose, name);
  int result = inner_.close(handle);  // the handle is released also when the close fails
  return logged({FileOperation::kClose, name, error ? *error : result});
}

// Faults, actions and counts go by the source name; the target appears only in the log.
int FaultInjectingFiles::rename(const std::string& from, const std::string& to) {
  if (auto error = faultFor(FileOperation::kRename, from))
    return logged({FileOperation::kRename, from, *error, to});
  return logged({FileOperation::kRename, from, inner_.rename(from, to), to});
}

int FaultInjectingFiles::erase(const std::string& name) {
  if (auto error = faultFor(FileOperation::kErase, name))
    return logged({FileOperation::kErase, name, *error});
  return logged({FileOperation::kErase, name, inner_.erase(name)});
}

// Operations on the directory carry an empty name, so a fault or action for them must be set with
// "" to match.
int FaultInjectingFiles::syncDirectory() {
  if (auto error = faultFor(FileOperation::kSyncDirectory, ""))
    return logged({FileOperation::kSyncDirectory, "", *error});
  return logged({FileOperation::kSyncDirectory, "", inner_.syncDirectory()});
}

int FaultInjectingFiles::status(const std::string& name, FileStatus& status) {
  if (auto error = faultFor(FileOperation::kStatus, name))
    return logged({FileOperation::kStatus, name, *error});
  return logged({FileOperation::kStatus, name, inner_.status(name, status)});
}

int FaultInjectingFiles::status(FileHandle handle, FileStatus& status) {
  std::string name = nameOf(handle);
  if (auto error = faultFor(FileOperation::kStatus, name))
    return logged({FileOperation::kStatus, name, *error});
  return logged({FileOperation::kStatus, name, inner_.status(handle, status)});
}

int FaultInjectingFiles::setOwnership(FileHandle handle, const FileOwnership& ownership) {
  std::string name = nameOf(handle);
  if (auto error = faultFor(FileOperation::kSetOwnership, name))
    return logged({FileOperation::kSetOwnership, name, *error});
  return logged({FileOperation::kSetOwnership, name, inner_.setOwnership(handle, ownership)});
}

int FaultInjectingFiles::replace(const std::string& from, const std::string& to) {
  if (auto error = faultFor(FileOperation::kReplace, from))
    return logged({FileOperation::kReplace, from, *error, to});
  return logged({FileOperation::kReplace, from, inner_.replace(from, to), to});
}

int FaultInjectingFiles::lockDirectory(int waitMilliseconds, FileHandle& lock) {
  if (auto error = faultFor(FileOperation::kLockDirectory, ""))
    return logged({FileOperation::kLockDirectory, "", *error});
  int result = inner_.lockDirectory(waitMilliseconds, lock);
  // Recorded with an empty name, so that closing the lock is logged as a close without a name and
  // holdsOpen("") tells whether a lock is held through this object.
  if (result == 0) openNames_[lock] = "";
  return logged({FileOperation::kLockDirectory, "", result});
}

int FaultInjectingFiles::directoryLockHeld(bool& held) {
  held = false;
  if (auto error = faultFor(FileOperation::kLookAtLock, ""))
    return logged({FileOperation::kLookAtLock, "", *error});
  return logged({FileOperation::kLookAtLock, "", inner_.directoryLockHeld(held)});
}

// Gives one line per event, leaving out the parts that are empty. A failed creation of A.DAT with
// errno 13 reads "open A.DAT create -> 13", and a successful directory flush only
// "sync-directory". Byte counts aren't shown, so a shortened write looks like a full one.
std::vector<std::string> FaultInjectingFiles::logLines() const {
  std::vector<std::string> lines;
  for (const FileEvent& event : log_) {
    std::vector<std::string> words{operationName(event.operation)};
    if (!event.name.empty()) words.push_back(event.name);
    if (event.operation == FileOperation::kOpen) words.push_back(modeName(event.mode));
    if (!event.target.empty()) words.push_back(event.target);
    if (event.result != 0) words.insert(words.end(), {"->", std::to_string(event.result)});
    std::string line;
    for (const std::string& word : words) line.append(line.empty() ? "" : " ").append(word);
    lines.push_back(line);
  }
  return lines;
}

// Failed calls count as well, injected ones included, since they are logged like the others.
int FaultInjectingFiles::count(FileOperation operation, const std::string& name) const {
  return int(std::count_if(log_.begin(), log_.end(), [&](const FileEvent& event) {
    return event.operation == operation && sameIgnoringAsciiCase(event.name, name);
  }));
}

// Compares the names given at open. A rename doesn't touch openNames_, so a file opened as A and
// renamed to B is still found under A until its handle is closed.
bool FaultInjectingFiles::holdsOpen(const std::string& name) const {
  return std::any_of(openNames_.begin(), openNames_.end(),
                     [&](const auto& open) { return sameIgnoringAsciiCase(open.second, name); });
}

}  // namespace talvo::testing
