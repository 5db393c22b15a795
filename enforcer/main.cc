// TALVO: enforces the upload/download ratio on the callers in GT's user file.
#include "enforcer/talvo_run.h"
#include "enforcer/talvo_info.h"
#include "platform/file_size_limit.h"
#include "platform/graphics/system_graphics.h"
#include "platform/privilege.h"
#include "platform/standard_descriptors.h"
#include "platform/system_platform.h"

int main(int argc, char** argv) {
  // Before anything is opened: no console byte may ever reach a data file.
  if (!talvo::openStandardDescriptors()) return 1;
  talvo::letWritesBeyondTheSizeLimitFail();
  // --help and --version are answered before any file or the terminal is touched.
  if (auto answered = talvo::answerInfoRequest(talvo::kTalvoInfo, argc, argv)) return *answered;
  // Run as root (from root's crontab), act as the board's account before any file is opened.
  if (auto refused = talvo::actAsOwnerOfCurrentDirectory()) return *refused;
  talvo::SystemPlatform system(argc, argv);
  talvo::SystemGraphics graphics(system);  // the title's, on the same terminal
  return talvo::runTalvo(system.platform());
}
