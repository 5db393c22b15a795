// A small program on the real platform, for the title's terminal tests: enters graphics,
// draws a word, leaves graphics, then reads keys until the input ends or 'q' and shows their
// codes, so a test can see which picture the terminal got and that keys typed while the
// terminal was asked what it shows still arrive. The word stays for 600 ms, or for the
// milliseconds given as parameter.
#include <cstdlib>
#include <string>

#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_images.h"
#include "platform/graphics/system_graphics.h"
#include "platform/system_platform.h"

int main(int argc, char** argv) {
  talvo::SystemPlatform system(argc, argv);
  talvo::SystemGraphics systemGraphics(system);
  talvo::Platform& platform = system.platform();
  talvo::Graphics& graphics = *platform.graphics;
  graphics.RegisterBGIfont(talvo::triplexFontImage());
  int driver = talvo::Detect, mode = 0;
  graphics.InitGraph(driver, mode, "");
  graphics.SetTextStyle(talvo::TriplexFont, talvo::HorizDir, 6);
  graphics.SetBkColor(1);
  graphics.SetColor(2);
  graphics.OutTextXY(100, 80, "TALVO");
  platform.console.delay(argc > 1 ? std::atoi(argv[1]) : 600);
  graphics.CloseGraph();
  std::string keys = "KEYS";  // no spaces: the screen shows only what changed
  for (auto key = platform.console.readKey(); key && *key != 'q';
       key = platform.console.readKey()) {
    keys.push_back(',');
    keys.append(std::to_string(*key));
  }
  keys.append(",END");
  platform.console.writeLine(keys);
  return 0;
}
