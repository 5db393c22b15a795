#pragma once
// Graphics on the terminal: the framebuffer drawn with quadrant block characters on the
// terminal's alternate screen, scaled to the terminal's size. Leaving switches back to the
// normal screen, which the terminal kept as it was, so the console's text screen returns
// untouched. While graphics are shown, a signal that ends the program gives the normal
// screen back before the text screen's own restore (the terminal's owner sees to both).

#include <map>
#include <string>

#include "platform/console/terminal_owner.h"
#include "platform/graphics/graphics_device.h"

namespace talvo {

// The adapter a terminal amounts to: none without a terminal (output not a terminal, TERM
// unset or "dumb"), Hercules for a monochrome one (NO_COLOR set, a "-mono" TERM, or a TERM
// of no colour terminal family), EGA/VGA for one with colours.
GraphicsAdapter terminalAdapter(bool outputIsTerminal,
                                const std::map<std::string, std::string>& environment);

class TerminalGraphicsDevice : public GraphicsDevice {
 public:
  // Draws on terminal's output as its graphics layer; environment decides the adapter with
  // isatty.
  TerminalGraphicsDevice(TerminalOwner& terminal, std::map<std::string, std::string> environment);
  ~TerminalGraphicsDevice() override;

  GraphicsAdapter detect() override;
  void enter() override;
  void show(const Framebuffer& framebuffer, const FramePalette& palette) override;
  void leave() override;
  // Gives the normal screen back if graphics are still shown; safe to call more than once.
  void restore();

 private:
  TerminalOwner& terminal_;
  std::map<std::string, std::string> environment_;
  bool entered_ = false;
};

}  // namespace talvo
