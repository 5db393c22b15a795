// TALVO: enforces the upload/download ratio on the callers in GT's user file.
#include "enforcer/batch_sweep.h"
#include "platform/system_platform.h"

int main(int argc, char** argv) {
  talvo::SystemPlatform system(argc, argv);
  return talvo::runTalvo(system.platform());
}
