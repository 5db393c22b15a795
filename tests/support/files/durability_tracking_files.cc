/*
 * Passes each call on to the inner layer and updates its picture of the disk in two places: a
 * successful sync keeps the file's bytes under its inode, and a successful syncDirectory keeps
 * which name leads to which inode. afterPowerLoss joins the two maps, so a name and its bytes
 * become durable independently of each other. The constructor fills both maps from the directory
 * as it stands, so a file must be there before construction to count as flushed.
 */
#include "tests/support/files/durability_tracking_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace talvo::testing {

namespace {
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// pread takes its own offset and leaves the descriptor's position alone, so a snapshot in the
// middle of a run doesn't disturb the caller's next read or write. A file of 70000 bytes comes in
// as 65536, then 4464, then 0, which ends the loop.
std::string contentOfDescriptor(int descriptor) {
  std::string bytes;
  char buffer[65536];
  for (off_t at = 0;;) {
    ssize_t got = ::pread(descriptor, buffer, sizeof buffer, at);
    if (got <= 0) break;
    bytes.append(buffer, std::size_t(got));
    at += got;
  }
  return bytes;
}
}  // namespace

DurabilityTrackingFiles::DurabilityTrackingFiles(DosFiles& inner, std::string directory)
    : inner_(inner), directory_(std::move(directory)) {
  recordDirectory();
  for (const auto& [name, inode] : durableNames_) recordContent(inode, directory_ + "/" + name);
}

void DurabilityTrackingFiles::recordDirectory() {
  durableNames_.clear();
  for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
    struct stat info {};
    // lstat doesn't follow symbolic links, so a link is left out, as are subdirectories.
    if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
      durableNames_[entry.path().filename().string()] = info.st_ino;
  }
}

void DurabilityTrackingFiles::recordContent(ino_t inode, const std::string& path) {
  durableContent_[inode] = contentOf(path);
}

std::map<std::string, std::string> DurabilityTrackingFiles::afterPowerLoss() const {
  std::map<std::string, std::string> files;
  for (const auto& [name, inode] : durableNames_) {
    auto content = durableContent_.find(inode);
    // A file never flushed comes back empty: its blocks were never allocated.
    files[name] = content == durableContent_.end() ? std::string() : content->second;
  }
  return files;
}

int DurabilityTrackingFiles::sync(FileHandle handle) {
  int result = inner_.sync(handle);
  // A failed flush leaves the bytes of the last successful one in place.
  if (result == 0) {
    struct stat info {};
    if (::fstat(handle, &info) == 0) durableContent_[info.st_ino] = contentOfDescriptor(handle);
  }
  return result;
}

int DurabilityTrackingFiles::syncDirectory() {
  int result = inner_.syncDirectory();
  // Until this runs, a file replaced by a rename still has its old inode under its name, and
  // durableContent_ still holds that inode's old bytes. Afterwards the name leads to the new inode
  // and to whatever was last synced there.
  if (result == 0) recordDirectory();
  return result;
}

// From here on calls are only forwarded: neither map changes before the next flush.
int DurabilityTrackingFiles::open(const std::string& name, OpenMode mode, FileHandle& handle) {
  return inner_.open(name, mode, handle);
}
int DurabilityTrackingFiles::read(FileHandle handle, std::span<std::uint8_t> into,
                                  std::size_t& got) {
  return inner_.read(handle, into, got);
}
int DurabilityTrackingFiles::write(FileHandle handle, std::span<const std::uint8_t> bytes,
                                   std::size_t& written) {
  return inner_.write(handle, bytes, written);
}
int DurabilityTrackingFiles::seek(FileHandle handle, std::uint64_t bytePosition) {
  return inner_.seek(handle, bytePosition);
}
int DurabilityTrackingFiles::writeAt(FileHandle handle, std::uint64_t bytePosition,
                                     std::span<const std::uint8_t> bytes, std::size_t& written) {
  return inner_.writeAt(handle, bytePosition, bytes, written);
}
int DurabilityTrackingFiles::size(FileHandle handle, std::uint64_t& bytes) {
  return inner_.size(handle, bytes);
}
int DurabilityTrackingFiles::close(FileHandle handle) { return inner_.close(handle); }
int DurabilityTrackingFiles::rename(const std::string& from, const std::string& to) {
  return inner_.rename(from, to);
}
int DurabilityTrackingFiles::erase(const std::string& name) { return inner_.erase(name); }
int DurabilityTrackingFiles::status(const std::string& name, FileStatus& status) {
  return inner_.status(name, status);
}
int DurabilityTrackingFiles::status(FileHandle handle, FileStatus& status) {
  return inner_.status(handle, status);
}
int DurabilityTrackingFiles::setOwnership(FileHandle handle, const FileOwnership& ownership) {
  return inner_.setOwnership(handle, ownership);
}
int DurabilityTrackingFiles::replace(const std::string& from, const std::string& to) {
  return inner_.replace(from, to);
}
int DurabilityTrackingFiles::lockDirectory(int waitMilliseconds, FileHandle& lock) {
  return inner_.lockDirectory(waitMilliseconds, lock);
}

int DurabilityTrackingFiles::directoryLockHeld(bool& held) {
  return inner_.directoryLockHeld(held);
}

}  // namespace talvo::testing
