// The four built-in driver images, encoded once on first use and kept for the run.
//
// Each mode's text scale keeps stroked text legible there: down, small enough that two
// lines of capitals 40 rows apart (the title) stay apart by at least one 25th of the
// screen, so that they do not run together even when 25 terminal lines show the whole
// screen; across, wide enough that letters keep roughly the font's proportions on the PC's
// 4:3 screen, but at most 2 pixels per unit so that the triplex font's parallel strokes
// still join into solid stems.
#include "platform/graphics/driver_image.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_images.h"

namespace talvo {

std::span<const std::uint8_t> attDriverImage() {
  static const auto image = encodeDriverImage({kAttDriver, "ATT", {{640, 400, 2, 85, 70}}});
  return image;
}

std::span<const std::uint8_t> cgaDriverImage() {
  static const auto image = encodeDriverImage({kCgaDriver, "CGA", {{640, 200, 2, 133, 93}}});
  return image;
}

std::span<const std::uint8_t> egaVgaDriverImage() {
  static const auto image = encodeDriverImage(
      {kEgaVgaDriver,
       "EGAVGA",
       {{640, 200, 16, 133, 93}, {640, 350, 16, 105, 76}, {640, 480, 16, 58, 58}}});
  return image;
}

std::span<const std::uint8_t> hercDriverImage() {
  static const auto image = encodeDriverImage({kHercDriver, "HERC", {{720, 348, 2, 120, 76}}});
  return image;
}

}  // namespace talvo
