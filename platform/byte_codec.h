#pragma once
// ByteReader and ByteWriter: the little-endian numbers and fixed fields of the system's binary
// formats (GT's user record, the configuration record, the font image), read and
// written explicitly, byte by byte, over a span.
//
// Neither goes past the end of its span. A read, write, skip or seek that would is refused: it
// reads as 0, writes nothing, and leaves the reader or writer failed for good, so a decoder
// reads a whole header and checks ok() once. finished() says the walk ended exactly at the end.
//
// Both offer field(x) for each field type, so one template walk over a record's fields in file
// order serves decoding (with a reader) and encoding (with a writer), and the two cannot
// disagree about an offset. Everything is constexpr, so a walk's width can be checked by the
// compiler.
//
// Header-only and dependent on nothing but the standard library: the configuration record in
// common/ and the graphics images in platform/graphics/ both use it, and neither should depend
// on the other's layer to do so.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace talvo {

namespace byte_codec_detail {

// Keeps a position in a span of size bytes and refuses to move past its end.
class Cursor {
 public:
  constexpr explicit Cursor(std::size_t size) : size_(size) {}

  constexpr std::size_t position() const { return position_; }
  constexpr std::size_t size() const { return size_; }
  constexpr std::size_t remaining() const { return size_ - position_; }
  // No read, write, skip or seek has been refused.
  constexpr bool ok() const { return ok_; }
  // ok() and every byte walked: the format ended exactly at the end of the span.
  constexpr bool finished() const { return ok_ && position_ == size_; }

  constexpr void seek(std::size_t at) {
    if (ok_ && at <= size_) {
      position_ = at;
    } else {
      ok_ = false;
    }
  }
  constexpr void skip(std::size_t count) { take(count); }

 protected:
  // True, and the position moved on, when count more bytes are there; false for good otherwise.
  constexpr bool take(std::size_t count) {
    if (!ok_ || count > remaining()) {
      ok_ = false;
      return false;
    }
    position_ += count;
    return true;
  }

 private:
  std::size_t size_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

}  // namespace byte_codec_detail

class ByteReader : public byte_codec_detail::Cursor {
 public:
  constexpr explicit ByteReader(std::span<const std::uint8_t> bytes)
      : Cursor(bytes.size()), bytes_(bytes) {}

  constexpr std::uint8_t u8() { return static_cast<std::uint8_t>(little(1)); }
  constexpr std::int8_t i8() { return static_cast<std::int8_t>(little(1)); }
  constexpr std::uint16_t u16() { return static_cast<std::uint16_t>(little(2)); }
  constexpr std::int16_t i16() { return static_cast<std::int16_t>(little(2)); }
  constexpr std::uint32_t u32() { return little(4); }
  constexpr std::int32_t i32() { return static_cast<std::int32_t>(little(4)); }

  // The next out.size() bytes into out, as they are; out stays as it was when refused.
  template <typename Byte, std::size_t Extent>
  constexpr void copyTo(std::span<Byte, Extent> out) {
    std::size_t at = position();
    if (!take(out.size())) return;
    static_assert(sizeof(Byte) == 1);
    // memcpy where it may be used: the sweep copies the fields of every record it reads.
    if (std::is_constant_evaluated()) {
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<Byte>(bytes_[at + i]);
    } else if (!out.empty()) {
      std::memcpy(out.data(), &bytes_[at], out.size());
    }
  }

  // The two-way field forms of a record walk.
  constexpr void field(std::uint8_t& value) { value = u8(); }
  constexpr void field(std::int16_t& value) { value = i16(); }
  constexpr void field(std::int32_t& value) { value = i32(); }
  template <typename Byte, std::size_t N>
  constexpr void field(std::array<Byte, N>& value) {
    copyTo(std::span<Byte, N>(value));
  }
  // An unsigned 16-bit number held in a wider field: 0 to 65535.
  constexpr void unsigned16Field(std::int32_t& value) { value = u16(); }

 private:
  constexpr std::uint32_t little(std::size_t width) {
    std::size_t at = position();
    if (!take(width)) return 0;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t(bytes_[at + i]) << (8 * i);
    return value;
  }

  std::span<const std::uint8_t> bytes_;
};

class ByteWriter : public byte_codec_detail::Cursor {
 public:
  constexpr explicit ByteWriter(std::span<std::uint8_t> bytes)
      : Cursor(bytes.size()), bytes_(bytes) {}

  constexpr void u8(std::uint8_t value) { little(value, 1); }
  constexpr void i8(std::int8_t value) { little(static_cast<std::uint8_t>(value), 1); }
  constexpr void u16(std::uint16_t value) { little(value, 2); }
  constexpr void i16(std::int16_t value) { little(static_cast<std::uint16_t>(value), 2); }
  constexpr void u32(std::uint32_t value) { little(value, 4); }
  constexpr void i32(std::int32_t value) { little(static_cast<std::uint32_t>(value), 4); }

  // in's bytes as they are; nothing is written when refused.
  template <typename Byte, std::size_t Extent>
  constexpr void copyFrom(std::span<const Byte, Extent> in) {
    std::size_t at = position();
    if (!take(in.size())) return;
    static_assert(sizeof(Byte) == 1);
    if (std::is_constant_evaluated()) {
      for (std::size_t i = 0; i < in.size(); ++i) bytes_[at + i] = static_cast<std::uint8_t>(in[i]);
    } else if (!in.empty()) {
      std::memcpy(&bytes_[at], in.data(), in.size());
    }
  }

  // The two-way field forms of a record walk.
  constexpr void field(const std::uint8_t& value) { u8(value); }
  constexpr void field(const std::int16_t& value) { i16(value); }
  constexpr void field(const std::int32_t& value) { i32(value); }
  template <typename Byte, std::size_t N>
  constexpr void field(const std::array<Byte, N>& value) {
    copyFrom(std::span<const Byte, N>(value));
  }
  // An unsigned 16-bit number held in a wider field: its low 16 bits.
  constexpr void unsigned16Field(const std::int32_t& value) {
    u16(static_cast<std::uint16_t>(value));
  }

 private:
  constexpr void little(std::uint32_t value, std::size_t width) {
    std::size_t at = position();
    if (!take(width)) return;
    for (std::size_t i = 0; i < width; ++i) bytes_[at + i] = std::uint8_t(value >> (8 * i));
  }

  std::span<std::uint8_t> bytes_;
};

}  // namespace talvo
