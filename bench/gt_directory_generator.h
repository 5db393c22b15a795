#pragma once
// A GT main directory of any size for the benchmarks: USER.CTL with a fixed mix of callers
// (offenders, callers at the offender level who have uploaded enough and who have not,
// exempt callers, callers within the ratio, records GT marks with a status byte), the
// TALVO.CFG that goes with it (automatic mode, bulletin on), GT's drop file naming the
// last caller, who is within the ratio, so that quick mode reads the whole file and writes
// nothing, and in OFFENDER/ a drop file naming an offender near the end of the file, whom
// quick mode lowers to the offender level.

#include <cstddef>
#include <string>

namespace talvo::bench {

inline constexpr const char* kLastCallerLine = "M LAST CALLER";
inline constexpr const char* kLastCallerName = "LAST CALLER";  // as USER.CTL holds it
// Where GTPATH leads for quick mode to find the offender on line.
inline constexpr const char* kOffenderOnLineDirectory = "OFFENDER";

// How many callers an automatic run changes the level of: about six in ten (a board whose
// ratio was just set up) or about one in a hundred (an ordinary night).
enum class ChangeRate { kSixInTen, kOneInHundred };

// The offender on line: the last of the callers before the last caller who is over the
// ratio at both change rates. Its record's place (from 0) and its name as USER.CTL holds it.
std::size_t offenderOnLineRecord(std::size_t records);
std::string offenderOnLineName(std::size_t records);

// Writes USER.CTL (records callers, at least two), TALVO.CFG, GTUSER.BBS and
// OFFENDER/GTUSER.BBS into directory, which must exist. Throws std::runtime_error when a file
// cannot be written.
void writeGtDirectory(const std::string& directory, std::size_t records,
                      ChangeRate rate = ChangeRate::kSixInTen);

}  // namespace talvo::bench
