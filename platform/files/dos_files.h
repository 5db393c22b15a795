#pragma once
// The DOS file services as one narrow seam. Only PosixDosFiles makes system calls; tests put
// a fault-injecting wrapper in its place. Every call returns 0 on success or an errno value.
//
// Names are DOS-like: resolved case-insensitively (ASCII) within their directory, relative
// to the layer's directory unless they start with "/". A name may hold "/" separators; each
// component is resolved the same way. The DOS read-only attribute is emulated: a file whose
// mode lacks the owner-write bit is read-only, whoever runs the program.
//
// Only regular files are opened: a directory gives EISDIR, any other kind (a FIFO, a device,
// a socket) kNotRegularFile, and no open ever waits. When the directory cannot be searched
// for a name's spelling, the call fails with the search's own errno: a name is never taken
// as missing, and so never created in a second spelling, on a guess.
//
// The directory may be filled by anyone (the board's account), and a run may be root's, so
// a name is never trusted to lead where it seems to. Every name is resolved relative to one
// descriptor of the layer's directory, taken when the layer is made. A create never opens
// what stands at the name: it removes it (a symbolic link, a second name of another file, an
// old file) and makes a new file. An existing file opened for writing must be the file the
// name stood for when looked up, a regular file with no name outside its directory. A
// symbolic link is followed when reading and by kReadWriteExisting; kReadWriteFileItself
// refuses one.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <thread>

namespace talvo {

using FileHandle = int;  // opaque; valid only between a successful open and its close

// What makes a file this file at this moment: a change by anyone (GT writing a record,
// appending a caller, or putting another file in the name's place) changes one of these.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
  std::int64_t changedSeconds = 0, changedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Who owns a file and its permission bits (the low 12 bits of the mode).
struct FileOwnership {
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t permissions = 0;
};

struct FileStatus {
  FileIdentity identity;
  FileOwnership ownership;
  bool symbolicLink = false;  // the name itself is a symbolic link (the rest is its target's)
  bool regularFile = true;    // not a directory, FIFO, device or socket
  std::uint64_t links = 1;    // the file's names (hard links)
};

// Errors that mean "the file cannot be found or opened" in the DOS sense: missing, read-only,
// not allowed, or not a regular file. Any other error of an open is an I/O error.
inline bool isNotFoundOrNotOpenable(int error) {
  return error == ENOENT || error == EACCES || error == EPERM || error == EISDIR ||
         error == ENXIO || error == ENOTDIR || error == ELOOP || error == EMLINK || error == ESTALE;
}

// Errors that mean "the file cannot be created" in the DOS sense: a read-only file of that
// name, no access, a full disk or directory, or something else in the name's place (also
// one that keeps coming back as it is removed). Any other error of a create is an I/O error.
inline bool isNotCreatable(int error) {
  return isNotFoundOrNotOpenable(error) || error == EROFS || error == ENOSPC || error == EDQUOT ||
         error == ETXTBSY || error == EEXIST;
}

enum class OpenMode {
  // An existing file, through a symbolic link too; ENOENT when missing, EACCES when
  // read-only, kLinkedElsewhere or kNameChanged when it is not safely the name's file.
  kReadWriteExisting,
  kReadExisting,  // an existing file, for reading only; ENOENT when missing
  // A new, empty file. Whatever stands at the name is removed first (a symbolic link, a
  // hard link, an old file), except a read-only file (EACCES, kept), a directory (EISDIR)
  // and a special file (kNotRegularFile). The new file keeps the spelling of the entry it
  // replaces, and the permission bits (and, where allowed, owner and group) of a replaced
  // regular file; a name new to the directory is made in capitals, as DOS stores names.
  kCreateAnew,
  kReadRegularFile,  // the same as kReadExisting, for programs that only look; every mode
                     // opens only regular files and never waits (see above)
  // The same as kReadWriteExisting, but a symbolic link at the name is refused with
  // kSymbolicLinkRefused: for a file that is to be replaced by name.
  kReadWriteFileItself,
};

// kReadRegularFile's answer for anything but a regular file, which a reader could hang on
// (a FIFO without a writer, a terminal) or take data from that is not a file's.
inline constexpr int kNotRegularFile = ENXIO;
// kReadWriteFileItself's answer for a name that is a symbolic link.
inline constexpr int kSymbolicLinkRefused = ELOOP;
// A file opened for writing that has a name outside its directory (a hard link planted to
// a file elsewhere): writing it would change that file.
inline constexpr int kLinkedElsewhere = EMLINK;
// A name that stood for another file each time it was looked up and opened.
inline constexpr int kNameChanged = ESTALE;

// What a store that looks first found at the place it looked.
enum class StoreOutcome {
  kStored,     // the bytes were the expected ones, and the byte is stored
  kChanged,    // other bytes stood there (handed back): nothing stored
  kBeyondEnd,  // the file ends before the bytes looked at end (it was cut): nothing stored
};

class DosFiles {
 public:
  virtual ~DosFiles() = default;

