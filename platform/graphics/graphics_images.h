#pragma once
// The font and driver images built into TALVO, handed to RegisterBGIfont and
// RegisterBGIdriver. The fonts are made at build time from the Hershey fonts: gothic from
// gothiceng, small from rowmans, sans serif from futural, triplex from rowmant.

#include <cstdint>
#include <span>

namespace talvo {

std::span<const std::uint8_t> gothicFontImage();
std::span<const std::uint8_t> smallFontImage();
std::span<const std::uint8_t> sansSerifFontImage();
std::span<const std::uint8_t> triplexFontImage();

std::span<const std::uint8_t> attDriverImage();     // 640 x 400, 2 colours
std::span<const std::uint8_t> cgaDriverImage();     // 640 x 200, 2 colours
std::span<const std::uint8_t> egaVgaDriverImage();  // 640 x 200, 640 x 350, 640 x 480, 16 colours
std::span<const std::uint8_t> hercDriverImage();    // 720 x 348, 2 colours

}  // namespace talvo
