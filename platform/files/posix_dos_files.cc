#include "platform/files/posix_dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// An error of link(2) that means the file system keeps no second names for a file.
bool noHardLinks(int error) { return error == EPERM || error == ENOTSUP || error == EXDEV; }

// Renames without ever replacing an existing target, even one that appears meanwhile.
int renameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace flag: a hard link fails on an existing name too.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    int error = errno;
    ::unlink(to.c_str());
    return error;
  }
  return 0;
}

bool sameDirectory(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

PosixDosFiles::PosixDosFiles(std::string directory) : directory_(std::move(directory)) {}

int PosixDosFiles::listDirectory(const std::string& directory,
                                 std::vector<std::string>& names) const {
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return errno;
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
int PosixDosFiles::findEntry(const std::string& directory, const std::string& name,
                             std::string& entry, bool& exists) const {
  entry = name;
  exists = true;
  struct stat info {};
  if (name.empty() || name == "." || name == "..") return 0;
  if (::lstat(join(directory, name).c_str(), &info) == 0) return 0;
  if (errno != ENOENT) return errno;
  exists = false;
  std::vector<std::string> names;
  if (int error = listDirectory(directory, names); error != 0) return error;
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
  where.directory = absolute ? std::string(1, '/') : directory_;
  std::size_t first = absolute ? 1 : 0;
  for (std::size_t i = first; i + 1 < components.size(); ++i) {
    if (components[i].empty()) continue;  // "a//b" names "a/b"
    std::string entry;
    bool exists = false;
    where.error = findEntry(where.directory, components[i], entry, exists);
    if (where.error != 0) return where;
    where.directory = join(where.directory, entry);
  }
  where.given = components.back();
  where.error = findEntry(where.directory, where.given, where.entry, where.exists);
  return where;
}

// Opened without waiting (a FIFO or a device could block for ever) and kept only when it is
// a regular file; then the descriptor blocks again as a file's does.
int PosixDosFiles::openExisting(const std::string& path, int flags, FileHandle& handle) {
  int descriptor = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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

int PosixDosFiles::createAnew(const Resolved& where, FileHandle& handle) {
  if (!where.exists) {
    int descriptor =
        ::open(where.path().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (descriptor >= 0) {
      handle = descriptor;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  // An existing file: opened first, so that a read-only one is refused before it is cut.
  FileHandle existing = -1;
  if (int error = openExisting(where.path(), O_RDWR, existing); error != 0) return error;
  if (::ftruncate(existing, 0) != 0) {
    int error = errno;
    ::close(existing);
    return error;
  }
  handle = existing;
  return 0;
}

int PosixDosFiles::open(const std::string& name, OpenMode mode, FileHandle& handle) {
  Resolved where = resolve(name);
  if (where.error != 0) return where.error;
  switch (mode) {
    case OpenMode::kReadExisting:
      return openExisting(where.path(), O_RDONLY, handle);
    case OpenMode::kReadWriteExisting:
      return openExisting(where.path(), O_RDWR, handle);
    case OpenMode::kReadWriteUnlinked:
      return openExisting(where.path(), O_RDWR | O_NOFOLLOW, handle);
    case OpenMode::kCreateAnew:
      return createAnew(where, handle);
    case OpenMode::kReadRegularFile:
      return openExisting(where.path(), O_RDONLY, handle);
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

// Cutting a file to its own size frees the blocks allocated beyond its end.
int PosixDosFiles::releaseReserved(FileHandle handle) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return errno;
  if (::ftruncate(handle, info.st_size) != 0) return errno;
  return 0;
}

int PosixDosFiles::close(FileHandle handle) {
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
    bool itself = target.entry == source.entry && sameDirectory(target.directory, source.directory);
    if (!itself) return EEXIST;
    if (target.given == source.entry) return 0;
  }
  return renameWithoutReplacing(source.path(), join(target.directory, target.given));
}

int PosixDosFiles::erase(const std::string& name) {
  Resolved where = resolve(name);
  if (where.error != 0) return where.error;
  if (!where.exists) return ENOENT;
  struct stat info {};
  if (::lstat(where.path().c_str(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (S_ISREG(info.st_mode) && isReadOnly(info)) return EACCES;  // DOS keeps read-only files
  if (::unlink(where.path().c_str()) != 0) return errno;
  return 0;
}

int PosixDosFiles::syncDirectory() {
  int descriptor = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  int error = ::fsync(descriptor) == 0 ? 0 : errno;
  ::close(descriptor);
  return error;
}

int PosixDosFiles::status(const std::string& name, FileStatus& status) {
  Resolved where = resolve(name);
  if (where.error != 0) return where.error;
  if (!where.exists) return ENOENT;
  struct stat entry {
  }, target{};
  if (::lstat(where.path().c_str(), &entry) != 0) return errno;
  if (::stat(where.path().c_str(), &target) != 0) return errno;
  status = statusOf(target);
  status.symbolicLink = S_ISLNK(entry.st_mode);
  return 0;
}

int PosixDosFiles::status(FileHandle handle, FileStatus& status) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return errno;
  status = statusOf(info);
  return 0;
}

// A file system's clock moves in ticks of a few milliseconds (a jiffy) on many kernels; a
// file whose times lie within a tick or two of now is waited on until they do not.
int PosixDosFiles::settledStatus(FileHandle handle, FileStatus& status) {
  constexpr std::int64_t kTickNanoseconds = 25'000'000;
  constexpr int kMostWaits = 8;
  for (int waits = 0;; ++waits) {
    if (int error = this->status(handle, status); error != 0) return error;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    auto nanoseconds = [](std::int64_t seconds, std::int64_t part) {
      return seconds * 1'000'000'000 + part;
    };
    // Every write changes the modification time; the change time alone changes only with
    // the owner, the permissions or the names, which lose nobody's data.
    const std::int64_t modified =
        nanoseconds(status.identity.modifiedSeconds, status.identity.modifiedNanoseconds);
    if (nanoseconds(now.tv_sec, now.tv_nsec) - modified > kTickNanoseconds || waits == kMostWaits)
      return 0;
    struct timespec pause {
      0, long(kTickNanoseconds)
    };
    ::nanosleep(&pause, nullptr);
  }
}

int PosixDosFiles::setOwnership(FileHandle handle, const FileOwnership& ownership) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return errno;
  bool sameOwners = info.st_uid == ownership.owner && info.st_gid == ownership.group;
  if (!sameOwners && ::fchown(handle, ownership.owner, ownership.group) != 0 && errno != EPERM)
    return errno;
  // Set after the owner: a change of owner may clear the set-id bits.
  if (::fchmod(handle, mode_t(ownership.permissions & 07777)) != 0) return errno;
  return 0;
}

int PosixDosFiles::link(const std::string& existing, const std::string& newName) {
  Resolved source = resolve(existing);
  if (source.error != 0) return source.error;
  if (!source.exists) return ENOENT;
  Resolved target = resolve(newName);
  if (target.error != 0) return target.error;
  if (target.exists) return EEXIST;
  int error = ::link(source.path().c_str(), join(target.directory, target.given).c_str());
  if (error == 0) return 0;
  return noHardLinks(errno) ? ENOTSUP : errno;
}

int PosixDosFiles::replace(const std::string& from, const std::string& to) {
  Resolved source = resolve(from);
  if (source.error != 0) return source.error;
  if (!source.exists) return ENOENT;
  Resolved target = resolve(to);
  if (target.error != 0) return target.error;
  if (target.exists) {
    struct stat info {};
    if (::lstat(target.path().c_str(), &info) != 0) return errno;
    if (int notRegular = regularFileError(info); notRegular != 0) return notRegular;
  }
  std::string destination = target.exists ? target.path() : join(target.directory, target.given);
  if (::rename(source.path().c_str(), destination.c_str()) != 0) return errno;
  return 0;
}

int PosixDosFiles::lockDirectory(int waitMilliseconds, FileHandle& lock) {
  int descriptor = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

}  // namespace talvo
