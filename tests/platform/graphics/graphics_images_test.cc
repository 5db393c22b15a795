// The font image and the drivers' modes: the built-in font decodes to what the title needs,
// the checks refuse an image whose header, count or offsets do not fit, and each driver
// offers its adapter's mode.
#include "platform/graphics/graphics_images.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/byte_codec.h"
#include "platform/graphics/font_image.h"
#include "platform/graphics/framebuffer_graphics.h"
#include "platform/graphics/graphics_modes.h"
#include "tests/support/graphics/capturing_graphics_device.h"
#include "tools/fonts/jhf_font.h"

namespace talvo::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Glyphs are found by character code counted from firstCode, so 96 of them starting at 32 reach
// code 127, one past the tilde at 126.
TEST(BuiltInFonts, HoldTheCharactersFromSpaceToTildeUnderTheirNumbers) {
  auto font = decodeFontImage(triplexFontImage());
  ASSERT_TRUE(font);
  EXPECT_EQ(font->number, TriplexFont);
  EXPECT_EQ(font->firstCode, 32);
  EXPECT_EQ(font->glyphs.size(), 96u);
  // Vertical positions grow downwards: the top of the capitals has the smaller number, which is
  // why a height is baseline minus capTop.
  EXPECT_LT(font->capTop, font->baseline);
  ASSERT_NE(font->glyph('T'), nullptr);
  EXPECT_FALSE(font->glyph('T')->strokes.empty());
}

TEST(BuiltInFonts, TriplexCapitalsAre21UnitsHigh) {
  auto font = decodeFontImage(triplexFontImage());
  ASSERT_TRUE(font);
  EXPECT_EQ(font->baseline - font->capTop,
            21);  // 31.5 pixels at size 6: the texts 40 apart stay apart
}

TEST(JhfFont, ReadsEdgesStrokesAndPenUps) {
  // The letter "T" of a simplex font: edges J and Z, two strokes.
  auto glyph = parseJhfGlyph(" 2020  6JZRFRR RMIWO\r");
  ASSERT_TRUE(glyph);
  EXPECT_EQ(glyph->left, -8);
  EXPECT_EQ(glyph->right, 8);
  ASSERT_EQ(glyph->strokes.size(), 2u);
  EXPECT_EQ(glyph->strokes[0], (std::vector<StrokePoint>{{0, -12}, {0, 0}}));
  EXPECT_EQ(glyph->strokes[1], (std::vector<StrokePoint>{{-5, -9}, {5, -3}}));
}

// Six pairs need twelve characters and the first line has eleven; the second ends before its
// count. In the third case the first glyph is whole, yet one bad line refuses the entire font.
TEST(JhfFont, RefusesALineShorterThanItsCount) {
  EXPECT_FALSE(parseJhfGlyph(" 2020  6JZRFRR RMIW"));
  EXPECT_FALSE(parseJhfGlyph(" 2020"));
  std::istringstream font(" 2020  6JZRFRR RMIWO\n 2021  9JZRF\n");
  EXPECT_FALSE(readJhfFont(font, TriplexFont));
}

// Same bytes out as in: the built-in image decodes to what encodes back to it exactly.
TEST(BuiltInImages, EncodeBackToTheSameBytes) {
  auto image = triplexFontImage();
  auto font = decodeFontImage(image);
  ASSERT_TRUE(font);
  EXPECT_EQ(encodeFontImage(*font), Bytes(image.begin(), image.end())) << font->number;
}

constexpr int kTestFontNumber = 2;  // any number but the built-in font's

// Two glyphs, for codes 65 and 66: one with two strokes and one with none, so an empty glyph goes
// through the codec as well. The faults below damage the encoded form of this font and rely on its
// having exactly two glyphs.
StrokedFont smallTestFont() {
  StrokedFont font;
  font.number = kTestFontNumber;
  font.firstCode = 65;
  font.capTop = -12;
  font.baseline = 9;
  font.descender = 16;
  font.glyphs.push_back({-5, 6, {{{0, -12}, {4, 9}}, {{-3, 0}, {3, 0}}}});
  font.glyphs.push_back({-4, 4, {}});
  return font;
}

TEST(FontImage, DecodesWhatWasEncoded) {
  StrokedFont font = smallTestFont();
  auto decoded = decodeFontImage(encodeFontImage(font));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->number, kTestFontNumber);
  EXPECT_EQ(decoded->firstCode, 65);
  EXPECT_EQ(decoded->descender, 16);
  ASSERT_EQ(decoded->glyphs.size(), 2u);
  EXPECT_EQ(decoded->glyphs[0].strokes, font.glyphs[0].strokes);
  EXPECT_EQ(decoded->glyphs[0].right, 6);
  // 'C' is 67, the first code after the two glyphs.
  EXPECT_EQ(decoded->glyph('C'), nullptr);
}

void putUint32(Bytes& image, std::size_t at, std::uint32_t value) {
  ByteWriter out(image);
  out.seek(at);
  out.u32(value);
}

