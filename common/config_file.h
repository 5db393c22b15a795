#pragma once
// TALVO.CFG read through the file layer: its one 14-byte record, the same way for every
// program of the system. What a failure means is each program's to say.

#include <string>

#include "platform/files/dos_files.h"
#include "rules/ratio_config.h"

namespace talvo {

struct ConfigFileRead {
  int openError = 0;          // the file could not be opened; nothing more was tried
  int readError = 0;          // the read failed
  std::size_t bytesRead = 0;  // fewer than kRatioConfigSize: a file cut short
  int closeError = 0;
  RatioConfig config;  // the settings, when all 14 bytes were read
};

ConfigFileRead readConfigFile(DosFiles& files, const std::string& name, OpenMode mode);

// The settings of a file that was opened, for the programs that end on any later failure:
// a failed or short read or a failed close ends the program with the standard I/O error.
RatioConfig configOrIoError(const ConfigFileRead& read, const std::string& name);

}  // namespace talvo
