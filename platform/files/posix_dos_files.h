#pragma once
// The real DOS file services on a POSIX file system, rooted at one directory (GT's main
// directory: "." for the programs, a temporary directory in tests).

#include <string>
#include <vector>

#include "platform/files/dos_files.h"

namespace talvo {

class PosixDosFiles : public DosFiles {
 public:
  explicit PosixDosFiles(std::string directory);

  int open(const std::string& name, OpenMode mode, FileHandle& handle) override;
  int read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) override;
  int write(FileHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written) override;
  int seek(FileHandle handle, std::uint64_t bytePosition) override;
  int size(FileHandle handle, std::uint64_t& bytes) override;
  int sync(FileHandle handle) override;
  int reserve(FileHandle handle, std::uint64_t offset, std::uint64_t bytes) override;
  int releaseReserved(FileHandle handle) override;
  int close(FileHandle handle) override;
  int rename(const std::string& from, const std::string& to) override;
  int erase(const std::string& name) override;
  int syncDirectory() override;
  int status(const std::string& name, FileStatus& status) override;
  int status(FileHandle handle, FileStatus& status) override;
  int settledStatus(FileHandle handle, FileStatus& status) override;
  int setOwnership(FileHandle handle, const FileOwnership& ownership) override;
  int link(const std::string& existing, const std::string& newName) override;
  int replace(const std::string& from, const std::string& to) override;
  int lockDirectory(int waitMilliseconds, FileHandle& lock) override;

  // Where a DOS name lies on disk: its directory (components already resolved) and the
  // entry's name within it, the existing entry's spelling when one matches.
  struct Resolved {
    std::string directory;
    std::string entry;
    std::string given;    // the last component as the caller spelled it
    bool exists = false;  // an entry matching the name was found
    int error = 0;        // the search of a directory failed with this errno
    std::string path() const { return directory == "/" ? "/" + entry : directory + "/" + entry; }
  };
  Resolved resolve(const std::string& name) const;

 protected:
  // The names in a directory, for finding a spelling; 0 or an errno. Tests make it fail.
  virtual int listDirectory(const std::string& directory, std::vector<std::string>& names) const;

 private:
  int findEntry(const std::string& directory, const std::string& name, std::string& entry,
                bool& exists) const;
  int openExisting(const std::string& path, int flags, FileHandle& handle);
  int createAnew(const Resolved& where, FileHandle& handle);

  std::string directory_;
};

}  // namespace talvo
