#include "platform/system_console.h"

#include <unistd.h>

#include "platform/transcript_console_device.h"

namespace talvo {

std::unique_ptr<ConsoleDevice> makeSystemConsoleDevice() {
  return std::make_unique<TranscriptConsoleDevice>(STDOUT_FILENO, STDIN_FILENO);
}

}  // namespace talvo
