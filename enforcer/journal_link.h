#pragma once
// TALVO.JNL is appended to only as the file itself: through a symbolic link the journal's
// lines would go to whatever file the link's maker chose. A run refuses such a name before
// it writes anything, and the journal's open refuses it again, with no moment between.
// A journal that is there but cannot be written is refused the same way: every level a run
// changes is in the journal first, so a run that could not write it must change nothing.

#include "platform/files/dos_files.h"

namespace talvo {

// Ends the program: "TALVO.JNL IS A SYMBOLIC LINK - THE JOURNAL MUST BE THE FILE ITSELF",
// exit code 1, and a notice that says what to do.
[[noreturn]] void refuseLinkedJournal();

// Ends the program for a journal that could not be opened or made for writing (error, an
// errno): "TALVO.JNL IS READ-ONLY - THE JOURNAL MUST BE WRITABLE" when it is read-only, else
// "CANNOT WRITE TALVO.JNL - THE JOURNAL MUST BE WRITABLE", exit code error, and a notice
// that says what to do; an error that is no refusal (a failing disk): the standard I/O error.
[[noreturn]] void refuseUnwritableJournal(DosFiles& files, int error);

// Refuses, as above, when TALVO.JNL is a symbolic link now; nothing when it is missing. A
// journal that cannot be examined: the standard I/O error.
void refuseLinkedJournalBeforeAnyWrite(DosFiles& files);

// Refuses, as above, when TALVO.JNL is a symbolic link or cannot be opened for writing now
// (read-only, not a regular file, not allowed); nothing when it is missing (made anew at the
// first line). The journal is opened and closed, never written.
void refuseUnwritableJournalBeforeAnyWrite(DosFiles& files);

}  // namespace talvo
