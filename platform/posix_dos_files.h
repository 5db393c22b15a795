#pragma once
// The real DOS file services on a POSIX file system, rooted at one directory (GT's main
// directory: "." for the programs, a temporary directory in tests).

#include <string>

#include "platform/dos_files.h"

namespace talvo {

class PosixDosFiles : public DosFiles {
 public:
  explicit PosixDosFiles(std::string directory);

  int open(const std::string& name, OpenMode mode, FileHandle& handle) override;
  int read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) override;
  int write(FileHandle handle, std::span<const std::uint8_t> bytes,
            std::size_t& written) override;
  int seek(FileHandle handle, std::uint64_t bytePosition) override;
  int size(FileHandle handle, std::uint64_t& bytes) override;
  int sync(FileHandle handle) override;
  int close(FileHandle handle) override;
  int rename(const std::string& from, const std::string& to) override;
  int erase(const std::string& name) override;
  int syncDirectory() override;

 private:
  std::string directory_;
};

}  // namespace talvo
