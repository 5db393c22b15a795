/*
 * Builds the platform from its doubles in member order, so each exists before it is passed on.
 */
#include "tests/support/test_platform.h"

namespace talvo::testing {

TestPlatform::TestPlatform(std::vector<std::string> parameters)
    : diskFiles(directory.path()),
      files(diskFiles),
      console(device),
      platform{files, console, &graphics, std::move(parameters), {}} {}

}  // namespace talvo::testing