std::uint32_t uint32At(const Bytes& image, std::size_t at) {
  ByteReader in(image);
  in.seek(at);
  return in.u32();
}

// The change is a plain function pointer, so the lambdas given for it cannot capture. The name
// also becomes the test's suffix, so it must be unique and hold only letters and digits.
struct ImageFault {
  const char* name;
  void (*apply)(Bytes&);
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ImageFault.
void PrintTo(const ImageFault& fault, std::ostream* out) { *out << fault.name; }

class FontImageFaults : public ::testing::TestWithParam<ImageFault> {};

TEST_P(FontImageFaults, AreRefusedByTheLayerWithANegativeResult) {
  Bytes image = encodeFontImage(smallTestFont());
  GetParam().apply(image);
  EXPECT_FALSE(decodeFontImage(image));
  CapturingGraphicsDevice device(GraphicsAdapter::kEgaVga);
  FramebufferGraphics layer(device);
  EXPECT_EQ(layer.RegisterBGIfont(image), kGraphInvalidFont);
  EXPECT_EQ(layer.GraphResult(), kGraphInvalidFont);
  EXPECT_EQ(layer.GraphResult(), kGraphOk);  // handed out once
  EXPECT_EQ(layer.GraphErrorMsg(kGraphInvalidFont), "Invalid font image");
}

// Each fault is applied to a fresh valid image. The patches depend on the encoded layout: the
// glyph count in bytes 6 and 7, then four-byte offsets from byte 16, the second at 20. An offset
// equal to the image's size is the first one outside it, and offset 16 points back at the table
// itself. The extra byte leaves the stored size one short. A change of layout must move these
// positions too.
INSTANTIATE_TEST_SUITE_P(
    Faults, FontImageFaults,
    ::testing::Values(
        ImageFault{"ShorterThanTheHeader", [](Bytes& b) { b.resize(10); }},
        ImageFault{"WrongMagic", [](Bytes& b) { b[3] = '2'; }},
        ImageFault{"NoGlyphs", [](Bytes& b) { b[6] = b[7] = 0; }},
        ImageFault{"CountBeyondTheImage", [](Bytes& b) { b[7] = 0x40; }},
        ImageFault{"SizeFieldWrong", [](Bytes& b) { b.push_back(0); }},
        ImageFault{"OffsetOutside",
                   [](Bytes& b) { putUint32(b, 16, static_cast<std::uint32_t>(b.size())); }},
        ImageFault{"OffsetIntoTheTable", [](Bytes& b) { putUint32(b, 20, 16); }},
        ImageFault{"PointsPastTheEnd", [](Bytes& b) { b[uint32At(b, 20) + 2] = 0xFF; }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(BuiltInDrivers, OfferTheirAdaptersModes) {
  struct Expected {
    int number;
    GraphicsMode mode;
  };
  std::vector<Expected> expected{{kEgaVgaDriver, {640, 200, 16, 133, 93}},
                                 {kHercDriver, {720, 348, 2, 120, 76}}};
  // The drivers are compared by position, so their order counts; a different length stops the test
  // before the loop can index past the end.
  ASSERT_EQ(kDriverModes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(kDriverModes[i].driver, expected[i].number);
    EXPECT_EQ(kDriverModes[i].mode, expected[i].mode);
  }
}

// The driver argument is also an output: on failure InitGraph puts the error code into it. Drawing
// and closing without an open mode must leave the device untouched, so the sum of its three
// counters stays 0.
TEST(GraphicsLayer, InitGraphWithoutTheAdaptersDriverFailsAndDrawsNothing) {
  CapturingGraphicsDevice device(GraphicsAdapter::kHercules);
  FramebufferGraphics layer(device);
  int driver = 2, mode = 0;  // CGA: not a driver of the layer
  layer.InitGraph(driver, mode, "");
  EXPECT_EQ(driver, kGraphInvalidDriver);
  EXPECT_EQ(layer.GraphResult(), kGraphInvalidDriver);
  EXPECT_EQ(layer.GetMaxX(), 0);
  layer.OutTextXY(10, 10, "TALVO");
  layer.CloseGraph();
  EXPECT_EQ(device.entered + device.shown + device.left, 0);
}

// A driver named outright is used even though the device reports another adapter. The largest
// coordinates are one less than the 720 by 348 resolution.
TEST(GraphicsLayer, InitGraphWithAGivenDriverAndModeUsesThatResolution) {
  CapturingGraphicsDevice device(GraphicsAdapter::kEgaVga);
  FramebufferGraphics layer(device);
  int driver = kHercDriver, mode = 0;
  layer.InitGraph(driver, mode, "");
  EXPECT_EQ(layer.GetMaxX(), 719);
  EXPECT_EQ(layer.GetMaxY(), 347);
  int badMode = 1;
  layer.InitGraph(driver, badMode, "");
  EXPECT_EQ(layer.GraphResult(), kGraphInvalidMode);
  EXPECT_EQ(device.entered, 1);
  EXPECT_EQ(device.left, 1);  // the first mode was closed before the second try
}

}  // namespace
}  // namespace talvo::testing
