#pragma once
// libchafa, which encodes the title as a sixel, kitty or iTerm2 image, loaded the first time
// the title is drawn as an image rather than when talvo starts: most runs (quick mode at
// logon, the scheduled run through a pipe) draw no image, and loading libchafa with GLib and
// PCRE2 is most of talvo's start-up. Where libchafa cannot be loaded the title is drawn as
// symbols instead.

#include <chafa.h>

#include <optional>

namespace talvo {

// The few libchafa calls the title makes, by the library's own names.
struct ImageEncoder {
  decltype(&chafa_canvas_config_new) canvas_config_new;
  decltype(&chafa_canvas_config_unref) canvas_config_unref;
  decltype(&chafa_canvas_config_set_geometry) canvas_config_set_geometry;
  decltype(&chafa_canvas_config_set_cell_geometry) canvas_config_set_cell_geometry;
  decltype(&chafa_canvas_config_set_pixel_mode) canvas_config_set_pixel_mode;
  decltype(&chafa_canvas_config_set_canvas_mode) canvas_config_set_canvas_mode;
  decltype(&chafa_canvas_config_set_dither_mode) canvas_config_set_dither_mode;
  decltype(&chafa_canvas_config_set_preprocessing_enabled) canvas_config_set_preprocessing_enabled;
  decltype(&chafa_canvas_config_set_work_factor) canvas_config_set_work_factor;
  decltype(&chafa_canvas_new) canvas_new;
  decltype(&chafa_canvas_unref) canvas_unref;
  decltype(&chafa_canvas_draw_all_pixels) canvas_draw_all_pixels;
  decltype(&chafa_canvas_print) canvas_print;
  decltype(&chafa_term_db_get_default) term_db_get_default;
  decltype(&chafa_term_db_get_fallback_info) term_db_get_fallback_info;
  decltype(&chafa_term_info_unref) term_info_unref;
  void (*string_free)(GString* string, gboolean freeSegment);  // GLib's, through libchafa
};

// libchafa's shared object as Debian installs it.
inline constexpr const char* kImageEncoderLibrary = "libchafa.so.0";

// Loads the library and finds every call; nullopt when the library or any call is missing.
// The library stays loaded for the rest of the run.
std::optional<ImageEncoder> loadImageEncoder(const char* library);

// kImageEncoderLibrary, loaded once; nullptr where it cannot be.
const ImageEncoder* imageEncoder();

}  // namespace talvo
