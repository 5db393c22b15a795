/*
 * Places a line of text and strokes it into a framebuffer. drawStrokedText turns the justified
 * point into a left edge and a baseline row, then walks the characters with a pen that counts in
 * design units. Width and drawing use the same advances and skip the same missing glyphs, so
 * centred and right-justified text lands where its width says.
 */
#include "platform/graphics/stroked_text.h"

#include <cmath>

#include "platform/graphics/graphics.h"

namespace talvo {

namespace {

// 400 is design size 4 times 100 percent. lround takes halves away from zero: 21 units at size 2
// and 100 percent are 10.5, so 11.
int scaled(int units, int size, int percent) {
  return static_cast<int>(std::lround(units * size * percent / 400.0));
}

int advance(const Glyph& glyph) { return glyph.right - glyph.left; }

int startX(const StrokedFont& font, const TextPlacement& placement, int x, std::string_view text) {
  int width = strokedTextWidth(font, placement, text);
  if (placement.horizontal == CenterText) return x - width / 2;
  if (placement.horizontal == RightText) return x - width;
  return x;
}

// The row of the baseline for a text placed at row y.
int baselineY(const StrokedFont& font, const TextPlacement& placement, int y) {
  // Rows grow downward, so the baseline lies below the cap top: with capitals 21 pixels high,
  // centring at row 100 puts it at 110.
  int capHeight = scaled(font.baseline - font.capTop, placement.size, placement.scaleY);
  if (placement.vertical == CenterText) return y + capHeight / 2;
  if (placement.vertical == TopText) return y + capHeight;
  return y;
}

// Draws one glyph with its left edge at pen x and its baseline at row baseline. Points
// are scaled from the font's origin so that neighbouring glyphs join without gaps.
void drawGlyph(Framebuffer& framebuffer, const StrokedFont& font, const Glyph& glyph, int penUnits,
               int originX, int baseline, const TextPlacement& placement, std::uint8_t colour) {
  // Rounding the whole distance once keeps errors from adding up: two advances of 5 at size 2 end
  // at 5, not at 3 + 3.
  auto pixelX = [&](int x) {
    return originX + scaled(penUnits + x - glyph.left, placement.size, placement.scaleX);
  };
  auto pixelY = [&](int y) {
    return baseline + scaled(y - font.baseline, placement.size, placement.scaleY);
  };
  for (const auto& stroke : glyph.strokes) {
    for (std::size_t i = 0; i < stroke.size(); ++i) {
      // The first point is paired with itself, so a stroke of one point still gets a line.
      const StrokePoint& from = stroke[i == 0 ? 0 : i - 1];
      framebuffer.drawLine(pixelX(from.x), pixelY(from.y), pixelX(stroke[i].x), pixelY(stroke[i].y),
                           colour);
    }
  }
}

}  // namespace

int strokedTextWidth(const StrokedFont& font, const TextPlacement& placement,
                     std::string_view text) {
  int units = 0;
  for (unsigned char code : text) {
    if (const Glyph* glyph = font.glyph(code)) units += advance(*glyph);
  }
  return scaled(units, placement.size, placement.scaleX);
}

void drawStrokedText(Framebuffer& framebuffer, const StrokedFont& font,
                     const TextPlacement& placement, int x, int y, std::string_view text,
                     std::uint8_t colour) {
  int originX = startX(font, placement, x, text);
  int baseline = baselineY(font, placement, y);
  int penUnits = 0;
  for (unsigned char code : text) {
    const Glyph* glyph = font.glyph(code);
    if (!glyph) continue;
    drawGlyph(framebuffer, font, *glyph, penUnits, originX, baseline, placement, colour);
    penUnits += advance(*glyph);
  }
}

}  // namespace talvo
