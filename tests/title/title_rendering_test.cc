// The title as the real layer draws it: where the texts stand in the framebuffer, how
// wide their strokes are, and golden pictures of the whole title.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "enforcer/title/title_screen.h"
#include "platform/graphics/framebuffer_graphics.h"
#include "platform/graphics/quadrant_rendering.h"
#include "platform/graphics/sub_cell_grid.h"
#include "platform/graphics/terminal_picture.h"
#include "tests/support/graphics/capturing_graphics_device.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

// The framebuffer of the title as shown last, on a device detecting the adapter.
Framebuffer titleFramebuffer(GraphicsAdapter adapter, FramePalette* palette = nullptr) {
  TestPlatform test;
  CapturingGraphicsDevice device(adapter);
  FramebufferGraphics layer(device);
  test.platform.graphics = &layer;
  TalvoRun run(test.platform);
  showTitleScreen(run);
  if (palette) *palette = device.lastPalette;
  return *device.lastFrame;
}

struct Box {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;  // inclusive
  bool empty() const { return right < 0; }
  void add(int x, int y) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
};

// The lit pixels of the rows from top to bottom (exclusive).
Box litBox(const Framebuffer& framebuffer, int top, int bottom) {
  Box box;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < framebuffer.width(); ++x) {
      if (framebuffer.pixel(x, y)) box.add(x, y);
    }
  }
  return box;
}

// Length of the shortest and longest horizontal runs of lit pixels in the rows.
std::pair<int, int> runLengths(const Framebuffer& framebuffer, int top, int bottom) {
  int shortest = 1 << 20, longest = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < framebuffer.width();) {
      int start = x;
      while (x < framebuffer.width() && framebuffer.pixel(x, y)) ++x;
      if (x > start)
        shortest = std::min(shortest, x - start), longest = std::max(longest, x - start);
      x = std::max(x, start + 1);
    }
  }
  return {shortest, longest};
}

struct TitleLayout {
  const char* name;
  GraphicsAdapter adapter;
  int centreX, centreY;  // maxX / 2, maxY / 2
};

void PrintTo(const TitleLayout& layout, std::ostream* out) { *out << layout.name; }

class TitleLayoutTest : public ::testing::TestWithParam<TitleLayout> {};

// "G T" is centred on row centreY - 20 and "TALVO" on centreY + 20, each drawn one to
// two pixels to the right of centreX as well.
TEST_P(TitleLayoutTest, TextsAreInsideCentredAndApart) {
  const TitleLayout& layout = GetParam();
  Framebuffer framebuffer = titleFramebuffer(layout.adapter);
  Box upper = litBox(framebuffer, 0, layout.centreY);
  Box lower = litBox(framebuffer, layout.centreY, framebuffer.height());
  ASSERT_FALSE(upper.empty());
  ASSERT_FALSE(lower.empty());
  EXPECT_LT(upper.bottom, lower.top);  // the two texts do not touch
  EXPECT_GE(upper.top, 0);
  EXPECT_LT(lower.right, framebuffer.width());
  EXPECT_LT(lower.bottom, framebuffer.height());
  // Centred within a pixel or two: half of the extra one and two pixels, plus rounding.
  EXPECT_NEAR((upper.left + upper.right) / 2.0, layout.centreX + 0.5, 2.0);
  EXPECT_NEAR((lower.left + lower.right) / 2.0, layout.centreX + 1.0, 2.0);
  EXPECT_NEAR((upper.top + upper.bottom) / 2.0, layout.centreY - 20, 2.0);
  EXPECT_NEAR((lower.top + lower.bottom) / 2.0, layout.centreY + 20, 2.0);
  // Apart by at least a 25th of the screen, so that 25 terminal lines still show a gap.
  EXPECT_GE(lower.top - upper.bottom - 1, (framebuffer.height() + 24) / 25);
  // Large: capitals of 24 pixels and more, letters wider than half their height (the font's
  // shape on the 4:3 screen), TALVO wider than G T.
  EXPECT_GE(lower.bottom - lower.top + 1, 24);
  EXPECT_GT(lower.right - lower.left, 5 * (lower.bottom - lower.top) / 2);
  EXPECT_GT(lower.right - lower.left, upper.right - upper.left);
}

// The smallest terminal the text screen fits, 80 x 25, shows the title at 4:3 in quadrant
// symbols: some line of sub-cells between the two texts stays unlit in every mode.
TEST_P(TitleLayoutTest, TextsStayApartInQuadrantsOnAnEightyByTwentyFiveTerminal) {
  FramePalette palette;
  Framebuffer framebuffer = titleFramebuffer(GetParam().adapter, &palette);
  PictureArea area = pictureAreaFor(80, 25, 0, 0, PictureFormat::kSymbols);
  QuadrantFrame frame = renderQuadrants(framebuffer, palette, area.columns, area.rows);
  auto lit = [&](int subRow) {
    for (int column = 0; column < frame.columns; ++column) {
      int quadrants = frame.at(column, subRow / 2).quadrants;
      if (quadrants & (subRow % 2 ? 12 : 3)) return true;
    }
    return false;
  };
  std::vector<int> litSubRows;
  for (int subRow = 0; subRow < 2 * frame.rows; ++subRow) {
    if (lit(subRow)) litSubRows.push_back(subRow);
  }
  ASSERT_FALSE(litSubRows.empty());
  bool gap = false;
  for (int subRow = litSubRows.front(); subRow <= litSubRows.back(); ++subRow) gap |= !lit(subRow);
  EXPECT_TRUE(gap) << "G T runs into TALVO";
}

