#pragma once
// The font image built into TALVO, handed to RegisterBGIfont: the triplex font, the one the
// title draws with, made at build time from the Hershey font rowmant.

#include <cstdint>
#include <span>

namespace talvo {

std::span<const std::uint8_t> triplexFontImage();

}  // namespace talvo
