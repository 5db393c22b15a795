#pragma once
// TALVO.JNL is appended to only as the file itself: through a symbolic link the journal's
// lines would go to whatever file the link's maker chose. A run refuses such a name before
// it writes anything, and the journal's open refuses it again, with no moment between.

#include "platform/files/dos_files.h"

namespace talvo {

// Ends the program: "TALVO.JNL IS A SYMBOLIC LINK - THE JOURNAL MUST BE THE FILE ITSELF",
// exit code 1, and a notice that says what to do.
[[noreturn]] void refuseLinkedJournal();

// Refuses, as above, when TALVO.JNL is a symbolic link now; nothing when it is missing. A
// journal that cannot be examined: the standard I/O error.
void refuseLinkedJournalBeforeAnyWrite(DosFiles& files);

}  // namespace talvo
