#pragma once
// Appends to TALVO.JNL through the file layer. Lines are gathered in memory and reach the
// disk (written and flushed) at flushToDisk(), which a run calls before it writes the level
// bytes the lines tell of: every level on the disk that a run changed is in the journal.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/journal.h"
#include "platform/files/dos_files.h"
#include "platform/files/record_file.h"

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
  // it to the disk. Any failure: the standard I/O error.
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

// Level bytes of USER.CTL written behind the journal: each is held until the journal lines
// appended for it are on the disk, a batch at a time (few flushes, little memory).
class JournaledLevels {
 public:
  JournaledLevels(JournalWriter& journal, RecordFile& userFile)
      : journal_(journal), userFile_(userFile) {}

  // The level for the record at recordIndex (from 0), its journal line appended already.
  void add(std::uint64_t recordIndex, std::uint8_t level);
  // Flushes the journal and writes every level still held.
  void writeHeld();

 private:
  static constexpr std::size_t kLevelsPerJournalFlush = 8192;

  JournalWriter& journal_;
  RecordFile& userFile_;
  std::vector<std::pair<std::uint64_t, std::uint8_t>> held_;
};

}  // namespace talvo
