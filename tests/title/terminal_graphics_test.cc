// Graphics on the terminal: which adapter a terminal amounts to, and the framebuffer as
// quadrant block characters in the palette's colours.
#include <gtest/gtest.h>

#include <regex>

#include "enforcer/title/title_screen.h"
#include "platform/graphics/framebuffer_graphics.h"
#include "platform/graphics/quadrant_rendering.h"
#include "platform/graphics/terminal_graphics_device.h"
#include "tests/support/graphics/capturing_graphics_device.h"
#include "tests/support/test_platform.h"

namespace talvo::testing {
namespace {

struct TerminalCase {
  // Also the suffix of the generated test's name, so it must be unique and hold no spaces or
  // hyphens.
  const char* name;
  bool isTerminal;
  std::map<std::string, std::string> environment;
  GraphicsAdapter adapter;
};

// Found by GoogleTest through the argument's namespace; a failure then shows the case's name.
void PrintTo(const TerminalCase& terminal, std::ostream* out) { *out << terminal.name; }

class TerminalAdapter : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalAdapter, FollowsTheTerminalAndItsColours) {
  EXPECT_EQ(terminalAdapter(GetParam().isTerminal, GetParam().environment), GetParam().adapter);
}

// The cases set the order of the rules: no terminal gives kNone even with a colour TERM, COLORTERM
// lifts an otherwise unlisted vt220 to kEgaVga, and NO_COLOR takes a 256-colour TERM down to
// kHercules.
INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalAdapter,
    ::testing::Values(
        TerminalCase{"Pipe", false, {{"TERM", "xterm-256color"}}, GraphicsAdapter::kNone},
        TerminalCase{"NoTerm", true, {}, GraphicsAdapter::kNone},
        TerminalCase{"DumbTerm", true, {{"TERM", "dumb"}}, GraphicsAdapter::kNone},
        TerminalCase{"Xterm", true, {{"TERM", "xterm"}}, GraphicsAdapter::kEgaVga},
        TerminalCase{"Tmux256", true, {{"TERM", "tmux-256color"}}, GraphicsAdapter::kEgaVga},
        TerminalCase{"LinuxConsole", true, {{"TERM", "linux"}}, GraphicsAdapter::kEgaVga},
        TerminalCase{"ColorTermSet",
                     true,
                     {{"TERM", "vt220"}, {"COLORTERM", "truecolor"}},
                     GraphicsAdapter::kEgaVga},
        TerminalCase{"Vt100", true, {{"TERM", "vt100"}}, GraphicsAdapter::kHercules},
        TerminalCase{"XtermMono", true, {{"TERM", "xterm-mono"}}, GraphicsAdapter::kHercules},
        TerminalCase{"NoColor",
                     true,
                     {{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}},
                     GraphicsAdapter::kHercules}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(QuadrantRendering, OneLitPixelLightsItsSubCellEvenWhenSmall) {
  Framebuffer framebuffer(640, 200);
  framebuffer.setPixel(7, 3, 2);  // in the upper right quarter of the first 8 x 8 cell
  // Each cell covers 640/80 by 200/25 pixels, so a quarter is 4 x 4; one lit pixel of those 16 is
  // enough to light it.
  QuadrantFrame frame = renderQuadrants(framebuffer, {16, 1}, 80, 25);
  EXPECT_EQ(frame.at(0, 0), (QuadrantCell{2, 2, 1}));
  // With nothing lit, the foreground is the background colour too.
  EXPECT_EQ(frame.at(1, 0), (QuadrantCell{0, 1, 1}));
  EXPECT_EQ(quadrantCharacter(frame.at(0, 0).quadrants), "\u259D");
}

TEST(QuadrantRendering, ATerminalLargerThanTheFramebufferStillCoversEveryPixel) {
  Framebuffer framebuffer(4, 2);
  framebuffer.setPixel(3, 1, 5);
  // The 8 x 4 cells have 16 x 8 quarters, so each pixel spreads over 4 x 4 of them, or 2 x 2
  // cells: pixel (3, 1) fills columns 6 and 7 of rows 2 and 3.
  QuadrantFrame frame = renderQuadrants(framebuffer, {16, 0}, 8, 4);
  int lit = 0;
  for (const auto& cell : frame.cells) lit += cell.quadrants != 0;
  EXPECT_GT(lit, 0);
  EXPECT_EQ(frame.at(7, 3).quadrants, 15);  // the lower right corner of the picture
  EXPECT_EQ(frame.at(7, 3).foreground, 5);
}

TEST(QuadrantRendering, CharactersForEveryPattern) {
  // The index is a sum of bits: 1 upper left, 2 upper right, 4 lower left, 8 lower right. So 9 is
  // the diagonal ▚.
  const char* expected[16] = {" ", "▘", "▝", "▀", "▖", "▌", "▞", "▛",
                              "▗", "▚", "▐", "▜", "▄", "▙", "▟", "█"};
  for (int pattern = 0; pattern < 16; ++pattern)
    EXPECT_EQ(quadrantCharacter(pattern), expected[pattern]) << pattern;
}

// Runs the real title code with the recording graphics double swapped for the framebuffer layer,
// which has to happen before the run is built on the platform. The frame is returned as a copy
// because the device ends with this function; the adapter must be one on which the title shows a
// frame.
Framebuffer titleFramebuffer(GraphicsAdapter adapter) {
  TestPlatform test;
  CapturingGraphicsDevice device(adapter);
  FramebufferGraphics layer(device);
  test.platform.graphics = &layer;
  TalvoRun run(test.platform);
  showTitleScreen(run);
  return *device.lastFrame;
}

// Splits terminal output into its escape sequences and its characters.
struct TerminalOutput {
  std::vector<std::string> sequences;
  std::vector<std::string> characters;
};

TerminalOutput split(const std::string& text) {
  TerminalOutput out;
  // The order of the alternatives matters: a whole control sequence is tried before a single ASCII
  // byte, then a UTF-8 lead byte with its continuation bytes. An escape that starts anything else
  // matches alone, lands among the sequences and fails the patterns the tests allow.
  std::regex token("\x1b\\[[0-9;]*[A-Za-z]|[\x01-\x7f]|[\xc0-\xff][\x80-\xbf]*");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), token);
       it != std::sregex_iterator(); ++it) {
    std::string piece = it->str();
    (piece[0] == '\x1b' ? out.sequences : out.characters).push_back(piece);
  }
  return out;
}

