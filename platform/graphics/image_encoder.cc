/*
 * Binds the chafa calls at run time with dlopen and dlsym. A table of function pointers is filled
 * name by name and given out only when complete, and imageEncoder keeps one such table for all its
 * callers.
 */
#include "platform/graphics/image_encoder.h"

#include <dlfcn.h>

namespace talvo {

namespace {

// Finds one call in the library; false when it is not there.
template <typename Call>
bool find(void* library, const char* name, Call& call) {
  // The compiler cannot check that the name and the field belong together: the address simply
  // takes the type of the field passed in.
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

// Stops at the first missing name and leaves the later pointers null, so the table is usable only
// on true. GLib's g_string_free is found because dlsym also searches the library's dependencies.
bool findAll(void* library, ImageEncoder& e) {
  return find(library, "chafa_canvas_config_new", e.canvas_config_new) &&
         find(library, "chafa_canvas_config_unref", e.canvas_config_unref) &&
         find(library, "chafa_canvas_config_set_geometry", e.canvas_config_set_geometry) &&
         find(library, "chafa_canvas_config_set_cell_geometry",
              e.canvas_config_set_cell_geometry) &&
         find(library, "chafa_canvas_config_set_pixel_mode", e.canvas_config_set_pixel_mode) &&
         find(library, "chafa_canvas_config_set_canvas_mode", e.canvas_config_set_canvas_mode) &&
         find(library, "chafa_canvas_config_set_dither_mode", e.canvas_config_set_dither_mode) &&
         find(library, "chafa_canvas_config_set_preprocessing_enabled",
              e.canvas_config_set_preprocessing_enabled) &&
         find(library, "chafa_canvas_config_set_work_factor", e.canvas_config_set_work_factor) &&
         find(library, "chafa_canvas_new", e.canvas_new) &&
         find(library, "chafa_canvas_unref", e.canvas_unref) &&
         find(library, "chafa_canvas_draw_all_pixels", e.canvas_draw_all_pixels) &&
         find(library, "chafa_canvas_print", e.canvas_print) &&
         find(library, "chafa_term_db_get_default", e.term_db_get_default) &&
         find(library, "chafa_term_db_get_fallback_info", e.term_db_get_fallback_info) &&
         find(library, "chafa_term_info_unref", e.term_info_unref) &&
         find(library, "g_string_free", e.string_free);
}

}  // namespace

std::optional<ImageEncoder> loadImageEncoder(const char* library) {
  // RTLD_NOW resolves the library's functions here, so an unresolved one fails the load instead of
  // a later call.
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::nullopt;
  ImageEncoder encoder{};
  // The handle stays open on success because the pointers lead into the library.
  if (findAll(handle, encoder)) return encoder;
  dlclose(handle);
  return std::nullopt;
}

const ImageEncoder* imageEncoder() {
  // A failed load is kept too, so it is not tried again.
  static const std::optional<ImageEncoder> encoder = loadImageEncoder(kImageEncoderLibrary);
  return encoder ? &*encoder : nullptr;
}

}  // namespace talvo
