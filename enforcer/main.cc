// TALVO: enforces the upload/download ratio on the callers in GT's user file.
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "enforcer/command_line.h"
#include "enforcer/dry_run.h"
#include "enforcer/talvo_info.h"
#include "enforcer/talvo_run.h"
#include "enforcer/undo.h"
#include "platform/files/posix_dos_files.h"
#include "platform/graphics/system_graphics.h"
#include "platform/process/file_size_limit.h"
#include "platform/process/privilege.h"
#include "platform/process/standard_descriptors.h"
#include "platform/system_platform.h"

namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string currentDirectory() {
  char path[PATH_MAX];
  return ::getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string(".");
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: no console byte may ever reach a data file.
  if (!talvo::openStandardDescriptors()) return 1;
  talvo::letWritesBeyondTheSizeLimitFail();
  // --help and --version are answered before any file or the terminal is touched.
  if (auto answered = talvo::answerInfoRequest(talvo::kTalvoInfo, argc, argv)) return *answered;
  const talvo::TalvoCommand command =
      talvo::parseTalvoCommand({argv + 1, argv + argc}, variable(talvo::kMaxChangesVariable));
  if (command.action == talvo::TalvoAction::kRefused) {
    std::cerr << "talvo: " << command.refusal << "\n\n" << talvo::kTalvoInfo.usage;
    return talvo::kUsageExitCode;
  }
  // Run as root (from root's crontab), act as the board's account before any file is opened.
  if (auto refused = talvo::actAsOwnerOfCurrentDirectory(std::string(talvo::kTalvoInfo.name)))
    return *refused;
  if (command.action == talvo::TalvoAction::kUndo || command.dryRun) {
    // Lines for a sysop to read or a script to keep, without the screen.
    talvo::PosixDosFiles files(".");
    if (command.action == talvo::TalvoAction::kUndo)
      return talvo::runUndo(files, command, std::int64_t(std::time(nullptr)), std::cout, std::cerr,
                            currentDirectory());
    return talvo::runDryRun(files, command, variable("GTPATH"), std::cout, std::cerr,
                            currentDirectory());
  }
  talvo::SystemPlatform system(argc, argv);
  talvo::SystemGraphics graphics(system);  // the title's, on the same terminal
  return talvo::runTalvo(system.platform());
}
