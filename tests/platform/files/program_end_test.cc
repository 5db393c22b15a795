/*
 * Checks that a reported I/O failure is thrown as a ProgramEnd with its exit code and console
 * line.
 */
#include "platform/program_end.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

TEST(StandardIoError, CarriesTheErrorNumberAsExitCodeAndNamesThePlace) {
  try {
    failWithIoError(100, "reading USER.CTL");
    // Without this, a call that simply returned would pass with nothing checked.
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode(), 100);
    EXPECT_EQ(end.consoleLine(), "Runtime error 100 at reading USER.CTL.");
  }
}

}  // namespace
}  // namespace talvo
