#pragma once
// Reads a Hershey font in its .jhf text form, the source of the fonts built into the
// program: one glyph per line, for the codes 32, 33, ... in order. A line holds a 5-column
// glyph number, a 3-column count of coordinate pairs, then the pairs as letters, each the
// offset from 'R'; the first pair gives the left and right edges, " R" lifts the pen.

#include <istream>
#include <optional>
#include <string_view>

#include "platform/graphics/font_image.h"

namespace talvo {

// The glyph of one line; nullopt when the line is shorter than its count says.
std::optional<Glyph> parseJhfGlyph(std::string_view line);
// The whole font, its cap top and baseline taken from the letter H and its descender
// from the lowest point; nullopt when any line is malformed or there are no glyphs.
std::optional<StrokedFont> readJhfFont(std::istream& in, int fontNumber);

}  // namespace talvo
