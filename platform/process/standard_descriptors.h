#pragma once
// Descriptors 0, 1 and 2 are the console's. A program started with one of them closed (a
// cron line with ">&-") would otherwise get its first data file on it, and console text
// would land in USER.CTL. Every program calls this first, before it opens anything.

namespace talvo {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. False when that cannot
// be done; the program must then end without opening a file.
bool openStandardDescriptors();

}  // namespace talvo
