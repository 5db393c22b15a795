#include "platform/graphics/font_image.h"

#include "platform/byte_order.h"

namespace talvo {

namespace {

constexpr std::uint8_t kMagic[4] = {'T', 'S', 'F', '1'};

void putGlyph(std::vector<std::uint8_t>& out, const Glyph& glyph) {
  std::vector<StrokePoint> points;
  for (const auto& stroke : glyph.strokes) {
    if (!points.empty()) points.push_back({kPenUp, kPenUp});
    points.insert(points.end(), stroke.begin(), stroke.end());
  }
  out.push_back(int8Byte(glyph.left));
  out.push_back(int8Byte(glyph.right));
  putUint16(out, static_cast<unsigned>(points.size()));
  for (const auto& point : points) {
    out.push_back(int8Byte(point.x));
    out.push_back(int8Byte(point.y));
  }
}

// The glyph at offset, or nullopt when its record runs past the image.
std::optional<Glyph> glyphAt(std::span<const std::uint8_t> image, std::size_t offset) {
  if (offset < kFontHeaderSize || offset + 4 > image.size()) return std::nullopt;
  std::size_t pointCount = uint16At(image, offset + 2);
  if (offset + 4 + 2 * pointCount > image.size()) return std::nullopt;
  Glyph glyph{int8At(image, offset), int8At(image, offset + 1), {{}}};
  for (std::size_t i = 0; i < pointCount; ++i) {
    StrokePoint point{int8At(image, offset + 4 + 2 * i), int8At(image, offset + 5 + 2 * i)};
    if (point.x == kPenUp) {
      glyph.strokes.emplace_back();
    } else {
      glyph.strokes.back().push_back(point);
    }
  }
  return glyph;
}

bool headerFits(std::span<const std::uint8_t> image) {
  if (image.size() < kFontHeaderSize) return false;
  for (int i = 0; i < 4; ++i) {
    if (image[i] != kMagic[i]) return false;
  }
  std::size_t count = uint16At(image, 6);
  return count > 0 && image[5] + count <= 256 && uint32At(image, 12) == image.size() &&
         kFontHeaderSize + 4 * count <= image.size();
}

}  // namespace

const Glyph* StrokedFont::glyph(unsigned char code) const {
  if (code < firstCode || code - firstCode >= static_cast<int>(glyphs.size())) return nullptr;
  return &glyphs[code - firstCode];
}

std::vector<std::uint8_t> encodeFontImage(const StrokedFont& font) {
  std::vector<std::uint8_t> out(kMagic, kMagic + 4);
  out.push_back(static_cast<std::uint8_t>(font.number));
  out.push_back(static_cast<std::uint8_t>(font.firstCode));
  putUint16(out, static_cast<unsigned>(font.glyphs.size()));
  for (int value : {font.capTop, font.baseline, font.descender, 0}) out.push_back(int8Byte(value));
  putUint32(out, 0);  // the size, once known
  std::size_t table = out.size();
  out.resize(table + 4 * font.glyphs.size());
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    setUint32(out, table + 4 * i, static_cast<std::uint32_t>(out.size()));
    putGlyph(out, font.glyphs[i]);
  }
  setUint32(out, 12, static_cast<std::uint32_t>(out.size()));
  return out;
}

std::optional<StrokedFont> decodeFontImage(std::span<const std::uint8_t> image) {
  if (!headerFits(image)) return std::nullopt;
  StrokedFont font{image[4], image[5], int8At(image, 8), int8At(image, 9), int8At(image, 10), {}};
  std::size_t count = uint16At(image, 6);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t offset = uint32At(image, kFontHeaderSize + 4 * i);
    if (offset < kFontHeaderSize + 4 * count) return std::nullopt;
    auto glyph = glyphAt(image, offset);
    if (!glyph) return std::nullopt;
    font.glyphs.push_back(std::move(*glyph));
  }
  return font;
}

}  // namespace talvo
