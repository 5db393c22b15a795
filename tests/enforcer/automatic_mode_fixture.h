#pragma once
// A GT main directory for automatic runs: TALVO.CFG with the basis F, a free allowance of 10,
// a ratio of 1:5, skip level B, offender level X, reinstate level M, and USER.CTL built from
// callers whose bytes GT does not use hold a pattern, so a byte that is not carried through
// shows. The status, level and file counters are put at their offsets byte by byte rather
// than through the record's encoder, so the layout is checked here too.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rules/ratio_config.h"
#include "rules/user_record.h"
#include "tests/support/gt_files.h"

namespace talvo::testing {

struct PatternedCaller {
  std::uint8_t level;
  std::int16_t filesUp;
  std::int16_t filesDown;
  std::uint8_t status = 0;
};

inline constexpr RatioConfig kAutomaticConfig{.ratioBasis = 'F',
                                              .freeAllowance = 10,
                                              .ratioFactor = 5,
                                              .autoDowngrade = 1,
                                              .createBulletin = 0,
                                              .offenderLevel = 'X',
                                              .autoUpgrade = 0,
                                              .downgradeLevel = 'X',
                                              .reinstateLevel = 'M',
                                              .exemptLevel = 'B'};

// The same with the bulletin on and both automatic settings: lowered and raised callers,
// the journal, the undo and the outputs remade all at work.
inline constexpr RatioConfig kFullyAutomaticConfig{.ratioBasis = 'F',
                                                   .freeAllowance = 10,
                                                   .ratioFactor = 5,
                                                   .autoDowngrade = 1,
                                                   .createBulletin = 1,
                                                   .offenderLevel = 'X',
                                                   .autoUpgrade = 1,
                                                   .downgradeLevel = 'X',
                                                   .reinstateLevel = 'M',
                                                   .exemptLevel = 'B'};

// The record of caller number index: patterned bytes, NULs among them, with the caller's
// status, level and file counters in place.
inline UserRecordBytes patternedRecord(const PatternedCaller& caller, int index) {
  UserRecordBytes bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = std::uint8_t((i * 31 + index * 7) % 251);
  bytes[20] = 0;
  bytes[0] = caller.status;
  bytes[kAccessLevelOffset] = caller.level;
  bytes[144] = std::uint8_t(caller.filesUp);
  bytes[145] = std::uint8_t(std::uint16_t(caller.filesUp) >> 8);
  bytes[148] = std::uint8_t(caller.filesDown);
  bytes[149] = std::uint8_t(std::uint16_t(caller.filesDown) >> 8);
  return bytes;
}

inline std::string patternedUserFile(const std::vector<PatternedCaller>& callers) {
  std::string file;
  for (std::size_t i = 0; i < callers.size(); ++i) {
    UserRecordBytes bytes = patternedRecord(callers[i], int(i));
    file.append(bytes.begin(), bytes.end());
  }
  return file;
}

// The file with the level byte of record recordIndex (from 0) set to level.
inline std::string withLevel(std::string file, std::size_t recordIndex, std::uint8_t level) {
  file.replace(recordIndex * kUserRecordSize + kAccessLevelOffset, 1, 1, char(level));
  return file;
}

// Three callers of which the second is an offender at M: no uploads, ten files down.
inline const std::vector<PatternedCaller>& threeCallersSecondOffends() {
  static const std::vector<PatternedCaller> callers{{'M', 2, 11}, {'M', 0, 10}, {'A', 0, 500}};
  return callers;
}

inline std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

}  // namespace talvo::testing
