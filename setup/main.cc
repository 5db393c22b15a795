// talvo-install: sets up TALVO's configuration file in GT's main directory.
#include "platform/system_platform.h"
#include "setup/install_info.h"
#include "setup/setup_program.h"

int main(int argc, char** argv) {
  // --help and --version are answered before any file or the terminal is touched.
  if (auto answered = talvo::answerInfoRequest(talvo::kInstallInfo, argc, argv)) return *answered;
  talvo::SystemPlatform system(argc, argv);
  return talvo::runInstall(system.platform());
}
