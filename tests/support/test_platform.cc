/*
 * Wires the doubles into one Platform, whose two notice callbacks append to the same list, so
 * lines from both stand there in the order they came.
 */
#include "tests/support/test_platform.h"

namespace talvo::testing {

TestPlatform::TestPlatform(std::vector<std::string> parameters)
    : diskFiles(directory.path()),
      files(diskFiles),
      console(device),
      platform{files, console, &graphics, std::move(parameters), {}} {
  platform.directory = directory.path();
  platform.endNotice = [this](const std::string& line) { notices.push_back(line); };
  platform.notice = [this](const std::string& line) { notices.push_back(line); };
}

}  // namespace talvo::testing
