// The title's calls of the graphics layer: the centre points, the order of the calls, and
// the end of the run when the font image is refused.
#include "enforcer/title/title_screen.h"

#include <gtest/gtest.h>

#include "platform/graphics/framebuffer_graphics.h"
#include "tests/support/graphics/capturing_graphics_device.h"
#include "tests/support/program_end_of.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

using Calls = std::vector<std::string>;

// The largest coordinates a mode reports, one less than its size (639 for 640 columns), and the
// text calls expected there, in order.
struct ModeCase {
  const char* name;
  std::uint16_t maxX, maxY;
  Calls texts;
};

void PrintTo(const ModeCase& mode, std::ostream* out) { *out << mode.name; }

class TitleCentres : public ::testing::TestWithParam<ModeCase> {};

// The recording double only reports the maxima it is given, so the coordinates in the calls come
// from the title's own arithmetic. The whole list is compared: a missing repeat, an extra one or a
// changed order fails.
TEST_P(TitleCentres, DrawsEachTextShiftedOnePixelRightAroundTheCentre) {
  TestPlatform test;
  test.graphics.setMode(GetParam().maxX, GetParam().maxY);
  TalvoRun run(test.platform);
  showTitleScreen(run);
  EXPECT_EQ(test.graphics.textCalls(), GetParam().texts);
}

