#pragma once
// A crash simulation in the manner of a fault-injection environment: a file layer that
// forwards every call to a real one (the fault-injecting double over a scratch directory,
// whose handles are descriptors) and keeps, beside it, what a power loss would leave on the
// disk: a file's bytes only as they were when the file was last flushed (sync), and the
// directory's names only as they were when the directory was last flushed (syncDirectory).
// Creations, renames, links and erasures not yet flushed are lost with the power, as are
// bytes written since a file's last flush.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/files/dos_files.h"

namespace talvo::testing {

class DurabilityTrackingFiles : public DosFiles {
 public:
  // directory is the real directory behind inner; what it holds now counts as on the disk.
  DurabilityTrackingFiles(DosFiles& inner, std::string directory);

  // What the directory would hold after a power loss now and a reboot: name -> bytes.
  std::map<std::string, std::string> afterPowerLoss() const;

  int open(const std::string& name, OpenMode mode, FileHandle& handle) override;
  int read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) override;
  int write(FileHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written) override;
  int seek(FileHandle handle, std::uint64_t bytePosition) override;
  int writeAt(FileHandle handle, std::uint64_t bytePosition, std::span<const std::uint8_t> bytes,
              std::size_t& written) override;
  int size(FileHandle handle, std::uint64_t& bytes) override;
  int sync(FileHandle handle) override;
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
  void recordDirectory();  // the names on the disk now become the durable ones
  void recordContent(ino_t inode, const std::string& path);

  DosFiles& inner_;
  std::string directory_;
  std::map<std::string, ino_t> durableNames_;    // name -> inode, as last flushed
  std::map<ino_t, std::string> durableContent_;  // inode -> bytes, as last flushed
};

}  // namespace talvo::testing
