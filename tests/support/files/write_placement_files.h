#pragma once
// The real file layer, noting where in its file each write began and how many bytes it
// wrote: for tests of how writers cut their output into blocks.

#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/files/posix_dos_files.h"

namespace talvo::testing {

struct WritePlacement {
  std::uint64_t at = 0;
  std::uint64_t bytes = 0;
};

class WritePlacementFiles : public PosixDosFiles {
 public:
  using PosixDosFiles::PosixDosFiles;

  int write(FileHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written) override {
    const off_t at = ::lseek(handle, 0, SEEK_CUR);  // a handle of this layer is a descriptor
    const int error = PosixDosFiles::write(handle, bytes, written);
    writes.push_back({std::uint64_t(at), written});
    return error;
  }

  int startWriteback(FileHandle handle, std::uint64_t offset, std::uint64_t bytes) override {
    const off_t end = ::lseek(handle, 0, SEEK_CUR);
    writebacks.push_back({offset, bytes});
    writtenWhenStarted.push_back(std::uint64_t(end));
    return PosixDosFiles::startWriteback(handle, offset, bytes);
  }

  // Every write, in order.
  std::vector<WritePlacement> writes;
  // Every range sent on to the disk ahead of a flush, and how far the file was written then.
  std::vector<WritePlacement> writebacks;
  std::vector<std::uint64_t> writtenWhenStarted;
};

// True when every write but the last ends on a boundary of pageBytes in its file.
inline bool blocksEndOnPages(const std::vector<WritePlacement>& writes, std::uint64_t pageBytes) {
  for (std::size_t n = 0; n + 1 < writes.size(); ++n)
    if ((writes[n].at + writes[n].bytes) % pageBytes != 0) return false;
  return true;
}

}  // namespace talvo::testing
