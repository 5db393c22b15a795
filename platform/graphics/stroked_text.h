#pragma once
// Text in a stroked font, drawn as lines into a framebuffer. Size 4 is the font's design
// size, where one design unit is as many pixels across and down as the mode's text scale
// says; every other size scales by size / 4.

#include <string_view>

#include "platform/graphics/font_image.h"
#include "platform/graphics/framebuffer.h"

namespace talvo {

struct TextPlacement {
  int horizontal = 0;  // LeftText, CenterText, RightText
  int vertical = 2;    // BottomText, CenterText, TopText: of the capitals' height
  int size = 4;
  int scaleX = 100;  // pixels per design unit at size 4, in percent: the mode's text scale
  int scaleY = 100;
};

// Width in pixels of the text at the size: the sum of the glyphs' advances.
int strokedTextWidth(const StrokedFont& font, const TextPlacement& placement,
                     std::string_view text);
// Draws the text so that the point (x, y) stands where the placement says: the left, the
// middle or the right of the text; the cap top, the middle of the capitals or the baseline.
// Characters the font lacks are skipped.
void drawStrokedText(Framebuffer& framebuffer, const StrokedFont& font,
                     const TextPlacement& placement, int x, int y, std::string_view text,
                     std::uint8_t colour);

}  // namespace talvo
