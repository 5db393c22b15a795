#pragma once
// The lines of the two bulletins as byte strings, without their CR LF: TALVO.bbs in plain
// ASCII framed by "|" and "*", TALVO.cbs with ANSI colour sequences and code page 437 box
// characters. Both frames share one geometry: an inner width of 59 columns split into
// columns of 29, 14 and 14.

#include <array>
#include <cstdint>
#include <string>

#include "rules/ratio_config.h"
#include "rules/user_record.h"

namespace talvo {

inline constexpr std::size_t kBulletinHeaderLines = 10;
using BulletinHeader = std::array<std::string, kBulletinHeaderLines>;

BulletinHeader plainBulletinHeader();
BulletinHeader colourBulletinHeader();
std::string plainBulletinFooter();
std::string colourBulletinFooter();

// The fields of one listed caller: files for basis F or f, kilobytes for any other basis.
// The name: a space, then the first 26 bytes of the name, each control byte (0x00-0x1F,
// 0x7F) shown as a space so that no caller's name can send control sequences to other
// callers' terminals. A count: in decimal, right-justified in 5; a longer text keeps its
// first 5 characters.
struct BulletinRowFields {
  std::string name;
  std::string uploads;
  std::string downloads;
};
// Filled into fields that already exist, so that a sweep reuses their room.
void fillBulletinRowFields(BulletinRowFields& fields, const UserRecord& record,
                           const RatioConfig& config);

// The rows appended to out, without their CR LF.
void appendPlainBulletinRow(std::string& out, const BulletinRowFields& fields);
void appendColourBulletinRow(std::string& out, const BulletinRowFields& fields);

}  // namespace talvo
