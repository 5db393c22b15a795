#pragma once
// The graphics modes the layer can enter: one for each adapter a terminal is detected as,
// EGA/VGA's 640 x 200 in 16 colours for a colour terminal and Hercules' 720 x 348 in 2 for a
// monochrome one. These are the modes that show best in a terminal's cells.
//
// Each mode's text scale keeps stroked text legible there: down, small enough that two
// lines of capitals 40 rows apart (the title) stay apart by at least one 25th of the
// screen, so that they do not run together even when 25 terminal lines show the whole
// screen; across, wide enough that letters keep roughly the font's proportions on the PC's
// 4:3 screen, but at most 2 pixels per unit so that the triplex font's parallel strokes
// still join into solid stems.

#include <array>

#include "platform/graphics/graphics.h"

namespace talvo {

struct GraphicsMode {
  int width = 0;
  int height = 0;
  int colours = 0;  // 2 or 16
  // Pixels per design unit of a stroked font at its design size, in percent, across and
  // down.
  int textScaleX = 100;
  int textScaleY = 100;
  friend bool operator==(const GraphicsMode&, const GraphicsMode&) = default;
};

// A driver of the layer and its one mode, mode 0.
struct DriverMode {
  int driver = 0;
  GraphicsMode mode;
};

inline constexpr std::array<DriverMode, 2> kDriverModes{{
    {kEgaVgaDriver, {640, 200, 16, 133, 93}},
    {kHercDriver, {720, 348, 2, 120, 76}},
}};

}  // namespace talvo
