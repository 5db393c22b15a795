// talvo-install: sets up TALVO's configuration file in GT's main directory.
#include "platform/system_platform.h"
#include "setup/setup_program.h"

int main(int argc, char** argv) {
  talvo::SystemPlatform system(argc, argv);
  return talvo::runInstall(system.platform());
}