TEST(QuadrantRendering, TitleOn80x25IsQuadrantsAndSpacesInGreenOnBlue) {
  Framebuffer framebuffer = titleFramebuffer(GraphicsAdapter::kEgaVga);
  TerminalOutput output = split(terminalText(renderQuadrants(framebuffer, {16, 1}, 80, 25), true));
  // One character per cell and nothing more: a line feed would count as a character, so rows may
  // only be begun by cursor positioning.
  EXPECT_EQ(output.characters.size(), 80u * 25u);
  // Reset, start of a row, or green on blue. Background colour 1 becomes 44, since blue is 1 in
  // the PC palette but 4 in the ANSI codes.
  std::regex allowed("\x1b\\[(0m|[0-9]+;1H|32;44m)");
  for (const auto& sequence : output.sequences)
    EXPECT_TRUE(std::regex_match(sequence, allowed)) << sequence.substr(1);
  std::string quadrants = " ▘▝▀▖▌▞▛▗▚▐▜▄▙▟█";
  int lit = 0;
  for (const auto& character : output.characters) {
    EXPECT_NE(quadrants.find(character), std::string::npos) << character;
    lit += character != " ";
  }
  // Spaces are allowed above, so a blank picture would pass without this.
  EXPECT_GT(lit, 40);
}

TEST(QuadrantRendering, MonochromeTitleUsesNoColours) {
  Framebuffer framebuffer = titleFramebuffer(GraphicsAdapter::kHercules);
  TerminalOutput output = split(terminalText(renderQuadrants(framebuffer, {2, 0}, 80, 25), false));
  // The colour test's pattern without 32;44m, so a reset is the only attribute sequence that
  // passes.
  std::regex allowed("\x1b\\[(0m|[0-9]+;1H)");
  for (const auto& sequence : output.sequences)
    EXPECT_TRUE(std::regex_match(sequence, allowed)) << sequence.substr(1);
  EXPECT_EQ(output.characters.size(), 80u * 25u);
}

}  // namespace
}  // namespace talvo::testing
