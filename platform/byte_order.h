/*
 * Appends, patches and reads little-endian integers in byte buffers, building the 32-bit forms
 * from smaller pieces, low byte first. Offsets are not checked here, so the caller must keep the
 * whole field inside the buffer.
 */
#pragma once
// Little-endian fields of the graphics images, read and written byte by byte.

#include <cstdint>
#include <span>
#include <vector>

namespace talvo {

inline void putUint16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

inline void putUint32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  putUint16(out, value & 0xFFFF);
  putUint16(out, value >> 16);
}

// Overwrites four bytes that already exist, at to at + 3; the vector does not grow.
inline void setUint32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

inline unsigned uint16At(std::span<const std::uint8_t> in, std::size_t at) {
  return in[at] | (in[at + 1] << 8);
}

// Bytes 78 56 34 12 (hex) give 0x5678 and 0x1234, hence 0x12345678.
inline std::uint32_t uint32At(std::span<const std::uint8_t> in, std::size_t at) {
  return uint16At(in, at) | (static_cast<std::uint32_t>(uint16At(in, at + 2)) << 16);
}

inline int int8At(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::int8_t>(in[at]);
}

// Two's complement: -1 is stored as 0xFF, which int8At reads back as -1.
inline std::uint8_t int8Byte(int value) {
  return static_cast<std::uint8_t>(static_cast<std::int8_t>(value));
}

}  // namespace talvo
