/*
 * Turns a framebuffer into one string of terminal bytes that draws it at a given place and size.
 * pictureAreaFor works out such a place from the terminal's size, and terminalPicture takes it
 * along two paths: quadrant or Braille text for symbols, or a libchafa canvas for images. The
 * image path sets up a config from the area, expands the frame to RGB bytes, draws them on the
 * canvas and copies the printed result out. Both paths end by resetting the text attributes, and
 * nothing is kept here between calls.
 */
#include "platform/graphics/terminal_picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/braille_rendering.h"
#include "platform/graphics/image_encoder.h"
#include "platform/graphics/quadrant_rendering.h"

namespace talvo {

namespace {

// The 16 colours of the EGA/VGA default palette.
constexpr std::array<std::uint32_t, 16> kPaletteRgb{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr std::uint32_t kMonochromeLit = 0xAAAAAA;

// Lets a unique_ptr drop its reference through the encoder's function pointers; unique_ptr skips
// the call for a null pointer.
struct ConfigDeleter {
  void operator()(ChafaCanvasConfig* config) const { imageEncoder()->canvas_config_unref(config); }
};
struct CanvasDeleter {
  void operator()(ChafaCanvas* canvas) const { imageEncoder()->canvas_unref(canvas); }
};

// With more than 2 colours, index 0 shows the palette's background colour and other indexes stand
// for themselves; the mask with 15 keeps the lookup inside the 16-entry table. With 2 colours the
// background colour is ignored and any index but 0 is lit.
std::uint32_t pixelRgb(const Framebuffer& framebuffer, const FramePalette& palette, int x, int y) {
  std::uint8_t index = framebuffer.pixel(x, y);
  if (palette.colours == 2) return index ? kMonochromeLit : 0;
  return kPaletteRgb[(index ? index : palette.backgroundColour) & 15];
}

// Rows run from top to bottom without padding, three bytes a pixel in the order red, green, blue.
// imagePicture relies on this when it passes CHAFA_PIXEL_RGB8 and a row stride of width * 3.
std::vector<std::uint8_t> rgbPixels(const Framebuffer& framebuffer, const FramePalette& palette) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(framebuffer.width()) * framebuffer.height() * 3);
  for (int y = 0; y < framebuffer.height(); ++y) {
    for (int x = 0; x < framebuffer.width(); ++x) {
      std::uint32_t colour = pixelRgb(framebuffer, palette, x, y);
      rgb.push_back(static_cast<std::uint8_t>(colour >> 16));
      rgb.push_back(static_cast<std::uint8_t>(colour >> 8));
      rgb.push_back(static_cast<std::uint8_t>(colour));
    }
  }
  return rgb;
}

ChafaPixelMode pixelMode(PictureFormat format) {
  switch (format) {
    case PictureFormat::kSixel:
      return CHAFA_PIXEL_MODE_SIXELS;
    case PictureFormat::kKitty:
      return CHAFA_PIXEL_MODE_KITTY;
    case PictureFormat::kIterm2:
      return CHAFA_PIXEL_MODE_ITERM2;
    case PictureFormat::kSymbols:
      break;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

// Sixel pixels are the terminal's own, so a sixel image has the area's size in pixels.
// Kitty and iTerm2 images are scaled by the terminal to the cells they are given, so they
// need no more pixels than the framebuffer has: a third of the bytes or less.
std::unique_ptr<ChafaCanvasConfig, ConfigDeleter> imageConfig(const ImageEncoder& chafa,
                                                              const Framebuffer& framebuffer,
                                                              PictureFormat format,
                                                              const PictureArea& area) {
  std::unique_ptr<ChafaCanvasConfig, ConfigDeleter> config(chafa.canvas_config_new());
  chafa.canvas_config_set_geometry(config.get(), area.columns, area.rows);
  bool scaledByTerminal = format != PictureFormat::kSixel;
  // Rounds up, so that the canvas has at least as many pixels as the framebuffer: 350 lines over
  // 24 rows give 15 a cell, 360 in all, where rounding down would give 336 and lose detail. The
  // divisor must not be 0, which pictureAreaFor ensures by never giving less than one column or
  // row.
  auto cellsOf = [](int pixels, int cells) { return (pixels + cells - 1) / cells; };
  chafa.canvas_config_set_cell_geometry(
      config.get(), scaledByTerminal ? cellsOf(framebuffer.width(), area.columns) : area.cellWidth,
      scaledByTerminal ? cellsOf(framebuffer.height(), area.rows) : area.cellHeight);
  chafa.canvas_config_set_pixel_mode(config.get(), pixelMode(format));
  chafa.canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
  // The frame holds a few flat colours: no dithering, no contrast stretching.
  chafa.canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  chafa.canvas_config_set_preprocessing_enabled(config.get(), FALSE);
  chafa.canvas_config_set_work_factor(config.get(), 1.0f);
  return config;
}

// The escape sequence takes the row before the column, both counted from 1: cursorTo(9, 1) gives
// ESC [ 1 ; 9 H.
std::string cursorTo(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string symbolPicture(const Framebuffer& framebuffer, const FramePalette& palette,
                          const PictureArea& area) {
  std::string symbols =
      palette.colours > 2
          ? terminalText(renderQuadrants(framebuffer, palette, area.columns, area.rows), true,
                         area.column, area.row)
          : brailleText(framebuffer, area.columns, area.rows, area.column, area.row);
  return symbols + "\x1b[0m";
}

std::string imagePicture(const ImageEncoder& chafa, const Framebuffer& framebuffer,
                         const FramePalette& palette, PictureFormat format,
                         const PictureArea& area) {
  auto config = imageConfig(chafa, framebuffer, format, area);
  std::unique_ptr<ChafaCanvas, CanvasDeleter> canvas(chafa.canvas_new(config.get()));
  std::vector<std::uint8_t> rgb = rgbPixels(framebuffer, palette);
  chafa.canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGB8, rgb.data(), framebuffer.width(),
                               framebuffer.height(), framebuffer.width() * 3);
  ChafaTermInfo* info = chafa.term_db_get_fallback_info(chafa.term_db_get_default());
  // The GString belongs to this function: its bytes are copied into out, by length rather than up
  // to a NUL, before string_free releases it.
  GString* printed = chafa.canvas_print(canvas.get(), info);
  chafa.term_info_unref(info);
  std::string out = cursorTo(area.column, area.row) + std::string(printed->str, printed->len);
  chafa.string_free(printed, TRUE);
  return out + "\x1b[0m";
}

}  // namespace

PictureArea pictureAreaFor(int columns, int rows, int cellWidth, int cellHeight,
                           PictureFormat format) {
  if (cellWidth <= 0 || cellHeight <= 0) {
    // Symbols need only the cells' shape; an image needs pixels, of a common cell size.
    bool symbols = format == PictureFormat::kSymbols;
    cellWidth = symbols ? 1 : 10;
    cellHeight = symbols ? 2 : 20;
  }
  // An image gives up the last line, except on a one-row terminal, where that would leave no rows
  // at all.
  int usableRows = format == PictureFormat::kSymbols || rows < 2 ? rows : rows - 1;
  // In pixels: as wide as the terminal, or as high, whichever leaves 4:3 inside.
  long width = static_cast<long>(columns) * cellWidth;
  long height = static_cast<long>(usableRows) * cellHeight;
  // Compares width / height with 4 / 3 without fractions. An image on 80 x 25 cells of 10 x 20
  // pixels has 800 x 480 to use; 2400 > 1920, so the width shrinks to 640, giving 64 columns by 24
  // rows. At 40 columns, 400 x 480 shrinks in height instead, to 300, or 15 rows.
  if (width * 3 > height * 4) {
    width = height * 4 / 3;
  } else {
    height = width * 3 / 4;
  }
  PictureArea area;
  // The lower bound of 1 keeps a tiny terminal from getting an empty area. The inner max keeps the
  // upper bound from falling below it, for which std::clamp is undefined.
  area.columns = std::clamp(static_cast<int>(width / cellWidth), 1, std::max(columns, 1));
  area.rows = std::clamp(static_cast<int>(height / cellHeight), 1, std::max(usableRows, 1));
  // Half of the unused cells go before the picture, and an odd one is left after it: 64 of 80
  // columns start at column 9, and 15 of 24 rows start at row 5.
  area.column = 1 + (columns - area.columns) / 2;
  area.row = 1 + (usableRows - area.rows) / 2;
  area.cellWidth = cellWidth;
  area.cellHeight = cellHeight;
  return area;
}

bool canBeDrawn(PictureFormat format) {
  return format == PictureFormat::kSymbols || imageEncoder() != nullptr;
}

std::string terminalPicture(const Framebuffer& framebuffer, const FramePalette& palette,
                            PictureFormat format, const PictureArea& area) {
  // Without an encoder an image format falls back to symbols, drawn in the area as given, even if
  // that was worked out for an image.
  const ImageEncoder* chafa = format == PictureFormat::kSymbols ? nullptr : imageEncoder();
  if (chafa == nullptr) return symbolPicture(framebuffer, palette, area);
  return imagePicture(*chafa, framebuffer, palette, format, area);
}

}  // namespace talvo
