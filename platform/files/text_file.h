#pragma once
// Text files of 8-bit characters over the DosFiles seam: a writer for the reports and
// bulletins (CR LF line ends, no end-of-file byte) and a reader of lines for GT's drop file.
// Writes and closes end the program with the standard I/O error when they fail.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/dos_files.h"

namespace talvo {

class TextFileWriter {
 public:
  static constexpr std::size_t kBufferBytes = 512 * 1024;  // written out at this size

  TextFileWriter(DosFiles& files, std::string name);
  // A file written under temporaryName and put in place under name only when publish()
  // says it is whole, so that name holds the old file or the new one at every instant.
  TextFileWriter(DosFiles& files, std::string name, std::string temporaryName);
  // Closes silently if still open, throwing away what is buffered: the program is ending on
  // a failure. A temporary file not yet published is erased.
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Creates the file anew, empty; 0 or an errno. With a temporary name: EACCES when the
  // file at name is read-only (it would not be replaced), before anything is created; the
  // new file gets the owner, group and permission bits of the one it is to replace.
  int createAnew();
  // Writes out what is buffered, flushes it to the disk, closes the temporary file and
  // renames it over name (kept in its existing spelling). The directory is the caller's to
  // flush. Any failure: the standard I/O error.
  void publish();
  // The permission bits a file gets that replaces none (or only a link), instead of what
  // the umask leaves: a report of callers' names readable by no more users than the user
  // file they come from.
  void setNewFilePermissions(std::uint32_t permissions) { newFilePermissions_ = permissions; }
  // Closes without writing what is buffered and erases the temporary file: the text is not
  // to be put in place. The writer can create the file anew afterwards.
  void discard();
  void write(std::string_view bytes);
  // Writes bytes, then CR LF.
  void writeLine(std::string_view bytes = {});
  // Writes what build appends to the string it is given (the file's own buffer), so that
  // text can be formatted in place without a string of its own.
  template <typename Build>
  void writeBuilt(Build build) {
    build(buffer_);
    if (buffer_.size() >= kBufferBytes) writeFullBlock();
  }
  void close();

  const std::string& name() const { return name_; }

 private:
  void flushBuffer();
  void writeFullBlock();
  void writeBuffered(std::size_t length);
  void reserveAhead(std::size_t bytes);
  void startWriteback();
  void releaseReserved();

  const std::string& openedName() const { return temporaryName_.empty() ? name_ : temporaryName_; }
  void takeOverOwnership(const FileOwnership& old);

  DosFiles& files_;
  std::string name_;
  std::string temporaryName_;  // empty: written under name itself
  FileHandle handle_ = -1;
  bool open_ = false;
  bool temporaryLeft_ = false;  // the temporary file exists and was not published
  std::optional<std::uint32_t> newFilePermissions_;
  std::string buffer_;
  std::uint64_t written_ = 0;           // bytes written to the file so far
  std::uint64_t reserved_ = 0;          // the end of the room set aside on disk
  std::uint64_t writebackStarted_ = 0;  // bytes before it are on their way to the disk
};

class TextFileReader {
 public:
  TextFileReader(DosFiles& files, std::string name);
  ~TextFileReader();  // closes silently if still open
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // Opens an existing file for reading; 0 or an errno.
  int open();
  // The next line without its end (CR LF, LF or CR), at most maxChars characters kept and
  // the rest of a longer line dropped; nullopt at the end of the file.
  std::optional<std::string> readLine(std::size_t maxChars);
  void close();

  const std::string& name() const { return name_; }

 private:
  int nextByte();  // -1 at the end

  DosFiles& files_;
  std::string name_;
  FileHandle handle_ = -1;
  bool open_ = false;
  std::string buffer_;
  std::size_t next_ = 0;
  bool ended_ = false;
};

}  // namespace talvo