  // Opens name in mode; handle is set only on success.
  virtual int open(const std::string& name, OpenMode mode, FileHandle& handle) = 0;
  // Reads up to into.size() bytes at the file's position; got < size only at the end.
  virtual int read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) = 0;
  // Writes all bytes at the file's position; a short write reports written < size.
  virtual int write(FileHandle handle, std::span<const std::uint8_t> bytes,
                    std::size_t& written) = 0;
  // Moves the file's position to a byte offset from its start.
  virtual int seek(FileHandle handle, std::uint64_t bytePosition) = 0;
  // Writes all bytes at a byte offset from the file's start; a short write reports written <
  // size. The file's position afterwards is unspecified. One call where the system has one
  // (a level byte each, hundreds of thousands a night); here a move and a write.
  virtual int writeAt(FileHandle handle, std::uint64_t bytePosition,
                      std::span<const std::uint8_t> bytes, std::size_t& written) {
    written = 0;
    if (int error = seek(handle, bytePosition); error != 0) return error;
    return write(handle, bytes, written);
  }
  // Reads up to into.size() bytes at a byte offset from the file's start, as the file holds
  // them now (what storeIfUnchanged sees); got < size only at the end. The file's position
  // afterwards is unspecified.
  virtual int readAt(FileHandle handle, std::uint64_t bytePosition, std::span<std::uint8_t> into,
                     std::size_t& got) {
    got = 0;
    if (int error = seek(handle, bytePosition); error != 0) return error;
    return read(handle, into, got);
  }
  // Stores byte at bytePosition only if the bytes at checkedPosition are at that moment
  // exactly expected; when other bytes stand there they are handed back in found (of
  // expected's size) and nothing is stored. Never stores at or past the file's end, so the
  // file never grows. Where the system allows it (a shared mapping of the file) the look
  // and the store are one step, with no system call between them, so that another writer
  // (the board packing its user file) cannot move a record under the store; here a read, a
  // measure and a write.
  virtual int storeIfUnchanged(FileHandle handle, std::uint64_t checkedPosition,
                               std::span<const std::uint8_t> expected, std::uint64_t bytePosition,
                               std::uint8_t byte, std::span<std::uint8_t> found,
                               StoreOutcome& outcome);
  // The file's size in bytes.
  virtual int size(FileHandle handle, std::uint64_t& bytes) = 0;
  // Flushes the file's data to the disk (fsync).
  virtual int sync(FileHandle handle) = 0;
  // Sets aside room on disk for bytes from a byte offset on, the file's size unchanged, so
  // that writing them later costs less. Only a hint: a layer or file system without it does
  // nothing, and a failure shows, if at all, when the bytes are written.
  virtual int reserve(FileHandle /*handle*/, std::uint64_t /*offset*/, std::uint64_t /*bytes*/) {
    return 0;
  }
  // Gives back what reserve() set aside beyond the file's end.
  virtual int releaseReserved(FileHandle /*handle*/) { return 0; }
  // Starts sending bytes written from a byte offset on to the disk, without waiting: the
  // flush that follows has less left to wait for. Only a hint, as reserve() is.
  virtual int startWriteback(FileHandle /*handle*/, std::uint64_t /*offset*/,
                             std::uint64_t /*bytes*/) {
    return 0;
  }
  // Waits while another program may be finishing a write to a file (GT appending a caller
  // under an emulator that holds part of it back), before the file is looked at again.
  virtual void waitForOtherWriters(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  // Closes the file; the handle is invalid afterwards, also when the close failed.
  virtual int close(FileHandle handle) = 0;
  // Renames a file; EEXIST when the target exists (in any case), never replacing it. A name
  // new to the directory is made in capitals.
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // Erases a file.
  virtual int erase(const std::string& name) = 0;
  // Flushes the directory itself to the disk, so renames survive a power loss.
  virtual int syncDirectory() = 0;

  // The status of the file a name stands for (a link's target; the link itself when its
  // target cannot be reached), or of an open file.
  virtual int status(const std::string& name, FileStatus& status) = 0;
  virtual int status(FileHandle handle, FileStatus& status) = 0;
  // Gives an open file the owner, group and permission bits. The permission bits are always
  // set, never the set-user-ID and set-group-ID bits; owner and group only where the system
  // allows it (as root), silently kept otherwise.
  virtual int setOwnership(FileHandle handle, const FileOwnership& ownership) = 0;
  // Gives an open file permission bits only (set-ID bits never), its owner and group kept.
  virtual int setPermissions(FileHandle handle, std::uint32_t permissions) {
    FileStatus current;
    if (int error = status(handle, current); error != 0) return error;
    FileOwnership ownership = current.ownership;
    ownership.permissions = permissions;
    return setOwnership(handle, ownership);
  }
  // Renames from over the existing file to (kept in its existing spelling) in one atomic
  // step, or to a new name in capitals when none exists; to must be a regular file or a
  // symbolic link (replaced itself) when it exists.
  virtual int replace(const std::string& from, const std::string& to) = 0;
  // Takes the exclusive lock of the directory that only one program of this system holds
  // at a time, trying for up to waitMilliseconds; EWOULDBLOCK when it stays taken. Closing
  // the handle releases it, and so does the end of the process, however it ends.
  virtual int lockDirectory(int waitMilliseconds, FileHandle& lock) = 0;
  // Whether some program holds that lock now, found without taking it (from the system's
  // table of locks), for a program that only looks; held stays false where the table
  // cannot be read.
  virtual int directoryLockHeld(bool& held) = 0;
};

inline int DosFiles::storeIfUnchanged(FileHandle handle, std::uint64_t checkedPosition,
                                      std::span<const std::uint8_t> expected,
                                      std::uint64_t bytePosition, std::uint8_t byte,
                                      std::span<std::uint8_t> found, StoreOutcome& outcome) {
  outcome = StoreOutcome::kBeyondEnd;
  std::size_t got = 0;
  if (int error = readAt(handle, checkedPosition, found.first(expected.size()), got); error != 0)
    return error;
  if (got < expected.size()) return 0;
  outcome = StoreOutcome::kChanged;
  if (!std::equal(expected.begin(), expected.end(), found.begin())) return 0;
  std::uint64_t bytes = 0;
  if (int error = size(handle, bytes); error != 0) return error;
  outcome = StoreOutcome::kBeyondEnd;
  if (bytePosition >= bytes) return 0;
  std::size_t written = 0;
  if (int error = writeAt(handle, bytePosition, std::span(&byte, 1), written); error != 0)
    return error;
  outcome = StoreOutcome::kStored;
  return written == 1 ? 0 : ENOSPC;
}

}  // namespace talvo
