#pragma once
// Appends to TALVO.JNL through the file layer. Lines are gathered in memory and reach the
// disk (written and flushed) at flushToDisk(), which a run calls before it writes the level
// bytes the lines tell of: every level on the disk that a run changed is in the journal.

#include <cstdint>
#include <string>

#include "common/journal.h"
#include "platform/files/dos_files.h"

namespace talvo {

class JournalWriter {
 public:
  explicit JournalWriter(DosFiles& files);
  ~JournalWriter();  // closes silently: the program is ending
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  void append(const std::string& line);
  // Appends a CHANGE line made in place.
  void appendChange(const JournalChangeFields& change);
  // Opens the journal the first time (the existing file at its end, a line a killed run
  // left without its end ended first; or a new file), writes what was appended and flushes
  // it to the disk. A journal that cannot be opened or made for writing: refused
  // (refuseUnwritableJournal, journal_link.h); any other failure: the standard I/O error.
  void flushToDisk();
  // Flushes what is left, then closes.
  void close();

 private:
  void open();
  [[noreturn]] void fail(int error, const char* what) const;

  DosFiles& files_;
  FileHandle handle_ = -1;
  bool open_ = false;
  bool created_ = false;  // made by this run, its name not yet flushed to the disk
  std::string pending_;
};

}  // namespace talvo
