#pragma once
// Callers for the report tests: every field GT keeps is filled, so the entries show the ones
// they print and leave out the others. Names are padded with NUL bytes unless a test gives
// its own padding.

#include <cstdint>
#include <string>
#include <vector>

#include "rules/ratio_config.h"
#include "rules/user_record.h"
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

// Levels B and above exempt, offender level X, reinstated callers raised to M: files (10
// free, 1:5) with and without auto-upgrade, kilobytes (lower-case b, 1000 free, 1:20), and a
// basis letter that is neither.
inline constexpr RatioConfig kFilesWithUpgrade{.ratioBasis = 'F',
                                               .freeAllowance = 10,
                                               .ratioFactor = 5,
                                               .offenderLevel = 'X',
                                               .autoUpgrade = 1,
                                               .downgradeLevel = 'X',
                                               .reinstateLevel = 'M',
                                               .exemptLevel = 'B'};
inline constexpr RatioConfig kFilesWithoutUpgrade{.ratioBasis = 'F',
                                                  .freeAllowance = 10,
                                                  .ratioFactor = 5,
                                                  .offenderLevel = 'X',
                                                  .downgradeLevel = 'X',
                                                  .reinstateLevel = 'M',
                                                  .exemptLevel = 'B'};
inline constexpr RatioConfig kKilobytesWithoutUpgrade{.ratioBasis = 'b',
                                                      .freeAllowance = 1000,
                                                      .ratioFactor = 20,
                                                      .offenderLevel = 'X',
                                                      .downgradeLevel = 'X',
                                                      .reinstateLevel = 'M',
                                                      .exemptLevel = 'B'};
inline constexpr RatioConfig kOtherBasisWithUpgrade{.ratioBasis = 'K',
                                                    .freeAllowance = 0,
                                                    .ratioFactor = 5,
                                                    .offenderLevel = 'X',
                                                    .autoUpgrade = 1,
                                                    .downgradeLevel = 'X',
                                                    .reinstateLevel = 'M',
                                                    .exemptLevel = 'B'};

}  // namespace talvo::testing
