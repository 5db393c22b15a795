/*
 * Converts driver descriptors to byte images and back. Encoding sizes the image from the mode
 * count, then writes the header and the modes in sequence. Decoding checks the whole header first
 * and then each mode, and one bad value rejects the entire image, so a caller gets a complete
 * descriptor or nothing. Both directions must keep the same field order and widths.
 */
#include "platform/graphics/driver_image.h"

#include "platform/byte_codec.h"

namespace talvo {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'T', 'G', 'D', '1'};
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kModeSize = 7;
constexpr std::size_t kNameSize = 8;

struct DriverHeader {
  std::array<std::uint8_t, 4> magic{};
  int number = 0;
  std::array<char, kNameSize> name{};
  std::size_t count = 0;
  std::size_t size = 0;
};

// The header when the image holds one whose mode count and size fit the image.
std::optional<DriverHeader> headerOf(std::span<const std::uint8_t> image) {
  ByteReader in(image);
  DriverHeader h;
  in.copyTo(std::span(h.magic));
  h.number = in.u8();
  in.copyTo(std::span(h.name));
  h.count = in.u8();
  h.size = in.u16();
  // The size must agree three ways: the stored size, the actual length and the length the count
  // implies. Three modes need exactly 16 + 7 x 3 = 37 bytes, so trailing bytes are refused too.
  bool fits = in.ok() && h.magic == kMagic && h.count > 0 && h.size == image.size() &&
              image.size() == kHeaderSize + kModeSize * h.count;
  if (!fits) return std::nullopt;
  return h;
}

// Reads at the reader's current position and moves it on by one mode, so successive calls walk the
// mode list.
std::optional<GraphicsMode> modeOf(ByteReader& in) {
  GraphicsMode mode;
  mode.width = in.u16();
  mode.height = in.u16();
  mode.colours = in.u8();
  mode.textScaleX = in.u8();
  mode.textScaleY = in.u8();
  bool sane = in.ok() && mode.width > 0 && mode.height > 0 &&
              (mode.colours == 2 || mode.colours == 16) && mode.textScaleX > 0 &&
              mode.textScaleY > 0;
  if (!sane) return std::nullopt;
  return mode;
}

std::string trimmedName(const std::array<char, kNameSize>& padded) {
  std::string name(padded.begin(), padded.end());
  // For a name of nothing but spaces the search gives npos, and npos + 1 wraps to 0, so the whole
  // string is erased.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace

std::vector<std::uint8_t> encodeDriverImage(const DriverDescriptor& driver) {
  std::size_t size = kHeaderSize + kModeSize * driver.modes.size();
  std::vector<std::uint8_t> image(size);
  ByteWriter out(image);
  out.copyFrom(std::span(kMagic));
  out.u8(static_cast<std::uint8_t>(driver.number));
  // Cut to 8 characters, then padded, so that the mode count lands at byte 13 whatever the name's
  // length.
  std::string name = driver.name.substr(0, kNameSize);
  name.resize(kNameSize, ' ');
  out.copyFrom(std::span<const char>(name));
  out.u8(static_cast<std::uint8_t>(driver.modes.size()));
  out.u16(static_cast<std::uint16_t>(size));
  for (const auto& mode : driver.modes) {
    out.u16(static_cast<std::uint16_t>(mode.width));
    out.u16(static_cast<std::uint16_t>(mode.height));
    out.u8(static_cast<std::uint8_t>(mode.colours));
    out.u8(static_cast<std::uint8_t>(mode.textScaleX));
    out.u8(static_cast<std::uint8_t>(mode.textScaleY));
  }
  return image;
}

std::optional<DriverDescriptor> decodeDriverImage(std::span<const std::uint8_t> image) {
  auto header = headerOf(image);
  if (!header) return std::nullopt;
  DriverDescriptor driver{header->number, trimmedName(header->name), {}};
  ByteReader in(image);
  in.seek(kHeaderSize);
  for (std::size_t i = 0; i < header->count; ++i) {
    auto mode = modeOf(in);
    if (!mode) return std::nullopt;
    driver.modes.push_back(*mode);
  }
  return driver;
}

}  // namespace talvo
