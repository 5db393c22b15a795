/*
 * Turns Hershey text lines into glyphs of pen strokes and measures the finished font. Each line is
 * stripped of its line end, its pair count is checked against its length, and its letters become
 * coordinates around 'R'. One bad line rejects the whole font. The measures come last, as they
 * need the glyph of H.
 */
#include "tools/fonts/jhf_font.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <tuple>

namespace talvo {

namespace {

constexpr std::size_t kPairsStart = 8;

std::optional<int> pairCount(std::string_view line) {
  if (line.size() < kPairsStart) return std::nullopt;
  std::string_view field = line.substr(5, 3);
  // On a blank field the search gives npos; min limits the cut to the field, and from_chars then
  // fails on nothing.
  field.remove_prefix(std::min(field.find_first_not_of(' '), field.size()));
  int count = 0;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), count);
  if (error != std::errc() || end != field.data() + field.size() || count < 1) return std::nullopt;
  return count;
}

// 'R' is 0, 'M' is -5 and 'W' is 5.
int coordinate(char letter) { return letter - 'R'; }

// Both ends start at 0, so the extent includes the line y = 0 even for an empty glyph.
std::pair<int, int> verticalExtent(const Glyph& glyph) {
  int top = 0, bottom = 0;
  for (const auto& stroke : glyph.strokes) {
    for (const auto& point : stroke) {
      top = std::min(top, point.y);
      bottom = std::max(bottom, point.y);
    }
  }
  return {top, bottom};
}

}  // namespace

std::optional<Glyph> parseJhfGlyph(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  auto count = pairCount(line);
  if (!count || line.size() < kPairsStart + 2 * static_cast<std::size_t>(*count))
    return std::nullopt;
  // The one empty stroke lets back() work before any pen lift.
  Glyph glyph{coordinate(line[kPairsStart]), coordinate(line[kPairsStart + 1]), {{}}};
  for (int i = 1; i < *count; ++i) {
    char x = line[kPairsStart + 2 * i], y = line[kPairsStart + 2 * i + 1];
    if (x == ' ' && y == 'R') {
      glyph.strokes.emplace_back();
    } else {
      glyph.strokes.back().push_back({coordinate(x), coordinate(y)});
    }
  }
  std::erase_if(glyph.strokes, [](const auto& stroke) { return stroke.empty(); });
  return glyph;
}

std::optional<StrokedFont> readJhfFont(std::istream& in, int fontNumber) {
  StrokedFont font;
  font.number = fontNumber;
  font.firstCode = 32;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line == "\r") continue;
    auto glyph = parseJhfGlyph(line);
    if (!glyph) return std::nullopt;
    font.glyphs.push_back(std::move(*glyph));
  }
  // H is code 72, so at least 41 glyphs are needed.
  const Glyph* capital = font.glyph('H');
  if (!capital) return std::nullopt;
  std::tie(font.capTop, font.baseline) = verticalExtent(*capital);
  for (const auto& glyph : font.glyphs)
    font.descender = std::max(font.descender, verticalExtent(glyph).second);
  return font;
}

}  // namespace talvo
