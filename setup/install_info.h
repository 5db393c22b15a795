/*
 * Supplies the program name and usage text that main hands to answerInfoRequest, so a request is
 * answered before the platform is built.
 */
#pragma once
// What `talvo-install --help` prints.

#include "common/program_info.h"

namespace talvo {

// The command-line tests compare the first usage line exactly and want all lines shorter than 80
// characters.
inline constexpr ProgramInfo kInstallInfo{
    "talvo-install",
    "Usage: talvo-install\n"
    "       talvo-install --help | -h | /? | --version\n"
    "\n"
    "Sets up talvo: a full-screen menu edits its ten settings (ratio basis, free\n"
    "allowance, ratio, automatic downgrade and upgrade, the levels, the bulletin).\n"
    "Run it in GT's main directory. E writes the settings, A ends without change.\n"
    "Keys can also come from a script on standard input.\n"
    "\n"
    "  --help, -h, /?  show this text\n"
    "  --version       show the version\n"
    "\n"
    "Reads and writes: TALVO.cfg, the TALVO.CFG that talvo reads (found in any case)\n"
    "Manual: man talvo-install\n"};

}  // namespace talvo
