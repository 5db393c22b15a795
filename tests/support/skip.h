#pragma once
// A test that cannot run here (a tool that is not installed, a run that is not root's)
// skips, saying why. In CI (TALVO_CI=1), where every tool is installed and the suite runs as
// root, the same is a failure: a test that never runs there would prove nothing.
//
//   if (!TmuxSession::installed()) TALVO_SKIP() << "tmux is not installed";

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace talvo::testing {

inline bool skipsFail() {
  const char* ci = std::getenv("TALVO_CI");
  return ci != nullptr && std::string_view(ci) == "1";
}

inline ::testing::TestPartResult::Type skipResult() {
  return skipsFail() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

inline const char* skipPrefix() {
  return skipsFail() ? "skipped, and in CI (TALVO_CI=1) no test may be:" : "";
}

}  // namespace talvo::testing

// Ends the test (or its SetUp) as skipped, or as failed in CI; a message may follow with <<.
#define TALVO_SKIP() \
  return GTEST_MESSAGE_(::talvo::testing::skipPrefix(), ::talvo::testing::skipResult())
