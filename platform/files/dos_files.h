#pragma once
// The DOS file services as one narrow seam. Only PosixDosFiles makes system calls; tests put
// a fault-injecting wrapper in its place. Every call returns 0 on success or an errno value.
//
// Names are DOS-like: resolved case-insensitively (ASCII) within their directory, relative
// to the layer's directory unless they start with "/". A name may hold "/" separators; each
// component is resolved the same way. The DOS read-only attribute is emulated: a file whose
// mode lacks the owner-write bit is read-only, whoever runs the program.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace talvo {

using FileHandle = int;  // opaque; valid only between a successful open and its close

enum class OpenMode {
  kReadWriteExisting,  // an existing file; ENOENT when missing, EACCES when read-only
  kReadExisting,       // an existing file, for reading only; ENOENT when missing
  kCreateAnew,         // cut an existing file to nothing or make a new one; EACCES when read-only
  kReadRegularFile,    // an existing regular file, for reading only, opened without waiting:
                       // a FIFO, device or socket gives kNotRegularFile, a directory EISDIR
};

// kReadRegularFile's answer for anything but a regular file, which a reader could hang on
// (a FIFO without a writer, a terminal) or take data from that is not a file's.
inline constexpr int kNotRegularFile = ENXIO;

class DosFiles {
 public:
  virtual ~DosFiles() = default;

  // Opens name in mode; handle is set only on success.
  virtual int open(const std::string& name, OpenMode mode, FileHandle& handle) = 0;
  // Reads up to into.size() bytes at the file's position; got < size only at the end.
  virtual int read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) = 0;
  // Writes all bytes at the file's position; a short write reports written < size.
  virtual int write(FileHandle handle, std::span<const std::uint8_t> bytes,
                    std::size_t& written) = 0;
  // Moves the file's position to a byte offset from its start.
  virtual int seek(FileHandle handle, std::uint64_t bytePosition) = 0;
  // The file's size in bytes.
  virtual int size(FileHandle handle, std::uint64_t& bytes) = 0;
  // Flushes the file's data to the disk (fsync).
  virtual int sync(FileHandle handle) = 0;
  // Closes the file; the handle is invalid afterwards, also when the close failed.
  virtual int close(FileHandle handle) = 0;
  // Renames a file; EEXIST when the target exists (in any case), never replacing it.
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // Erases a file.
  virtual int erase(const std::string& name) = 0;
  // Flushes the directory itself to the disk, so renames survive a power loss.
  virtual int syncDirectory() = 0;
};

}  // namespace talvo