// The centre is half of each maximum, rounded down, and the texts stand 20 rows above and below
// it. For 639 x 479 that is 319 and 239, so the rows are 219 and 259; for 719 x 347 it is 359 and
// 173, so 153 and 193. "G T" is drawn twice and "TALVO" three times, each repeat one pixel further
// right.
INSTANTIATE_TEST_SUITE_P(
    Modes, TitleCentres,
    ::testing::Values(
        ModeCase{"Vga640x480",
                 639,
                 479,
                 {"OutTextXY(319,219,G T)", "OutTextXY(320,219,G T)", "OutTextXY(319,259,TALVO)",
                  "OutTextXY(320,259,TALVO)", "OutTextXY(321,259,TALVO)"}},
        ModeCase{"Hercules720x348",
                 719,
                 347,
                 {"OutTextXY(359,153,G T)", "OutTextXY(360,153,G T)", "OutTextXY(359,193,TALVO)",
                  "OutTextXY(360,193,TALVO)", "OutTextXY(361,193,TALVO)"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(TitleScreen, CallsTheLayerInOrderAndWaitsThreeSeconds) {
  TestPlatform test;
  TalvoRun run(test.platform);
  showTitleScreen(run);
  // The size is read from the built-in image, so replacing the font by one of another length does
  // not break this test.
  Calls expected{"RegisterBGIfont(" + std::to_string(builtInTitleImages().font.size()) + " bytes)"};
  Calls drawing{"InitGraph(0,0,\"\")", "GetMaxY()",     "GetMaxX()",  "SetTextJustify(1,1)",
                "SetTextStyle(1,0,6)", "SetBkColor(1)", "SetColor(2)"};
  expected.insert(expected.end(), drawing.begin(), drawing.end());
  // The text calls are copied from the recording itself, so this test fixes only their place, in
  // one block between SetColor and CloseGraph; their coordinates are checked by TitleCentres.
  auto texts = test.graphics.textCalls();
  expected.insert(expected.end(), texts.begin(), texts.end());
  expected.push_back("CloseGraph()");
  EXPECT_EQ(test.graphics.calls(), expected);
  EXPECT_EQ(test.device.delays(), std::vector<int>{3000});
}

// The real layer behind the recording double, on a device that detects an adapter.
struct DetectedMode {
  // Each part refers to the one before it: the layer draws on the device, and the recorder notes a
  // call and hands it to the layer. Members are initialised in the order of their declaration, so
  // that order must stay. The platform then points into this object, which therefore must not be
  // copied or moved.
  explicit DetectedMode(GraphicsAdapter adapter)
      : device(adapter), layer(device), recorder(&layer) {
    test.platform.graphics = &recorder;
  }
  TestPlatform test;
  CapturingGraphicsDevice device;
  FramebufferGraphics layer;
  RecordingGraphics recorder;
};

// With 640 x 200 the maxima are 639 and 199, the centre is (319, 99), and the rows are 79 and 119.
// Entered and left must both be 1, so the terminal is taken once and given back once.
TEST(TitleScreen, ColourTerminalIsEgaVga640x200WithItsCentres) {
  DetectedMode mode(GraphicsAdapter::kEgaVga);
  TalvoRun run(mode.test.platform);
  showTitleScreen(run);
  EXPECT_EQ(mode.recorder.textCalls(),
            (Calls{"OutTextXY(319,79,G T)", "OutTextXY(320,79,G T)", "OutTextXY(319,119,TALVO)",
                   "OutTextXY(320,119,TALVO)", "OutTextXY(321,119,TALVO)"}));
  ASSERT_TRUE(mode.device.lastFrame);
  EXPECT_EQ(mode.device.lastFrame->width(), 640);
  EXPECT_EQ(mode.device.lastFrame->height(), 200);
  EXPECT_EQ(mode.device.lastPalette.colours, 16);
  EXPECT_EQ(mode.device.lastPalette.backgroundColour, 1);
  EXPECT_EQ(mode.device.entered, 1);
  EXPECT_EQ(mode.device.left, 1);
}

TEST(TitleScreen, MonochromeTerminalIsHercules720x348) {
  DetectedMode mode(GraphicsAdapter::kHercules);
  TalvoRun run(mode.test.platform);
  showTitleScreen(run);
  EXPECT_EQ(mode.recorder.textCalls().front(), "OutTextXY(359,153,G T)");
  ASSERT_TRUE(mode.device.lastFrame);
  EXPECT_EQ(mode.device.lastFrame->width(), 720);
  EXPECT_EQ(mode.device.lastPalette.colours, 2);
  EXPECT_EQ(mode.device.left, 1);
}

// The recorder stands before the layer and still sees two draws of "G T" and three of "TALVO",
// while the device behind the layer sees nothing. The wait and the empty transcript are read from
// the test platform's own device, not from the graphics device.
TEST(TitleScreen, WithoutAnAdapterDrawsNothingButStillWaitsAndGoesOn) {
  DetectedMode mode(GraphicsAdapter::kNone);
  TalvoRun run(mode.test.platform);
  showTitleScreen(run);
  EXPECT_EQ(mode.device.entered, 0);
  EXPECT_EQ(mode.device.shown, 0);
  EXPECT_EQ(mode.device.left, 0);
  EXPECT_EQ(mode.recorder.textCalls().size(), 5u);  // drawn into nothing, harmlessly
  EXPECT_EQ(mode.recorder.calls().back(), "CloseGraph()");
  EXPECT_EQ(mode.test.device.delays(), std::vector<int>{3000});
  EXPECT_EQ(mode.test.device.transcript(), "");
}

// Faults of an image that the checks must catch.
std::vector<std::uint8_t> corrupted(std::span<const std::uint8_t> image, const std::string& fault) {
  // Works on a copy, so the built-in image stays intact for the other cases. The magic fault needs
  // an image of at least one byte, and a fault name not listed here returns the bytes unchanged.
  std::vector<std::uint8_t> bytes(image.begin(), image.end());
  if (fault == "magic") bytes[0] ^= 0xFF;
  if (fault == "cut off") bytes.resize(bytes.size() / 2);
  if (fault == "empty") bytes.clear();
  return bytes;
}

struct RefusedImage {
  const char* fault;
};

void PrintTo(const RefusedImage& image, std::ostream* out) { *out << image.fault << " image"; }

int exitCodeOf(TalvoRun& run, const TitleImages& images) {
  return programEndOf([&] { showTitleScreen(run, images); }).first;
}

int countCalls(const RecordingGraphics& graphics, const std::string& prefix) {
  int count = 0;
  // Each match adds one, as true counts as 1. A prefix is enough because the recorded text goes on
  // with the arguments, such as the byte count of RegisterBGIfont.
  for (const auto& call : graphics.calls()) count += call.starts_with(prefix);
  return count;
}

class RefusedFont : public ::testing::TestWithParam<RefusedImage> {};

TEST_P(RefusedFont, EndsTheRunWithTheErrorTextAndTriesNoLaterFont) {
  DetectedMode mode(GraphicsAdapter::kEgaVga);
  TalvoRun run(mode.test.platform);
  TitleImages images = builtInTitleImages();
  // The damaged bytes are kept in a local that lives until the end of the test, beyond the call
  // that reads them through images.
  auto bad = corrupted(images.font, GetParam().fault);
  images.font = bad;
  EXPECT_EQ(exitCodeOf(run, images), 1);
  EXPECT_EQ(mode.test.device.transcript(), "like major malfunction dudeInvalid font image\n");
  // One registration and no InitGraph show that the run ends at the refusal: the terminal never
  // enters graphics, and the three seconds are not waited.
  EXPECT_EQ(countCalls(mode.recorder, "RegisterBGIfont"), 1);
  EXPECT_EQ(countCalls(mode.recorder, "InitGraph"), 0);
  EXPECT_EQ(mode.device.entered, 0);
  EXPECT_TRUE(mode.test.device.delays().empty());
}

INSTANTIATE_TEST_SUITE_P(Images, RefusedFont,
                         ::testing::Values(RefusedImage{"magic"}, RefusedImage{"cut off"},
                                           RefusedImage{"empty"}));

}  // namespace
}  // namespace talvo::testing
