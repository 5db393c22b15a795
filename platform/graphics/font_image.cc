/*
 * Converts stroked fonts to byte images and back, and looks up glyphs by character code. Encoding
 * flattens each glyph's strokes into one point list first, because the offset table precedes the
 * glyphs and needs their sizes. Decoding checks the header, then follows each table offset to its
 * glyph and splits the points into strokes again at the pen lifts. Any misfit rejects the whole
 * font.
 */
#include "platform/graphics/font_image.h"

#include "platform/byte_codec.h"

namespace talvo {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'T', 'S', 'F', '1'};
constexpr std::size_t kGlyphHeaderSize = 4;  // left, right, point count
constexpr std::size_t kPointSize = 2;
constexpr std::size_t kOffsetSize = 4;

// A glyph's strokes as one list of points, strokes parted by a pen lift.
std::vector<StrokePoint> penPath(const Glyph& glyph) {
  std::vector<StrokePoint> points;
  for (const auto& stroke : glyph.strokes) {
    // The lift goes between strokes only: strokes of 2 and 3 points give a path of 2 + 1 + 3 = 6
    // points.
    if (!points.empty()) points.push_back({kPenUp, kPenUp});
    points.insert(points.end(), stroke.begin(), stroke.end());
  }
  return points;
}

std::size_t glyphImageSize(const std::vector<StrokePoint>& path) {
  return kGlyphHeaderSize + kPointSize * path.size();
}

void putGlyph(ByteWriter& out, const Glyph& glyph, const std::vector<StrokePoint>& path) {
  out.i8(static_cast<std::int8_t>(glyph.left));
  out.i8(static_cast<std::int8_t>(glyph.right));
  out.u16(static_cast<std::uint16_t>(path.size()));
  for (const auto& point : path) {
    out.i8(static_cast<std::int8_t>(point.x));
    out.i8(static_cast<std::int8_t>(point.y));
  }
}

// The glyph at offset, or nullopt when its record runs past the image.
std::optional<Glyph> glyphAt(std::span<const std::uint8_t> image, std::size_t offset) {
  if (offset < kFontHeaderSize) return std::nullopt;
  ByteReader in(image);
  in.seek(offset);
  // The braces read left before right, and the stroke list starts with one empty stroke so that
  // back() below has a place for the first point. A glyph without points therefore decodes to one
  // empty stroke.
  Glyph glyph{in.i8(), in.i8(), {{}}};
  std::size_t pointCount = in.u16();
  // The point count is checked against the bytes left before the loop, which then needs no check
  // of its own.
  if (!in.ok() || kPointSize * pointCount > in.remaining()) return std::nullopt;
  for (std::size_t i = 0; i < pointCount; ++i) {
    StrokePoint point{in.i8(), in.i8()};
    // Only x is tested, so -128 cannot serve as the x of a drawn point.
    if (point.x == kPenUp) {
      glyph.strokes.emplace_back();
    } else {
      glyph.strokes.back().push_back(point);
    }
  }
  return glyph;
}

struct FontHeader {
  std::array<std::uint8_t, 4> magic{};
  int number = 0;
  int firstCode = 0;
  std::size_t count = 0;
  int capTop = 0;
  int baseline = 0;
  int descender = 0;
  std::uint32_t size = 0;
};

// The header when the image holds one that fits it, with the offset table after it.
std::optional<FontHeader> headerOf(std::span<const std::uint8_t> image) {
  ByteReader in(image);
  FontHeader h;
  in.copyTo(std::span(h.magic));
  h.number = in.u8();
  h.firstCode = in.u8();
  h.count = in.u16();
  h.capTop = in.i8();
  h.baseline = in.i8();
  h.descender = in.i8();
  in.skip(1);
  h.size = in.u32();
  // The last code must fit a character: with a first code of 32, at most 224 glyphs are accepted.
  // The offset table must also lie wholly inside the image.
  bool fits = in.ok() && h.magic == kMagic && h.count > 0 && h.firstCode + h.count <= 256 &&
              h.size == image.size() && kFontHeaderSize + kOffsetSize * h.count <= image.size();
  if (!fits) return std::nullopt;
  return h;
}

}  // namespace

const Glyph* StrokedFont::glyph(unsigned char code) const {
  // The index is the distance from the first code: with firstCode 32, code 65 is glyph 33. The
  // pointer leads into glyphs and holds only while that vector is unchanged.
  if (code < firstCode || code - firstCode >= static_cast<int>(glyphs.size())) return nullptr;
  return &glyphs[code - firstCode];
}

std::vector<std::uint8_t> encodeFontImage(const StrokedFont& font) {
  std::vector<std::vector<StrokePoint>> paths;
  for (const auto& glyph : font.glyphs) paths.push_back(penPath(glyph));
  std::size_t glyphsStart = kFontHeaderSize + kOffsetSize * font.glyphs.size();
  std::size_t size = glyphsStart;
  for (const auto& path : paths) size += glyphImageSize(path);

  std::vector<std::uint8_t> image(size);
  ByteWriter out(image);
  out.copyFrom(std::span(kMagic));
  out.u8(static_cast<std::uint8_t>(font.number));
  out.u8(static_cast<std::uint8_t>(font.firstCode));
  out.u16(static_cast<std::uint16_t>(font.glyphs.size()));
  // The final 0 fills byte 11, which headerOf skips.
  for (int value : {font.capTop, font.baseline, font.descender, 0}) {
    out.i8(static_cast<std::int8_t>(value));
  }
  out.u32(static_cast<std::uint32_t>(size));
  // The offsets must advance by the sizes putGlyph will write. With two glyphs the table ends at
  // 16 + 4 x 2 = 24; a first glyph of 6 points takes 4 + 2 x 6 = 16 bytes, so the second starts at
  // 40.
  std::size_t offset = glyphsStart;
  for (const auto& path : paths) {
    out.u32(static_cast<std::uint32_t>(offset));
    offset += glyphImageSize(path);
  }
  for (std::size_t i = 0; i < paths.size(); ++i) putGlyph(out, font.glyphs[i], paths[i]);
  return image;
}

std::optional<StrokedFont> decodeFontImage(std::span<const std::uint8_t> image) {
  auto header = headerOf(image);
  if (!header) return std::nullopt;
  StrokedFont font{header->number,   header->firstCode, header->capTop,
                   header->baseline, header->descender, {}};
  std::size_t tableEnd = kFontHeaderSize + kOffsetSize * header->count;
  ByteReader table(image);
  table.seek(kFontHeaderSize);
  for (std::size_t i = 0; i < header->count; ++i) {
    std::size_t offset = table.u32();
    // A glyph may not begin inside the header or the table itself.
    if (offset < tableEnd) return std::nullopt;
    auto glyph = glyphAt(image, offset);
    if (!glyph) return std::nullopt;
    font.glyphs.push_back(std::move(*glyph));
  }
  return font;
}

}  // namespace talvo
