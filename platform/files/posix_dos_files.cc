#include "platform/files/posix_dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/ascii.h"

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

// The entry of directory that name stands for: the exact spelling when it exists, else the
// first matching entry in byte order; nullopt when none matches.
std::optional<std::string> findEntry(const std::string& directory, const std::string& name) {
  struct stat info {};
  if (name.empty() || name == "." || name == "..") return name;
  if (::lstat(join(directory, name).c_str(), &info) == 0) return name;
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> first;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view candidate(entry->d_name);
    if (sameIgnoringAsciiCase(candidate, name) && (!first || candidate < *first))
      first = std::string(candidate);
  }
  ::closedir(listing);
  return first;
}

bool isReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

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

PosixDosFiles::Resolved PosixDosFiles::resolve(const std::string& name) const {
  std::vector<std::string> components = splitComponents(name);
  bool absolute = !name.empty() && name[0] == '/';
  Resolved where;
  where.directory = absolute ? std::string(1, '/') : directory_;
  std::size_t first = absolute ? 1 : 0;
  for (std::size_t i = first; i + 1 < components.size(); ++i) {
    if (components[i].empty()) continue;  // "a//b" names "a/b"
    where.directory =
        join(where.directory, findEntry(where.directory, components[i]).value_or(components[i]));
  }
  where.given = components.back();
  std::optional<std::string> entry = findEntry(where.directory, where.given);
  where.exists = entry.has_value();
  where.entry = entry.value_or(where.given);
  return where;
}

int PosixDosFiles::openExisting(const std::string& path, int flags, FileHandle& handle) {
  int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
  if (descriptor < 0) return errno;
  struct stat info {};
  int error = 0;
  if (::fstat(descriptor, &info) != 0)
    error = errno;
  else if (S_ISDIR(info.st_mode))
    error = EISDIR;
  else if ((flags & O_ACCMODE) != O_RDONLY && isReadOnly(info))
    error = EACCES;
  if (error != 0) {
    ::close(descriptor);
    return error;
  }
  handle = descriptor;
  return 0;
}

int PosixDosFiles::openRegular(const std::string& path, FileHandle& handle) {
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one forever.
  int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  struct stat info {};
  int error = 0;
  if (::fstat(descriptor, &info) != 0)
    error = errno;
  else if (S_ISDIR(info.st_mode))
    error = EISDIR;
  else if (!S_ISREG(info.st_mode))
    error = kNotRegularFile;
  else if (::fcntl(descriptor, F_SETFL, 0) != 0)  // reads of a regular file block as usual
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
    int descriptor = ::open(where.path().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
  switch (mode) {
    case OpenMode::kReadExisting:
      return openExisting(where.path(), O_RDONLY, handle);
    case OpenMode::kReadWriteExisting:
      return openExisting(where.path(), O_RDWR, handle);
    case OpenMode::kCreateAnew:
      return createAnew(where, handle);
    case OpenMode::kReadRegularFile:
      return openRegular(where.path(), handle);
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
  written = 0;
  while (written < bytes.size()) {
    ssize_t count = ::write(handle, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) break;
    written += std::size_t(count);
  }
  return 0;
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

int PosixDosFiles::close(FileHandle handle) {
  // Linux releases the descriptor even when close is interrupted; that is no failure.
  if (::close(handle) != 0 && errno != EINTR) return errno;
  return 0;
}

int PosixDosFiles::rename(const std::string& from, const std::string& to) {
  Resolved source = resolve(from);
  if (!source.exists) return ENOENT;
  Resolved target = resolve(to);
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

}  // namespace talvo
