#pragma once
// Level bytes stored through a shared mapping of the user file, a window of it at a time.
// The board may pack USER.CTL (move its callers up, cut its end) at any moment; through the
// mapping the look at a record and the store of its byte are one step, with no system call
// between them in which the board could move another caller into the place. A store never
// grows the file: a byte past its end is never written to it. A bus error, which the system
// signals when the file was cut under the mapping, ends the look as "beyond the end" rather
// than ending the program.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>

#include "platform/files/dos_files.h"

namespace talvo {

class MappedStores {
 public:
  // The answer when a file cannot be mapped (a file system without shared mappings): the
  // caller reads and writes it instead.
  static constexpr int kNotMappable = -1;

  MappedStores() = default;
  ~MappedStores();
  MappedStores(const MappedStores&) = delete;
  MappedStores& operator=(const MappedStores&) = delete;

  // As DosFiles::readAt and DosFiles::storeIfUnchanged, on the open file descriptor; 0, an
  // errno or kNotMappable.
  int readAt(int descriptor, std::uint64_t bytePosition, std::span<std::uint8_t> into,
             std::size_t& got);
  int storeIfUnchanged(int descriptor, std::uint64_t checkedPosition,
                       std::span<const std::uint8_t> expected, std::uint64_t bytePosition,
                       std::uint8_t byte, std::span<std::uint8_t> found, StoreOutcome& outcome);
  // Unmaps what is mapped of the descriptor, before it is closed.
  void forget(int descriptor);

 private:
  struct Window {
    std::uint8_t* at = nullptr;
    std::uint64_t start = 0, length = 0;  // the bytes of the file mapped
    std::uint64_t fileSize = 0;           // the file's size when they were mapped
    bool writable = false;
    bool covers(std::uint64_t from, std::uint64_t bytes) const {
      return at != nullptr && from >= start && from + bytes <= start + length &&
             from + bytes <= fileSize;
    }
  };
  // The window that holds the bytes from..from+bytes, mapped anew when none does; beyondEnd
  // when the file ends before them.
  int windowFor(int descriptor, std::uint64_t from, std::uint64_t bytes, Window*& window,
                bool& beyondEnd);
  static void unmap(Window& window);
  static int fileSizeOf(int descriptor, std::uint64_t& size);

  std::map<int, Window> windows_;
};

}  // namespace talvo
