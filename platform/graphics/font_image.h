#pragma once
// Stroked fonts and their images: the outline of every glyph as pen strokes on a grid of
// design units, and the byte image of a font that is built into the program and
// registered with the graphics layer.
//
// Image layout, numbers little-endian:
//   0  4  magic "TSF1"
//   4  1  font number (TriplexFont for the built-in font)
//   5  1  code of the first glyph
//   6  2  glyph count
//   8  1  cap top (signed design units, y grows downwards)
//   9  1  baseline
//  10  1  lowest descender
//  11  1  0
//  12  4  size of the whole image in bytes
//  16  4 x count  offset of each glyph from the start of the image
// Each glyph: left edge (signed), right edge (signed), point count (2 bytes), then the
// points as signed x, y byte pairs; the pair (-128, -128) lifts the pen.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace talvo {

struct StrokePoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const StrokePoint&, const StrokePoint&) = default;
};

struct Glyph {
  int left = 0;   // the pen starts here ...
  int right = 0;  // ... and moves on from here: the advance is right - left
  std::vector<std::vector<StrokePoint>> strokes;  // each one drawn as connected lines
};

struct StrokedFont {
  int number = 0;
  int firstCode = 32;
  int capTop = 0;
  int baseline = 0;
  int descender = 0;
  std::vector<Glyph> glyphs;  // for the codes firstCode, firstCode + 1, ...

  // The glyph of a character code, nullptr when the font has none.
  const Glyph* glyph(unsigned char code) const;
};

inline constexpr int kPenUp = -128;
inline constexpr std::size_t kFontHeaderSize = 16;

std::vector<std::uint8_t> encodeFontImage(const StrokedFont& font);
// The font of a well-formed image; nullopt when the header, the glyph count or any glyph
// offset or length does not fit the image.
std::optional<StrokedFont> decodeFontImage(std::span<const std::uint8_t> image);

}  // namespace talvo
