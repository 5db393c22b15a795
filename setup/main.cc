// talvo-install: sets up TALVO's configuration file in GT's main directory.
#include <string>

#include "platform/process/file_size_limit.h"
#include "platform/process/privilege.h"
#include "platform/process/standard_descriptors.h"
#include "platform/system_platform.h"
#include "setup/install_info.h"
#include "setup/setup_program.h"

int main(int argc, char** argv) {
  // Before anything is opened: no console byte may ever reach a data file.
  if (!talvo::openStandardDescriptors()) return 1;
  talvo::letWritesBeyondTheSizeLimitFail();
  // --help and --version are answered before any file or the terminal is touched.
  if (auto answered = talvo::answerInfoRequest(talvo::kInstallInfo, argc, argv)) return *answered;
  // Run as root (from root's crontab), act as the board's account before any file is opened.
  if (auto refused = talvo::actAsOwnerOfCurrentDirectory(std::string(talvo::kInstallInfo.name)))
    return *refused;
  talvo::SystemPlatform system(argc, argv);
  return talvo::runInstall(system.platform());
}
