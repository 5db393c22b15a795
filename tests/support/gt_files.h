#pragma once
// The files of a GT main directory as tests build them: callers of the user file USER.CTL,
// the configuration file TALVO.CFG, and a comparison of two user files that names the record
// and the byte where they first differ.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ratio_config.h"
#include "rules/user_record.h"

namespace talvo::testing {

// A caller, in the order GT's record holds the fields. Anything not given keeps what the
// background record holds (a record of NUL bytes unless a test gives its own); the name and
// the four counters are always written.
struct Caller {
  std::string name;  // up to 31 bytes, padded with NUL bytes as GT pads names
  std::uint8_t level = 0;
  std::int16_t kbUp = 0, filesUp = 0;
  std::int32_t kbDown = 0;
  std::int16_t filesDown = 0;
  std::string date = "";  // lastLogonDate; empty keeps the background's, else space-padded
  std::string time = "";  // lastLogonTime, the same way
  std::uint8_t status = 0;
};

// The field filled with pad, then text written over its start (cut to the field's size).
template <std::size_t N>
void putText(FixedText<N>& field, std::string_view text, char pad) {
  field.fill(pad);
  std::copy_n(text.begin(), std::min(N, text.size()), field.begin());
}

UserRecord recordOf(const Caller& caller, const UserRecord& background = {});

// The records of the callers one after the other, as USER.CTL holds them.
std::string userFileOf(const std::vector<Caller>& callers, const UserRecord& background = {});

// The 14 bytes of TALVO.CFG for the settings.
std::string configFileOf(const RatioConfig& config);

// Equal files, or where they first differ, in records and bytes: a sysop's view of the damage.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected);

}  // namespace talvo::testing
