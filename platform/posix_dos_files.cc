/*
 * Answers each file service with ENOSYS, an ordinary error number, so a caller takes its error
 * path at the first open.
 */
#include "platform/posix_dos_files.h"

#include <cerrno>

namespace talvo {

// Placeholder until the file layer lands: every operation fails.
PosixDosFiles::PosixDosFiles(std::string directory) : directory_(std::move(directory)) {}
// The handle stays as the caller passed it and means nothing after this return.
int PosixDosFiles::open(const std::string&, OpenMode, FileHandle&) { return ENOSYS; }
// got is not written, so the result must be checked before it is used.
int PosixDosFiles::read(FileHandle, std::span<std::uint8_t>, std::size_t&) { return ENOSYS; }
int PosixDosFiles::write(FileHandle, std::span<const std::uint8_t>, std::size_t&) {
  return ENOSYS;
}
int PosixDosFiles::seek(FileHandle, std::uint64_t) { return ENOSYS; }
int PosixDosFiles::size(FileHandle, std::uint64_t&) { return ENOSYS; }
int PosixDosFiles::sync(FileHandle) { return ENOSYS; }
int PosixDosFiles::close(FileHandle) { return ENOSYS; }
int PosixDosFiles::rename(const std::string&, const std::string&) { return ENOSYS; }
int PosixDosFiles::erase(const std::string&) { return ENOSYS; }
int PosixDosFiles::syncDirectory() { return ENOSYS; }

}  // namespace talvo
