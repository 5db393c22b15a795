// Build-time tool: converts the Hershey triplex font (rowmant.jhf) into the C++ source of
// its font image, triplexFontImage(), so that the program carries the title's font and needs
// no font file at run time.
//
//   font_image_generator INPUT.jhf OUTPUT.cc

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/graphics/font_image.h"
#include "platform/graphics/graphics.h"
#include "tools/fonts/jhf_font.h"

namespace {

void writeSource(std::ostream& out, const std::vector<std::uint8_t>& image) {
  out << "// Made at build time from a Hershey font; not edited by hand.\n"
      << "#include \"platform/graphics/graphics_images.h\"\n\n"
      << "namespace talvo {\n\n"
      << "std::span<const std::uint8_t> triplexFontImage() {\n"
      << "  static const std::uint8_t image[] = {";
  for (std::size_t i = 0; i < image.size(); ++i) {
    out << (i % 16 == 0 ? "\n      " : " ") << static_cast<int>(image[i]) << ',';
  }
  out << "\n  };\n  return image;\n}\n\n}  // namespace talvo\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: font_image_generator INPUT.jhf OUTPUT.cc\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  auto font = in ? talvo::readJhfFont(in, talvo::TriplexFont) : std::nullopt;
  if (!font) {
    std::cerr << argv[1] << ": not a readable Hershey font\n";
    return 1;
  }
  std::ofstream out(argv[2]);
  writeSource(out, talvo::encodeFontImage(*font));
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": cannot write\n";
    return 1;
  }
  return 0;
}
