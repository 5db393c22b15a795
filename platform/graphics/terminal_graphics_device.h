#pragma once
// Graphics on the terminal: the framebuffer drawn on the terminal's alternate screen as an
// image where the terminal shows them, else as symbols (see terminal_picture.h and
// picture_format_choice.h), at the PC's 4:3 and as large as the terminal allows, on black.
// A frame is sent when the program next waits or reads a key, so the many small steps of
// drawing cost one picture. Keys typed while the terminal is asked what it shows go to
// keysTyped, in order, for the program's key input; while graphics are shown keys are not
// echoed over the picture. A resize, or a continue after a stop, draws the picture anew in
// full at the terminal's size then. Leaving switches back to the normal screen, which the
// terminal kept as it was, so the console's text screen returns untouched. While graphics
// are shown, a signal that ends the program gives the normal screen back before the text
// screen's own restore (the terminal's owner sees to both).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/graphics_device.h"
#include "platform/graphics/terminal_picture.h"
#include "platform/terminal/terminal_owner.h"

namespace talvo {

// The adapter a terminal amounts to (platform/terminal/terminal_kind.h): none without a
// terminal to draw on, Hercules for a monochrome one, EGA/VGA for one with colours.
GraphicsAdapter terminalAdapter(bool outputIsTerminal,
                                const std::map<std::string, std::string>& environment);

class TerminalGraphicsDevice : public GraphicsDevice {
 public:
  using KeysTyped = std::function<void(std::string_view)>;
  // Draws on terminal's output as its graphics layer; environment decides the adapter with
  // isatty, and the kind of picture with the terminal's answers.
  TerminalGraphicsDevice(TerminalOwner& terminal, std::map<std::string, std::string> environment,
                         KeysTyped keysTyped);
  ~TerminalGraphicsDevice() override;

  GraphicsAdapter detect() override;
  void enter() override;
  void show(const Framebuffer& framebuffer, const FramePalette& palette) override;
  void leave() override;
  // Gives the normal screen back if graphics are still shown; safe to call more than once.
  void restore();

 private:
  PictureFormat chooseFormat();
  void handOnTypedKeys(const std::string& typed);
  // Draws the last frame; anew: on a cleared alternate screen, entered again.
  void draw(bool anew);

  TerminalOwner& terminal_;
  std::map<std::string, std::string> environment_;
  KeysTyped keysTyped_;
  bool entered_ = false;
  PictureFormat format_ = PictureFormat::kSymbols;
  std::optional<Framebuffer> lastFrame_;
  FramePalette lastPalette_;
  std::optional<PictureArea> drawnArea_;  // where the last picture stands
  int seenPictureLosses_ = 0;
  bool frameWaiting_ = false;  // shown by the program, not yet sent
  bool wasInKeyMode_ = false;  // key mode as found on entering
  bool answered_ = true;       // the terminal answered the queries in time
};

}  // namespace talvo
