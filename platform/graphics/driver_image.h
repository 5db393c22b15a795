#pragma once
// Graphics driver descriptors and their images: which adapter a driver serves and the
// modes it offers. The four built-in drivers are ATT, CGA, EGAVGA and HERC.
//
// Image layout, numbers little-endian:
//   0  4  magic "TGD1"
//   4  1  driver number (kAttDriver ... kHercDriver)
//   5  8  name, padded with spaces
//  13  1  mode count
//  14  2  size of the whole image in bytes: 16 + 7 x count
//  16  7 x count  each mode: width (2 bytes), height (2 bytes), colour count (2 or 16),
//                 the stroked fonts' horizontal and vertical scale (1 byte each, percent)

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace talvo {

struct GraphicsMode {
  int width = 0;
  int height = 0;
  int colours = 0;
  // Pixels per design unit of a stroked font at its design size, in percent, across and
  // down. Each mode chooses them for its pixels' shape and its number of rows.
  int textScaleX = 100;
  int textScaleY = 100;
  friend bool operator==(const GraphicsMode&, const GraphicsMode&) = default;
};

struct DriverDescriptor {
  int number = 0;
  std::string name;  // at most 8 characters
  std::vector<GraphicsMode> modes;
};

std::vector<std::uint8_t> encodeDriverImage(const DriverDescriptor& driver);
// The descriptor of a well-formed image; nullopt when the header, the mode count, the
// size or a mode does not check out.
std::optional<DriverDescriptor> decodeDriverImage(std::span<const std::uint8_t> image);

}  // namespace talvo
