#pragma once
// The report and bulletin texts of one caller as strings of their own, for tests: the run
// appends them to its buffers instead.

#include <cstdint>
#include <string>

#include "rules/bulletin_lines.h"
#include "rules/report_entries.h"

namespace talvo {

inline std::string offenderEntry(const UserRecord& record, const RatioResults& results) {
  std::string entry;
  appendOffenderEntry(entry, record, results);
  return entry;
}

inline std::string reinstatedEntry(const UserRecord& record, const RatioResults& results) {
  std::string entry;
  appendReinstatedEntry(entry, record, results);
  return entry;
}

inline BulletinRowFields bulletinRowFields(const UserRecord& record, const RatioConfig& config) {
  BulletinRowFields fields;
  fillBulletinRowFields(fields, record, config);
  return fields;
}

inline std::string bulletinNameField(const FixedText<31>& userName) {
  UserRecord record;
  record.userName = userName;
  return bulletinRowFields(record, RatioConfig{}).name;
}

// Shown as the kilobytes downloaded are, which hold any 32-bit count.
inline std::string bulletinCountField(std::int32_t count) {
  UserRecord record;
  record.kbDownloaded = count;
  return bulletinRowFields(record, RatioConfig{.ratioBasis = 'B'}).downloads;
}

inline std::string plainBulletinRow(const BulletinRowFields& fields) {
  std::string row;
  appendPlainBulletinRow(row, fields);
  return row;
}

inline std::string colourBulletinRow(const BulletinRowFields& fields) {
  std::string row;
  appendColourBulletinRow(row, fields);
  return row;
}

}  // namespace talvo
