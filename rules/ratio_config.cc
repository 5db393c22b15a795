#include "rules/ratio_config.h"

#include "platform/byte_codec.h"

namespace talvo {

namespace {

// The record's fields in file order, for unpacking with a reader and packing with a writer.
template <typename Codec, typename Config>  // Config: RatioConfig, or const RatioConfig
constexpr void walk(Codec& c, Config& config) {
  c.field(config.ratioBasis);
  c.field(config.freeAllowance);
  c.field(config.ratioFactor);
  c.field(config.autoDowngrade);
  c.field(config.createBulletin);
  c.field(config.offenderLevel);
  c.field(config.autoUpgrade);
  c.field(config.downgradeLevel);
  c.field(config.reinstateLevel);
  c.field(config.exemptLevel);
}

// The walk covers the record exactly: it ends at byte 14.
constexpr bool walkEndsAtTheRecordsEnd() {
  RatioConfigBytes image{};
  ByteWriter writer(image);
  const RatioConfig defaults{};
  walk(writer, defaults);
  ByteReader reader(image);
  RatioConfig unpacked;
  walk(reader, unpacked);
  return writer.finished() && reader.finished();
}
static_assert(walkEndsAtTheRecordsEnd(), "the configuration's fields must cover its 14 bytes");

}  // namespace

RatioConfig unpackRatioConfig(const RatioConfigBytes& bytes) {
  ByteReader reader(bytes);
  RatioConfig config;
  walk(reader, config);
  return config;
}

RatioConfigBytes packRatioConfig(const RatioConfig& config) {
  RatioConfigBytes image{};
  ByteWriter writer(image);
  walk(writer, config);
  return image;
}

std::uint8_t foldedBasis(const RatioConfig& config) {
  std::uint8_t basis = config.ratioBasis;
  return (basis >= 'a' && basis <= 'z') ? std::uint8_t(basis - 'a' + 'A') : basis;
}

}  // namespace talvo
