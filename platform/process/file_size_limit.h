#pragma once
// A file grown past the size limit of the process (ulimit -f, set by cron or a board's
// shell) kills the process with SIGXFSZ by default, in the middle of writing the user file.
// Every program calls this at its start, so that such a write fails instead (EFBIG) and
// the program ends with its standard I/O error line, its files closed as on any failure.

namespace talvo {

// Ignores SIGXFSZ for the rest of the process (and for what it starts).
void letWritesBeyondTheSizeLimitFail();

}  // namespace talvo
