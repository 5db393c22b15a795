#pragma once
// How much of a full buffer of writes goes out at once: up to the last page boundary it
// reaches in the file, the rest (less than a page) starting the next block. File systems
// take whole pages into their cache at full speed, and a block that starts or ends within a
// page costs them about a third more.

#include <cstddef>
#include <cstdint>

namespace talvo {

inline constexpr std::uint64_t kFilePageBytes = 4096;

// The bytes to write of a block of length bytes that starts at byte start of its file; all
// of them when the block reaches no boundary.
constexpr std::size_t fullBlockLength(std::uint64_t start, std::size_t length) {
  const std::uint64_t end = (start + length) / kFilePageBytes * kFilePageBytes;
  return end > start ? std::size_t(end - start) : length;
}

static_assert(fullBlockLength(0, 5000) == 4096);
static_assert(fullBlockLength(100, 8000) == 3996);
static_assert(fullBlockLength(4000, 90) == 90);

}  // namespace talvo