// In monochrome the symbols are Braille, four dots to a line: between the texts a row of
// dots stays unlit, and each text is more than four dot rows high, so letters keep a shape.
TEST(TitleRendering, MonochromeBrailleAtEightyByTwentyFiveKeepsTheTextsApartAndShaped) {
  FramePalette palette;
  Framebuffer framebuffer = titleFramebuffer(GraphicsAdapter::kHercules, &palette);
  PictureArea area = pictureAreaFor(80, 25, 0, 0, PictureFormat::kSymbols);
  SubCellGrid dots{framebuffer, 2 * area.columns, 4 * area.rows};
  std::vector<bool> lit(dots.down);
  for (int row = 0; row < dots.down; ++row) {
    for (int column = 0; column < dots.across && !lit[row]; ++column)
      lit[row] = dots.colour(column, row) >= 0;
  }
  std::vector<int> runs;  // heights of the runs of lit dot rows
  for (int row = 0; row < dots.down; ++row) {
    if (lit[row] && (row == 0 || !lit[row - 1])) runs.push_back(0);
    if (lit[row]) ++runs.back();
  }
  ASSERT_EQ(runs.size(), 2u) << "G T and TALVO, apart";
  EXPECT_GT(runs[0], 4);
  EXPECT_GT(runs[1], 4);
}

INSTANTIATE_TEST_SUITE_P(Adapters, TitleLayoutTest,
                         ::testing::Values(TitleLayout{"EgaVga", GraphicsAdapter::kEgaVga, 319, 99},
                                           TitleLayout{"Hercules", GraphicsAdapter::kHercules, 359,
                                                       173}));

TEST(TitleRendering, RepeatedDrawsMakeStrokesTwoAndThreePixelsWide) {
  Framebuffer framebuffer = titleFramebuffer(GraphicsAdapter::kEgaVga);
  auto [upperShortest, upperLongest] = runLengths(framebuffer, 0, 99);
  auto [lowerShortest, lowerLongest] = runLengths(framebuffer, 99, 200);
  EXPECT_EQ(upperShortest, 2);
  EXPECT_EQ(lowerShortest, 3);
  EXPECT_GT(upperLongest, 2);
  EXPECT_GT(lowerLongest, 3);
}

TEST(TitleRendering, TextIsInTheDrawingColourOnTheBackgroundColour) {
  FramePalette palette;
  Framebuffer framebuffer = titleFramebuffer(GraphicsAdapter::kEgaVga, &palette);
  EXPECT_EQ(palette.backgroundColour, 1);
  for (int y = 0; y < framebuffer.height(); ++y) {
    for (int x = 0; x < framebuffer.width(); ++x)
      ASSERT_TRUE(framebuffer.pixel(x, y) == 0 || framebuffer.pixel(x, y) == 2);
  }
}

std::string fixturePath(const std::string& name) {
  return std::string(TITLE_FIXTURE_DIR) + "/" + name;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Compares with the fixture; TALVO_UPDATE_GOLDEN=1 writes it anew after a wanted change.
void expectGolden(const std::string& name, const std::string& actual) {
  if (std::getenv("TALVO_UPDATE_GOLDEN"))
    std::ofstream(fixturePath(name), std::ios::binary) << actual;
  EXPECT_EQ(actual, readFile(fixturePath(name))) << "the title changed; see " << fixturePath(name);
}

// The lit part of the framebuffer as a plain PBM picture.
std::string plainPbm(const Framebuffer& framebuffer) {
  Box box = litBox(framebuffer, 0, framebuffer.height());
  std::string out = "P1\n# the title at 640 x 200, lit pixels from (" + std::to_string(box.left) +
                    "," + std::to_string(box.top) + ")\n" +
                    std::to_string(box.right - box.left + 1) + " " +
                    std::to_string(box.bottom - box.top + 1) + "\n";
  for (int y = box.top; y <= box.bottom; ++y) {
    for (int x = box.left; x <= box.right; ++x) out += framebuffer.pixel(x, y) ? '1' : '0';
    out += '\n';
  }
  return out;
}

// The 80 x 25 terminal picture, one line of characters per row.
std::string quadrantPicture(const Framebuffer& framebuffer) {
  QuadrantFrame frame = renderQuadrants(framebuffer, {16, 1}, 80, 25);
  std::string out;
  for (int row = 0; row < frame.rows; ++row) {
    for (int column = 0; column < frame.columns; ++column)
      out += quadrantCharacter(frame.at(column, row).quadrants);
    out += '\n';
  }
  return out;
}

TEST(TitleRendering, MatchesTheGoldenPictures) {
  Framebuffer framebuffer = titleFramebuffer(GraphicsAdapter::kEgaVga);
  expectGolden("title_640x200.pbm", plainPbm(framebuffer));
  expectGolden("title_80x25.txt", quadrantPicture(framebuffer));
}

}  // namespace
}  // namespace talvo::testing
