#pragma once
// A framebuffer as a picture on the terminal: an image encoded by libchafa where the
// terminal shows bitmaps (sixel, the kitty graphics protocol, iTerm2's inline images), or
// symbols elsewhere. As symbols, colour frames become quadrant block characters in the 16
// ANSI colours and 2-colour frames Braille dots in the terminal's own colours, four rows of
// dots to a line, which keep the smaller letters of a monochrome mode legible; both light a
// dot for any lit pixel under it, so thin strokes stay, which libchafa's own symbols (chosen
// by area) drop at 80 x 25. As an image, a 2-colour frame is light grey on black. Where
// libchafa cannot be loaded, every picture is drawn as symbols.

#include <string>

#include "platform/graphics/framebuffer.h"
#include "platform/graphics/graphics_device.h"

namespace talvo {

enum class PictureFormat { kSymbols, kSixel, kKitty, kIterm2 };

// Where the picture goes: its top left cell (1-based), its size in cells, and the size of
// one cell in pixels, which sets an image's pixel size.
struct PictureArea {
  int column = 1;
  int row = 1;
  int columns = 80;
  int rows = 25;
  int cellWidth = 10;
  int cellHeight = 20;
  friend bool operator==(const PictureArea&, const PictureArea&) = default;
};

// The largest area of the PC's 4:3 screen that a terminal of columns x rows cells, of
// cellWidth x cellHeight pixels each (0 when unknown: 1 x 2 for symbols, 10 x 20 pixels for
// an image), can show, centred.
// An image keeps off the last line, where a terminal may scroll once it is drawn.
PictureArea pictureAreaFor(int columns, int rows, int cellWidth, int cellHeight,
                           PictureFormat format);

// Whether this machine can draw pictures of the format: symbols always, images where
// libchafa can be loaded.
bool canBeDrawn(PictureFormat format);

// The bytes that draw the framebuffer scaled to the area: cursor moves included, no
// attributes left set afterwards.
std::string terminalPicture(const Framebuffer& framebuffer, const FramePalette& palette,
                            PictureFormat format, const PictureArea& area);

}  // namespace talvo
