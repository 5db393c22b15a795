#pragma once
// The file layer's test double: forwards every call to a real layer (in a scratch
// directory) and can make a chosen operation on a chosen file fail with a chosen error.
// It logs every call, so tests can check which file operations happened and in what order.

#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace talvo::testing {

enum class FileOperation { kOpen, kRead, kWrite, kSeek, kSize, kSync, kClose, kRename, kErase,
                           kSyncDirectory };

struct FileEvent {
  FileOperation operation;
  std::string name;  // the file the call was about (rename: the source)
  int result;        // 0 or the errno returned
};

class FaultInjectingFiles : public DosFiles {
 public:
  explicit FaultInjectingFiles(DosFiles& inner);

  // The occurrence-th call (from 1) of operation on the file called name (any case) fails
  // with error and does nothing.
  void failOn(FileOperation operation, const std::string& name, int error, int occurrence = 1);
  const std::vector<FileEvent>& log() const { return log_; }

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
  DosFiles& inner_;
  std::vector<FileEvent> log_;
};

}  // namespace talvo::testing
