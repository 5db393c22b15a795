#include "enforcer/title/title_screen.h"

#include <string>

#include "common/console_layout.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_images.h"
#include "platform/process/program_end.h"

namespace talvo {

namespace {

constexpr int kTitleSize = 6;

// The layer's drivers are built into it; the font is the one thing to make available.
void registerFont(TalvoRun& run, Graphics& graphics, const TitleImages& images) {
  if (graphics.RegisterBGIfont(images.font) < 0) {
    run.console.writeLine("like major malfunction dude" +
                          graphics.GraphErrorMsg(graphics.GraphResult()));
    throw ProgramEnd(1, {}, "the title's font could not be loaded in {dir}: reinstall talvo");
  }
}

// Each draw one pixel right of the one before thickens the strokes: "G T" two pixels
// wide, "TALVO" three.
void drawTitle(Graphics& graphics) {
  int driver = Detect;
  int mode = 0;
  graphics.InitGraph(driver, mode, "");  // without an adapter it fails and nothing is drawn
  std::uint16_t maxY = graphics.GetMaxY();
  std::uint16_t maxX = graphics.GetMaxX();
  graphics.SetTextJustify(CenterText, CenterText);
  graphics.SetTextStyle(TriplexFont, HorizDir, kTitleSize);
  graphics.SetBkColor(kTitleBackgroundColour);
  graphics.SetColor(kTitleTextColour);
  int x = maxX / 2;
  int y = maxY / 2;
  for (int shift : {0, 1}) graphics.OutTextXY(x + shift, y - 20, "G T");
  for (int shift : {0, 1, 2}) graphics.OutTextXY(x + shift, y + 20, "TALVO");
}

}  // namespace

TitleImages builtInTitleImages() { return {triplexFontImage()}; }

void showTitleScreen(TalvoRun& run) { showTitleScreen(run, builtInTitleImages()); }

void showTitleScreen(TalvoRun& run, const TitleImages& images) {
  Graphics* graphics = run.platform.graphics;  // a platform without graphics only waits
  if (graphics) {
    registerFont(run, *graphics, images);
    run.console.present();  // the text screen is complete on the terminal before graphics
    drawTitle(*graphics);
  }
  run.console.delay(kTitleMilliseconds);
  if (graphics) graphics->CloseGraph();
}

}  // namespace talvo
