#pragma once
// RatioConfig: the ten settings of the system, the whole content of the configuration file
// as one 14-byte record, numbers little-endian, no header.

#include <array>
#include <cstdint>

namespace talvo {

inline constexpr std::size_t kRatioConfigSize = 14;
using RatioConfigBytes = std::array<std::uint8_t, kRatioConfigSize>;

struct RatioConfig {
  std::uint8_t ratioBasis = 'F';   // 'F' files, 'B' kilobytes
  std::int32_t freeAllowance = 0;  // downloads allowed before the ratio applies
  std::int16_t ratioFactor = 0;    // N of the ratio 1:N
  std::uint8_t autoDowngrade = 0;  // booleans: any non-zero byte is true
  std::uint8_t createBulletin = 0;
  std::uint8_t offenderLevel = 'z';
  std::uint8_t autoUpgrade = 0;
  std::uint8_t downgradeLevel = 'z';  // asked for and kept; nothing depends on it
  std::uint8_t reinstateLevel = 'z';
  std::uint8_t exemptLevel = 'z';

  // Either automatic setting makes the batch sweep rewrite the user file.
  bool automaticMode() const { return autoDowngrade != 0 || autoUpgrade != 0; }
  friend bool operator==(const RatioConfig&, const RatioConfig&) = default;
};

RatioConfig unpackRatioConfig(const RatioConfigBytes& bytes);
RatioConfigBytes packRatioConfig(const RatioConfig& config);

// The basis letter as the rules test it: ASCII a-z folded to A-Z, any other byte unchanged.
std::uint8_t foldedBasis(const RatioConfig& config);

}  // namespace talvo
