#pragma once
// A test name from a table case's `what`: its letters and digits, each run of anything else
// one underscore, and the case's index, so that names stay unique and valid for gtest.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace talvo::testing {

template <typename Case>
std::string caseNameOf(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p)))
      name += *p;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  return name + "_" + std::to_string(info.index);
}

}  // namespace talvo::testing
