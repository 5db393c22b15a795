/*
 * Checks that an I/O failure ends the program with its error number as exit code and a runtime
 * error line naming the place.
 */
#include "platform/process/program_end.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/support/program_end_of.h"

namespace talvo {
namespace {

TEST(StandardIoError, CarriesTheErrorNumberAsExitCodeAndNamesThePlace) {
  EXPECT_EQ(testing::programEndOf([] { failWithIoError(100, "reading USER.CTL"); }),
            std::make_pair(100, std::string("Runtime error 100 at reading USER.CTL.")));
}

}  // namespace
}  // namespace talvo
