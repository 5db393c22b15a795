// TALVO: enforces the upload/download ratio on the callers in GT's user file.
#include "enforcer/batch_sweep.h"
#include "platform/standard_descriptors.h"
#include "platform/system_platform.h"

int main(int argc, char** argv) {
  // Before anything is opened: no console byte may ever reach a data file.
  if (!talvo::openStandardDescriptors()) return 1;
  talvo::SystemPlatform system(argc, argv);
  return talvo::runTalvo(system.platform());
}
