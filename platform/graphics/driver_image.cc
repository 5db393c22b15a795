#include "platform/graphics/driver_image.h"

#include "platform/byte_order.h"

namespace talvo {

namespace {

constexpr std::uint8_t kMagic[4] = {'T', 'G', 'D', '1'};
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kModeSize = 7;
constexpr std::size_t kNameSize = 8;

bool headerFits(std::span<const std::uint8_t> image) {
  if (image.size() < kHeaderSize) return false;
  for (int i = 0; i < 4; ++i) {
    if (image[i] != kMagic[i]) return false;
  }
  std::size_t count = image[13];
  return count > 0 && uint16At(image, 14) == image.size() &&
         image.size() == kHeaderSize + kModeSize * count;
}

std::optional<GraphicsMode> modeAt(std::span<const std::uint8_t> image, std::size_t at) {
  GraphicsMode mode{static_cast<int>(uint16At(image, at)),
                    static_cast<int>(uint16At(image, at + 2)), image[at + 4], image[at + 5],
                    image[at + 6]};
  bool sane = mode.width > 0 && mode.height > 0 && (mode.colours == 2 || mode.colours == 16) &&
              mode.textScaleX > 0 && mode.textScaleY > 0;
  if (!sane) return std::nullopt;
  return mode;
}

std::string trimmedName(std::span<const std::uint8_t> image) {
  std::string name(image.begin() + 5, image.begin() + 5 + kNameSize);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace

std::vector<std::uint8_t> encodeDriverImage(const DriverDescriptor& driver) {
  std::vector<std::uint8_t> out(kMagic, kMagic + 4);
  out.push_back(static_cast<std::uint8_t>(driver.number));
  std::string name = driver.name.substr(0, kNameSize);
  name.resize(kNameSize, ' ');
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(static_cast<std::uint8_t>(driver.modes.size()));
  putUint16(out, static_cast<unsigned>(kHeaderSize + kModeSize * driver.modes.size()));
  for (const auto& mode : driver.modes) {
    putUint16(out, mode.width);
    putUint16(out, mode.height);
    out.push_back(static_cast<std::uint8_t>(mode.colours));
    out.push_back(static_cast<std::uint8_t>(mode.textScaleX));
    out.push_back(static_cast<std::uint8_t>(mode.textScaleY));
  }
  return out;
}

std::optional<DriverDescriptor> decodeDriverImage(std::span<const std::uint8_t> image) {
  if (!headerFits(image)) return std::nullopt;
  DriverDescriptor driver{image[4], trimmedName(image), {}};
  for (std::size_t i = 0; i < image[13]; ++i) {
    auto mode = modeAt(image, kHeaderSize + kModeSize * i);
    if (!mode) return std::nullopt;
    driver.modes.push_back(*mode);
  }
  return driver;
}

}  // namespace talvo
