#include "platform/files/posix_dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/write_all.h"

namespace talvo {

namespace {

std::string join(const std::string& directory, const std::string& entry) {
  if (directory == "/") return "/" + entry;
  return directory + "/" + entry;
}

std::vector<std::string> splitComponents(const std::string& name) {
  std::vector<std::string> components;
  std::string current;
  for (char c : name) {
    if (c == '/') {
      components.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  components.push_back(current);
  return components;
}

bool isReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

// Only regular files are DOS files; the error says what the name is instead.
int regularFileError(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return 0;
  return S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFile;
}

FileStatus statusOf(const struct stat& info) {
  FileStatus status;
  status.identity = {std::uint64_t(info.st_dev),  std::uint64_t(info.st_ino),
                     std::uint64_t(info.st_size), info.st_mtim.tv_sec,
                     info.st_mtim.tv_nsec,        info.st_ctim.tv_sec,
                     info.st_ctim.tv_nsec};
  status.ownership = {info.st_uid, info.st_gid, std::uint32_t(info.st_mode & 07777)};
  status.regularFile = S_ISREG(info.st_mode);
  status.links = std::uint64_t(info.st_nlink);
  return status;
}

// How often a name that changes between being looked at and being acted on (someone putting
// something in its place again and again) is tried before the call gives up.
constexpr int kMostAttempts = 8;

// Renames without ever replacing an existing target, even one that appears meanwhile.
int renameWithoutReplacing(int fromDirectory, const std::string& from, int toDirectory,
                           const std::string& to) {
  if (::renameat2(fromDirectory, from.c_str(), toDirectory, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace flag: a hard link fails on an existing name too.
  if (::linkat(fromDirectory, from.c_str(), toDirectory, to.c_str(), 0) != 0) return errno;
  if (::unlinkat(fromDirectory, from.c_str(), 0) != 0) {
    int error = errno;
    ::unlinkat(toDirectory, to.c_str(), 0);
    return error;
  }
  return 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool sameDirectory(int a, int b) {
  struct stat first {
  }, second{};
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// A directory component of a name, held open for the next one (a symbolic link followed, as
// a path would be).
int openDirectoryAt(int at, const std::string& name, DirectoryDescriptor& opened) {
  int descriptor = ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  opened = DirectoryDescriptor(descriptor, true);
  return 0;
}

// Whether every name of file lies in directory: a second name in the same directory (USER.OLX
// of a swap that was cut short) is the board's own; one elsewhere could be anything.
bool allNamesIn(int directory, const struct stat& file) {
  int descriptor = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  DIR* listing = ::fdopendir(descriptor);
  if (listing == nullptr) {
    ::close(descriptor);
    return false;
  }
  nlink_t found = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (entry->d_ino != file.st_ino) continue;
    struct stat info {};
    if (::fstatat(directory, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        info.st_dev == file.st_dev && info.st_ino == file.st_ino)
      ++found;
  }
  ::closedir(listing);
  return found >= file.st_nlink;
}

// What a create finds at its name and may not remove: a read-only file (DOS keeps it), a
// directory, a special file. Anything else (a file, a symbolic link) goes.
int refusedForCreate(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return 0;
  if (int notRegular = regularFileError(info); notRegular != 0) return notRegular;
  return isReadOnly(info) ? EACCES : 0;
}

// A report or a bulletin made anew keeps what the one it replaces had: its permission bits
// (never set-ID ones) and, where the system allows it, its owner and group.
// Only a hint: where a change is not allowed (not root), the file stays as it was made.
void keepOwnershipOf(int descriptor, const struct stat& replaced) {
  if (::fchown(descriptor, replaced.st_uid, replaced.st_gid) != 0) errno = 0;
  ::fchmod(descriptor, replaced.st_mode & 0777);
}

}  // namespace

DirectoryDescriptor& DirectoryDescriptor::operator=(DirectoryDescriptor&& other) noexcept {
  if (this == &other) return *this;
  if (owned_) ::close(descriptor_);
  descriptor_ = std::exchange(other.descriptor_, -1);
  owned_ = std::exchange(other.owned_, false);
  return *this;
}

DirectoryDescriptor::~DirectoryDescriptor() {
  if (owned_) ::close(descriptor_);
}

// Opened as a place, not for reading: a directory that can be searched but not listed still
// serves names spelled as they are stored.
PosixDosFiles::PosixDosFiles(std::string directory) : directory_(std::move(directory)) {
  descriptor_ = ::open(directory_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (descriptor_ < 0) openingError_ = errno;
}

PosixDosFiles::~PosixDosFiles() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

int PosixDosFiles::listDirectory(int directory, const std::string& /*path*/,
                                 std::vector<std::string>& names) const {
  // A descriptor of its own, so that the listing starts at the first entry.
  int descriptor = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  DIR* listing = ::fdopendir(descriptor);
  if (listing == nullptr) {
    int error = errno;
    ::close(descriptor);
    return error;
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  return error;
}

// The entry of directory that name stands for: the exact spelling when it exists, else the
// first matching entry in byte order. A failed search is an error, never "missing".
int PosixDosFiles::findEntry(int directory, const std::string& path, const std::string& name,
                             std::string& entry, bool& exists) const {
  entry = name;
  exists = true;
  struct stat info {};
  if (name.empty() || name == "." || name == "..") return 0;
  if (::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  exists = false;
  std::vector<std::string> names;
  if (int error = listDirectory(directory, path, names); error != 0) return error;
  for (const std::string& candidate : names) {
    if (sameIgnoringAsciiCase(candidate, name) && (!exists || candidate < entry)) {
      entry = candidate;
      exists = true;
    }
  }
  return 0;
}

PosixDosFiles::Resolved PosixDosFiles::resolve(const std::string& name) const {
  std::vector<std::string> components = splitComponents(name);
  bool absolute = !name.empty() && name[0] == '/';
  Resolved where;
  if (absolute) {
    where.directory = std::string(1, '/');
    if ((where.error = openDirectoryAt(AT_FDCWD, "/", where.at)) != 0) return where;
  } else {
    where.directory = directory_;
    if ((where.error = openingError_) != 0) return where;
    where.at = DirectoryDescriptor(descriptor_, false);
  }
  std::size_t first = absolute ? 1 : 0;
  for (std::size_t i = first; i + 1 < components.size(); ++i) {
    if (components[i].empty()) continue;  // "a//b" names "a/b"
    std::string entry;
    bool exists = false;
    where.error = findEntry(where.at.get(), where.directory, components[i], entry, exists);
    if (where.error != 0) return where;
    DirectoryDescriptor next;
    if ((where.error = openDirectoryAt(where.at.get(), entry, next)) != 0) return where;
    where.at = std::move(next);
    where.directory = join(where.directory, entry);
  }
  where.given = components.back();
  where.error = findEntry(where.at.get(), where.directory, where.given, where.entry, where.exists);
  return where;
}

// Opened without waiting (a FIFO or a device could block for ever) and kept only when it is
// a regular file; then the descriptor blocks again as a file's does.
int PosixDosFiles::openExisting(const Resolved& where, int flags, FileHandle& handle) {
  int descriptor =
      ::openat(where.at.get(), where.entry.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return errno;
  struct stat info {};
  int error = 0;
  if (::fstat(descriptor, &info) != 0)
    error = errno;
  else if (int notRegular = regularFileError(info); notRegular != 0)
    error = notRegular;
  else if ((flags & O_ACCMODE) != O_RDONLY && isReadOnly(info))
    error = EACCES;
  else if (::fcntl(descriptor, F_SETFL, flags & O_ACCMODE) != 0)
    error = errno;
  if (error != 0) {
    ::close(descriptor);
    return error;
  }
  handle = descriptor;
  return 0;
}

// A file opened for writing is the one the name stood for as it was looked at (nothing put
// in its place between the look and the open), and has no name outside its directory.
int PosixDosFiles::openForWriting(const std::string& name, bool followLink, FileHandle& handle) {
  for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
    Resolved where = resolve(name);
    if (where.error != 0) return where.error;
    struct stat named {};
    const int lookFlags = followLink ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::fstatat(where.at.get(), where.entry.c_str(), &named, lookFlags) != 0) return errno;
    if (S_ISLNK(named.st_mode)) return kSymbolicLinkRefused;
    FileHandle opened = -1;
    const int openFlags = O_RDWR | (followLink ? 0 : O_NOFOLLOW);
    if (int error = openExisting(where, openFlags, opened); error != 0) return error;
    struct stat info {
    }, again{};
    int error = ::fstat(opened, &info) != 0 ? errno : 0;
    bool same = error == 0 && sameFile(info, named);
    if (same && info.st_nlink > 1 && !allNamesIn(where.at.get(), info)) error = kLinkedElsewhere;
    // A second name planted elsewhere and its name here removed before the count was taken:
    // the name no longer stands for the file. (One put back at once cannot be told from the
    // board's own file; running as the directory's owner is what keeps such a file safe.)
    if (same && error == 0)
      same = ::fstatat(where.at.get(), where.entry.c_str(), &again, lookFlags) == 0 &&
             sameFile(again, info);
    if (same && error == 0) {
      handle = opened;
      return 0;
    }
    ::close(opened);
    if (error != 0) return error;
  }
  return kNameChanged;
}

// Never opens what stands at the name: that is removed (unless DOS would keep it) and a new
// file made in its place, which fails when anything has taken the name meanwhile.
int PosixDosFiles::createAnew(const std::string& name, FileHandle& handle) {
  for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
    Resolved where = resolve(name);
    if (where.error != 0) return where.error;
    std::optional<struct stat> replaced;
    if (where.exists) {
      struct stat info {};
      if (::fstatat(where.at.get(), where.entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (int refused = refusedForCreate(info); refused != 0) return refused;
        if (S_ISREG(info.st_mode) && info.st_nlink == 1) replaced = info;
        if (::unlinkat(where.at.get(), where.entry.c_str(), 0) != 0 && errno != ENOENT)
          return errno;
      } else if (errno != ENOENT) {
        return errno;
      }
    }
    // DOS stores every name in capitals; an existing entry's spelling is kept.
    const std::string entry = where.exists ? where.entry : asciiUppered(where.given);
    int descriptor = ::openat(where.at.get(), entry.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0 && errno == EEXIST) continue;  // put back meanwhile: removed again
    if (descriptor < 0) return errno;
    struct stat made {};
    int error = ::fstat(descriptor, &made) != 0 ? errno : 0;
    if (error == 0 && !S_ISREG(made.st_mode)) error = kNotRegularFile;
    if (error == 0 && made.st_nlink != 1) error = kLinkedElsewhere;
    if (error != 0) {
      ::close(descriptor);
      return error;
    }
    if (replaced) keepOwnershipOf(descriptor, *replaced);
    handle = descriptor;
    return 0;
  }
  return EEXIST;
}

int PosixDosFiles::open(const std::string& name, OpenMode mode, FileHandle& handle) {
  switch (mode) {
    case OpenMode::kReadExisting:
    case OpenMode::kReadRegularFile: {
      Resolved where = resolve(name);
      if (where.error != 0) return where.error;
      return openExisting(where, O_RDONLY, handle);
    }
    case OpenMode::kReadWriteExisting:
      return openForWriting(name, true, handle);
    case OpenMode::kReadWriteFileItself:
      return openForWriting(name, false, handle);
    case OpenMode::kCreateAnew:
      return createAnew(name, handle);
  }
  return EINVAL;
}

int PosixDosFiles::read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) {
  got = 0;
  while (got < into.size()) {
    ssize_t count = ::read(handle, into.data() + got, into.size() - got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) break;
    got += std::size_t(count);
  }
  return 0;
}

int PosixDosFiles::write(FileHandle handle, std::span<const std::uint8_t> bytes,
                         std::size_t& written) {
  return writeAll(handle, bytes.data(), bytes.size(), written);
}

int PosixDosFiles::seek(FileHandle handle, std::uint64_t bytePosition) {
  if (bytePosition > std::uint64_t(std::numeric_limits<off_t>::max())) return EINVAL;
  if (::lseek(handle, off_t(bytePosition), SEEK_SET) < 0) return errno;
  return 0;
}

int PosixDosFiles::writeAt(FileHandle handle, std::uint64_t bytePosition,
                           std::span<const std::uint8_t> bytes, std::size_t& written) {
  written = 0;
  if (bytePosition > std::uint64_t(std::numeric_limits<off_t>::max()) - bytes.size()) return EINVAL;
  while (written < bytes.size()) {
    const ssize_t count = ::pwrite(handle, bytes.data() + written, bytes.size() - written,
                                   off_t(bytePosition + written));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) break;  // the system took nothing more, as a full disk can
    written += std::size_t(count);
  }
  return 0;
}

int PosixDosFiles::readAt(FileHandle handle, std::uint64_t bytePosition,
                          std::span<std::uint8_t> into, std::size_t& got) {
  const int error = mapped_.readAt(handle, bytePosition, into, got);
  if (error != MappedStores::kNotMappable) return error;
  got = 0;
  while (got < into.size()) {
    const ssize_t count =
        ::pread(handle, into.data() + got, into.size() - got, off_t(bytePosition + got));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) break;
    got += std::size_t(count);
  }
  return 0;
}

int PosixDosFiles::storeIfUnchanged(FileHandle handle, std::uint64_t checkedPosition,
                                    std::span<const std::uint8_t> expected,
                                    std::uint64_t bytePosition, std::uint8_t byte,
                                    std::span<std::uint8_t> found, StoreOutcome& outcome) {
  const int error = mapped_.storeIfUnchanged(handle, checkedPosition, expected, bytePosition, byte,
                                             found, outcome);
  if (error != MappedStores::kNotMappable) return error;
  return DosFiles::storeIfUnchanged(handle, checkedPosition, expected, bytePosition, byte, found,
                                    outcome);
}

int PosixDosFiles::size(FileHandle handle, std::uint64_t& bytes) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return errno;
  bytes = std::uint64_t(info.st_size);
  return 0;
}

int PosixDosFiles::sync(FileHandle handle) { return ::fsync(handle) == 0 ? 0 : errno; }

// Blocks allocated ahead are written in place of blocks reserved one page at a time as the
// writes arrive, which costs file systems that delay allocation about a third of a write.
int PosixDosFiles::reserve(FileHandle handle, std::uint64_t offset, std::uint64_t bytes) {
  constexpr auto kMost = std::uint64_t(std::numeric_limits<off_t>::max());
  if (bytes == 0 || offset > kMost || bytes > kMost - offset) return 0;
  if (::fallocate(handle, FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(bytes)) == 0) return 0;
  return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;  // a file system without it
}

int PosixDosFiles::startWriteback(FileHandle handle, std::uint64_t offset, std::uint64_t bytes) {
  constexpr auto kMost = std::uint64_t(std::numeric_limits<off_t>::max());
  if (bytes == 0 || offset > kMost || bytes > kMost - offset) return 0;
  if (::sync_file_range(handle, off_t(offset), off_t(bytes), SYNC_FILE_RANGE_WRITE) == 0) return 0;
  return errno == EOPNOTSUPP || errno == ENOSYS || errno == ESPIPE ? 0 : errno;
}

// Cutting a file to its own size frees the blocks allocated beyond its end.
int PosixDosFiles::releaseReserved(FileHandle handle) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return errno;
  if (::ftruncate(handle, info.st_size) != 0) return errno;
  return 0;
}

int PosixDosFiles::close(FileHandle handle) {
  mapped_.forget(handle);
  // Linux releases the descriptor even when close is interrupted; that is no failure.
  if (::close(handle) != 0 && errno != EINTR) return errno;
  return 0;
}

int PosixDosFiles::rename(const std::string& from, const std::string& to) {
  Resolved source = resolve(from);
  if (source.error != 0) return source.error;
  if (!source.exists) return ENOENT;
  Resolved target = resolve(to);
  if (target.error != 0) return target.error;
  if (target.exists) {
    // Only the source itself may match: a rename that changes nothing but the spelling.
    bool itself = target.entry == source.entry && sameDirectory(target.at.get(), source.at.get());
    if (!itself) return EEXIST;
    if (target.given == source.entry) return 0;
  }
  return renameWithoutReplacing(source.at.get(), source.entry, target.at.get(),
                                target.exists ? target.given : asciiUppered(target.given));
}

int PosixDosFiles::erase(const std::string& name) {
  Resolved where = resolve(name);
  if (where.error != 0) return where.error;
  if (!where.exists) return ENOENT;
  struct stat info {};
  if (::fstatat(where.at.get(), where.entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (S_ISREG(info.st_mode) && isReadOnly(info)) return EACCES;  // DOS keeps read-only files
  if (::unlinkat(where.at.get(), where.entry.c_str(), 0) != 0) return errno;
  return 0;
}

int PosixDosFiles::syncDirectory() {
  if (openingError_ != 0) return openingError_;
  int descriptor = ::openat(descriptor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  int error = ::fsync(descriptor) == 0 ? 0 : errno;
  ::close(descriptor);
  return error;
}

// The status of a name's entry (or, following a link, its target) through a descriptor of
// it, as an open file's status is taken: the same call gives both, so that they can be
// compared (a layer below that shifts file times, for tests, shifts both alike).
int PosixDosFiles::entryStatus(const Resolved& where, bool followLink, struct stat& info) {
  const int flags = O_PATH | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
  int descriptor = ::openat(where.at.get(), where.entry.c_str(), flags);
  if (descriptor < 0) return errno;
  int error = ::fstat(descriptor, &info) == 0 ? 0 : errno;
  ::close(descriptor);
  return error;
}

int PosixDosFiles::status(const std::string& name, FileStatus& status) {
  Resolved where = resolve(name);
  if (where.error != 0) return where.error;
  if (!where.exists) return ENOENT;
  struct stat entry {
  }, target{};
  if (int error = entryStatus(where, false, entry); error != 0) return error;
  const bool link = S_ISLNK(entry.st_mode);
  if (int error = entryStatus(where, true, target); error != 0) {
    if (!link) return error;
    target = entry;  // a link to nothing this user may reach: the link itself
  }
  status = statusOf(target);
  status.symbolicLink = link;
  return 0;
}

int PosixDosFiles::status(FileHandle handle, FileStatus& status) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return errno;
  status = statusOf(info);
  return 0;
}

int PosixDosFiles::setOwnership(FileHandle handle, const FileOwnership& ownership) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return errno;
  bool sameOwners = info.st_uid == ownership.owner && info.st_gid == ownership.group;
  if (!sameOwners && ::fchown(handle, ownership.owner, ownership.group) != 0 && errno != EPERM)
    return errno;
  // Set after the owner, as a change of owner may clear them. Never a set-ID bit: a root
  // run would otherwise make a program that runs as whoever the bits were copied for.
  if (::fchmod(handle, mode_t(ownership.permissions & 01777)) != 0) return errno;
  return 0;
}

int PosixDosFiles::replace(const std::string& from, const std::string& to) {
  Resolved source = resolve(from);
  if (source.error != 0) return source.error;
  if (!source.exists) return ENOENT;
  Resolved target = resolve(to);
  if (target.error != 0) return target.error;
  if (target.exists) {
    struct stat info {};
    if (::fstatat(target.at.get(), target.entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      return errno;
    // A symbolic link is replaced itself, never what it points at.
    if (!S_ISLNK(info.st_mode))
      if (int notRegular = regularFileError(info); notRegular != 0) return notRegular;
  }
  // A name new to the directory in capitals, as DOS stores it.
  const std::string destination = target.exists ? target.entry : asciiUppered(target.given);
  if (::renameat(source.at.get(), source.entry.c_str(), target.at.get(), destination.c_str()) != 0)
    return errno;
  return 0;
}

// The lock is on a description of the directory of its own: closing it releases the lock and
// leaves the layer's descriptor alone.
int PosixDosFiles::lockDirectory(int waitMilliseconds, FileHandle& lock) {
  if (openingError_ != 0) return openingError_;
  int descriptor = ::openat(descriptor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  constexpr int kPollMilliseconds = 50;
  for (int waited = 0;; waited += kPollMilliseconds) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
      lock = descriptor;
      return 0;
    }
    int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK || waited >= waitMilliseconds) {
      ::close(descriptor);
      return error;
    }
    struct timespec pause {
      0, kPollMilliseconds * 1000000L
    };
    ::nanosleep(&pause, nullptr);
  }
}

namespace {

// A line of /proc/locks, "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10985952 0 EOF", that is an
// exclusive lock taken with flock() on the file (a waiter's line starts "1: ->").
bool isExclusiveFlockOn(const char* line, const struct stat& file) {
  char kind[16] = {}, access[16] = {};
  unsigned major = 0, minor = 0;
  unsigned long long inode = 0;
  long pid = 0;
  if (std::sscanf(line, "%*d: %15s %*15s %15s %ld %x:%x:%llu", kind, access, &pid, &major, &minor,
                  &inode) != 6)
    return false;
  return std::string_view(kind) == "FLOCK" && std::string_view(access) == "WRITE" &&
         inode == file.st_ino && major == ::major(file.st_dev) && minor == ::minor(file.st_dev);
}

}  // namespace

int PosixDosFiles::directoryLockHeld(bool& held) {
  held = false;
  if (openingError_ != 0) return openingError_;
  struct stat directory {};
  if (::fstat(descriptor_, &directory) != 0) return errno;
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (locks == nullptr) return 0;  // no table to look in: not known to be held
  char line[256];
  while (!held && std::fgets(line, sizeof line, locks) != nullptr)
    held = isExclusiveFlockOn(line, directory);
  std::fclose(locks);
  return 0;
}

}  // namespace talvo
