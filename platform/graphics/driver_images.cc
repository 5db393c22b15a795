// The four built-in driver images, encoded once on first use and kept for the run.
#include "platform/graphics/driver_image.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_images.h"

namespace talvo {

std::span<const std::uint8_t> attDriverImage() {
  static const auto image = encodeDriverImage({kAttDriver, "ATT", {{640, 400, 2}}});
  return image;
}

std::span<const std::uint8_t> cgaDriverImage() {
  static const auto image = encodeDriverImage({kCgaDriver, "CGA", {{640, 200, 2}}});
  return image;
}

std::span<const std::uint8_t> egaVgaDriverImage() {
  static const auto image = encodeDriverImage(
      {kEgaVgaDriver, "EGAVGA", {{640, 200, 16}, {640, 350, 16}, {640, 480, 16}}});
  return image;
}

std::span<const std::uint8_t> hercDriverImage() {
  static const auto image = encodeDriverImage({kHercDriver, "HERC", {{720, 348, 2}}});
  return image;
}

}  // namespace talvo
