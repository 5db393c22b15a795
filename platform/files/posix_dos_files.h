#pragma once
// The real DOS file services on a POSIX file system, rooted at one directory (GT's main
// directory: "." for the programs, a temporary directory in tests). The directory is opened
// once, when the layer is made; every name is then resolved relative to that descriptor, so
// a directory renamed or replaced meanwhile changes nothing the layer does.

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/files/dos_files.h"
#include "platform/files/mapped_stores.h"

namespace talvo {

// A descriptor of a directory, closed with this when it was opened for it (not when it is
// the layer's own).
class DirectoryDescriptor {
 public:
  DirectoryDescriptor() = default;
  DirectoryDescriptor(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {}
  DirectoryDescriptor(DirectoryDescriptor&& other) noexcept { *this = std::move(other); }
  DirectoryDescriptor& operator=(DirectoryDescriptor&& other) noexcept;
  DirectoryDescriptor(const DirectoryDescriptor&) = delete;
  DirectoryDescriptor& operator=(const DirectoryDescriptor&) = delete;
  ~DirectoryDescriptor();
  int get() const { return descriptor_; }

 private:
  int descriptor_ = -1;
  bool owned_ = false;
};

class PosixDosFiles : public DosFiles {
 public:
  // Opens directory; when that fails, every call about a name in it fails with its errno.
  explicit PosixDosFiles(std::string directory);
  ~PosixDosFiles() override;
  PosixDosFiles(const PosixDosFiles&) = delete;
  PosixDosFiles& operator=(const PosixDosFiles&) = delete;

  int open(const std::string& name, OpenMode mode, FileHandle& handle) override;
  int read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) override;
  int write(FileHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written) override;
  int seek(FileHandle handle, std::uint64_t bytePosition) override;
  int writeAt(FileHandle handle, std::uint64_t bytePosition, std::span<const std::uint8_t> bytes,
              std::size_t& written) override;
  // Through a shared mapping of the file, a window at a time (mapped_stores.h); where the
  // file cannot be mapped, as DosFiles does it.
  int readAt(FileHandle handle, std::uint64_t bytePosition, std::span<std::uint8_t> into,
             std::size_t& got) override;
  int storeIfUnchanged(FileHandle handle, std::uint64_t checkedPosition,
                       std::span<const std::uint8_t> expected, std::uint64_t bytePosition,
                       std::uint8_t byte, std::span<std::uint8_t> found,
                       StoreOutcome& outcome) override;
  int size(FileHandle handle, std::uint64_t& bytes) override;
  int sync(FileHandle handle) override;
  int reserve(FileHandle handle, std::uint64_t offset, std::uint64_t bytes) override;
  int releaseReserved(FileHandle handle) override;
  int startWriteback(FileHandle handle, std::uint64_t offset, std::uint64_t bytes) override;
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

  // Where a DOS name lies on disk: its directory (components already resolved, held open)
  // and the entry's name within it, the existing entry's spelling when one matches.
  struct Resolved {
    std::string directory;  // for messages: the path the directory was reached by
    DirectoryDescriptor at;
    std::string entry;
    std::string given;    // the last component as the caller spelled it
    bool exists = false;  // an entry matching the name was found
    int error = 0;        // the search of a directory failed with this errno
    std::string path() const { return directory == "/" ? "/" + entry : directory + "/" + entry; }
  };
  Resolved resolve(const std::string& name) const;

 protected:
  // The names in a directory (open as directory, reached by the path given), for finding a
  // spelling; 0 or an errno. Tests make it fail.
  virtual int listDirectory(int directory, const std::string& path,
                            std::vector<std::string>& names) const;

 private:
  int findEntry(int directory, const std::string& path, const std::string& name, std::string& entry,
                bool& exists) const;
  int openExisting(const Resolved& where, int flags, FileHandle& handle);
  int openForWriting(const std::string& name, bool followLink, FileHandle& handle);
  int createAnew(const std::string& name, FileHandle& handle);
  static int entryStatus(const Resolved& where, bool followLink, struct stat& info);

  MappedStores mapped_;
  std::string directory_;
  int descriptor_ = -1;   // the directory, open for the layer's life
  int openingError_ = 0;  // why it could not be opened
};

}  // namespace talvo
