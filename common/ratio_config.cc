/*
 * Converts the ratio settings between their packed bytes and RatioConfig one byte at a time, so
 * neither the host's byte order nor struct padding matters; both directions share one offset
 * table.
 */
#include "common/ratio_config.h"

namespace talvo {

namespace {
// The fields leave no gaps: four bytes from 1 reach 5, two more reach 7, so widening one moves all
// those after it.
enum Offset : std::size_t {
  kBasis = 0,
  kFreeAllowance = 1,
  kRatioFactor = 5,
  kAutoDowngrade = 7,
  kCreateBulletin = 8,
  kOffenderLevel = 9,
  kAutoUpgrade = 10,
  kDowngradeLevel = 11,
  kReinstateLevel = 12,
  kExemptLevel = 13,
};

// Widened before shifting, so the top byte never shifts into an int's sign bit.
std::uint32_t readLittle32(const RatioConfigBytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

std::uint16_t readLittle16(const RatioConfigBytes& b, std::size_t at) {
  return std::uint16_t(b[at] | b[at + 1] << 8);
}

// Lowest byte first: 300 in width 2 becomes 44, 1.
void writeLittle(RatioConfigBytes& b, std::size_t at, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) b[at + i] = std::uint8_t(value >> (8 * i));
}
}  // namespace

RatioConfig unpackRatioConfig(const RatioConfigBytes& b) {
  RatioConfig c;
  c.ratioBasis = b[kBasis];
  c.freeAllowance = std::int32_t(readLittle32(b, kFreeAllowance));
  // The cast restores the sign: bytes 0xFF 0xFF give -1, not 65535.
  c.ratioFactor = std::int16_t(readLittle16(b, kRatioFactor));
  c.autoDowngrade = b[kAutoDowngrade];
  c.createBulletin = b[kCreateBulletin];
  c.offenderLevel = b[kOffenderLevel];
  c.autoUpgrade = b[kAutoUpgrade];
  c.downgradeLevel = b[kDowngradeLevel];
  c.reinstateLevel = b[kReinstateLevel];
  c.exemptLevel = b[kExemptLevel];
  return c;
}

RatioConfigBytes packRatioConfig(const RatioConfig& c) {
  RatioConfigBytes b{};
  b[kBasis] = c.ratioBasis;
  writeLittle(b, kFreeAllowance, std::uint32_t(c.freeAllowance), 4);
  writeLittle(b, kRatioFactor, std::uint16_t(c.ratioFactor), 2);
  b[kAutoDowngrade] = c.autoDowngrade;
  b[kCreateBulletin] = c.createBulletin;
  b[kOffenderLevel] = c.offenderLevel;
  b[kAutoUpgrade] = c.autoUpgrade;
  b[kDowngradeLevel] = c.downgradeLevel;
  b[kReinstateLevel] = c.reinstateLevel;
  b[kExemptLevel] = c.exemptLevel;
  return b;
}

// Folds only a to z; config keeps its own byte, so packing preserves the case.
std::uint8_t foldedBasis(const RatioConfig& config) {
  std::uint8_t basis = config.ratioBasis;
  return (basis >= 'a' && basis <= 'z') ? std::uint8_t(basis - 'a' + 'A') : basis;
}

}  // namespace talvo
