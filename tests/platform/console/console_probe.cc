// A small program on the real console devices, for trying the terminal and the transcript
// by hand or from a test: a framed window with colours, then one key (its code shown) and
// one typed line (shown back), then a last line. "wait" as parameter waits for a key after
// drawing, so that a signal can end it mid-run.
#include <unistd.h>

#include <string>

#include "platform/console/console.h"
#include "platform/console/system_console.h"

int main(int argc, char** argv) {
  talvo::TerminalOwner terminal(STDOUT_FILENO, STDIN_FILENO);
  auto device = talvo::makeSystemConsoleDevice(terminal);
  talvo::Console console(*device);
  console.clearScreen();
  console.window(10, 1, 70, 24);
  console.textBackground(2);
  console.clearScreen();
  console.window(12, 2, 68, 23);
  console.textBackground(0);
  console.clearScreen();
  console.textColor(15);
  console.writeLine("\x0A               PROBE");
  console.textColor(2);
  console.write(std::string(57, '\xCD'));
  console.textColor(140);
  console.writeLine("BLINKING LIGHT RED");
  console.textColor(14);
  console.write("KEY? ");
  if (argc > 1 && std::string(argv[1]) == "wait") console.readKey();
  auto key = console.readKey();
  console.writeLine(key ? std::to_string(*key) : std::string("END"));
  console.write("LINE? ");
  auto line = console.readLine();
  console.textColor(9);
  console.writeLine(line ? "GOT " + *line : std::string("NO LINE"));
  console.normVideo();
  console.window(1, 1, 80, 25);
  console.gotoXY(1, 25);
  console.write("DONE");
  console.present();
  device->restore();
  return 0;
}
