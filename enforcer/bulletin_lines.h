#pragma once
// The lines of the two bulletins as byte strings, without their CR LF: TALVO.bbs in plain
// ASCII framed by "|" and "*", TALVO.cbs with ANSI colour sequences and code page 437 box
// characters. Both frames share one geometry: an inner width of 59 columns split into
// columns of 29, 14 and 14.

#include <array>
#include <cstdint>
#include <string>

#include "common/ratio_config.h"
#include "enforcer/user_record.h"

namespace talvo {

inline constexpr std::size_t kBulletinHeaderLines = 10;
using BulletinHeader = std::array<std::string, kBulletinHeaderLines>;

BulletinHeader plainBulletinHeader();
BulletinHeader colourBulletinHeader();
std::string plainBulletinFooter();
std::string colourBulletinFooter();

// A space, then the first 26 bytes of the name, each control byte (0x00-0x1F, 0x7F) shown as
// a space so that no caller's name can send control sequences to other callers' terminals.
std::string bulletinNameField(const FixedText<31>& userName);
// The count in decimal, right-justified in 5; a longer text keeps its first 5 characters.
std::string bulletinCountField(std::int32_t count);

// The fields of one listed caller: files for basis F or f, kilobytes for any other basis.
struct BulletinRowFields {
  std::string name;
  std::string uploads;
  std::string downloads;
};
BulletinRowFields bulletinRowFields(const UserRecord& record, const RatioConfig& config);
// The same into fields that already exist, so that a sweep reuses their room.
void fillBulletinRowFields(BulletinRowFields& fields, const UserRecord& record,
                           const RatioConfig& config);

std::string plainBulletinRow(const BulletinRowFields& fields);
std::string colourBulletinRow(const BulletinRowFields& fields);
// The rows appended to out, without their CR LF.
void appendPlainBulletinRow(std::string& out, const BulletinRowFields& fields);
void appendColourBulletinRow(std::string& out, const BulletinRowFields& fields);

}  // namespace talvo
