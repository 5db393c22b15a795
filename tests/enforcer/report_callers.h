#pragma once
// Callers for the report tests: every field GT keeps is filled, so the entries show the ones
// they print and leave out the others. Names are padded with NUL bytes unless a test gives
// its own padding.

#include <cstdint>
#include <string>
#include <vector>

#include "common/ratio_config.h"
#include "enforcer/user_record.h"
#include "tests/support/gt_files.h"

namespace talvo::testing {

// What a caller of the report tests holds where the test gives nothing: a town in GT's field
// after the name, a last logon.
inline UserRecord reportBackground() {
  UserRecord record;
  putText(record.gtField32, "SPRINGFLD", ' ');
  putText(record.lastLogonDate, "21-DEC-26", ' ');
  putText(record.lastLogonTime, "18:42 ", ' ');
  return record;
}

inline std::string reportUserFileOf(const std::vector<Caller>& callers) {
  return userFileOf(callers, reportBackground());
}

// Levels B and above exempt, offender level X, reinstated callers raised to M.
inline RatioConfig reportConfig(char basis, std::int32_t freeAllowance, std::int16_t ratioFactor,
                                bool autoUpgrade) {
  RatioConfig config;
  config.ratioBasis = std::uint8_t(basis);
  config.freeAllowance = freeAllowance;
  config.ratioFactor = ratioFactor;
  config.autoUpgrade = autoUpgrade ? 1 : 0;
  config.exemptLevel = 'B';
  config.offenderLevel = 'X';
  config.downgradeLevel = 'X';
  config.reinstateLevel = 'M';
  return config;
}

}  // namespace talvo::testing
