// The floor of a nightly automatic run: the durable work a correct run does, in its order,
// and nothing else. No rules, no formatting: the bytes of the reports, bulletins, journal,
// new levels and console come ready from a reference run of talvo on the same directory.
//
//   nightly_floor [--pwrite | --mapped] [--writeback | --no-writeback] REFERENCE_DIR
//                                                           (run in the GT directory)
//
// How the level bytes go into USER.CTL:
//   --pwrite (the default): one pwrite each, without looking at the record first.
//   --mapped: through a shared mapping of USER.CTL, 4 MiB of it at a time, as talvo stores
//     them: each record compared with the backup's copy (what the level was decided on) and
//     its byte stored in the same step, then, after each batch, each record stored to looked
//     at once more. The least a run that stores only into the record that still holds its
//     caller must do.
// --writeback sends the backup and the large reports to the disk 8 MiB at a time as they
// are written (sync_file_range), as talvo does: a hint, not durable work. Off by default
// with --pwrite, on by default with --mapped.
//
// REFERENCE_DIR holds TALVO.RPT, EXTALVO.RPT, TALVO.BBS, TALVO.CBS as the run wrote them,
// JOURNAL.ADD (what the run appended to TALVO.JNL), LEVELS (one byte per record: its level
// after the run) and OUTPUT (the console bytes). They are mapped a few megabytes at a time
// as they are used and let go behind, neither read nor held: the floor pays neither for
// copying bytes the run makes itself nor in memory for the size of the board.
//
// What it does, as the run does: reads USER.CTL in blocks of 744 records, copies them to
// $$USER!.CTL (room set aside for the whole file) in blocks of 512 KiB, writes the reports
// and bulletins under their temporary names in blocks of 512 KiB as the sweep goes (room set
// aside a step ahead), flushes the backup and renames it over USER.OLX, flushes the
// directory, reads the backup again (with --pwrite USER.CTL beside it, as talvo did before
// it looked through the mapping), appends the journal's lines and flushes them before each
// batch of 8192 level bytes, stores the batch's level bytes, flushes USER.CTL, ends the
// journal, flushes, trims and renames each report and bulletin, flushes the directory, and
// writes the console bytes.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kRecordBytes = 176;
constexpr std::size_t kLevelOffset = 134;
constexpr std::size_t kReadBytes = 744 * kRecordBytes;  // 130,944: the run's read block
constexpr std::size_t kWriteBytes = 512 * 1024;
constexpr std::size_t kLevelsPerJournalFlush = 8192;
constexpr std::uint64_t kLeastReserve = 4 << 20, kMostReserve = 64 << 20;
constexpr std::uint64_t kWritebackBytes = 8 << 20;
constexpr std::size_t kReferenceWindow = 1 << 20;  // mapped of a reference file at a time
constexpr std::size_t kUserWindow = 4 << 20;       // mapped of USER.CTL at a time, as talvo
bool writeback = false;

// With --writeback: what was written since the last call goes on to the disk.
void startWriteback(int fd, std::uint64_t& started, std::uint64_t written) {
  if (!writeback || written < started + kWritebackBytes) return;
  ::sync_file_range(fd, off_t(started), off_t(written - started), SYNC_FILE_RANGE_WRITE);
  started = written;
}

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(1);
}

std::size_t pageBytes() {
  static const std::size_t bytes = std::size_t(::sysconf(_SC_PAGESIZE));
  return bytes;
}

// A reference file mapped, not read, a window at a time: the floor should not pay for
// copying bytes the run makes itself, nor hold the whole file. Used from its start to its
// end; a window is let go when the bytes asked for leave it.
class Reference {
 public:
  explicit Reference(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) die(path.c_str());
    struct stat st {};
    ::fstat(fd_, &st);
    size_ = std::size_t(st.st_size);
  }
  std::size_t size() const { return size_; }
  // The bytes from..from+length, which must lie in the file.
  const char* at(std::size_t from, std::size_t length) {
    if (from < start_ || from + length > start_ + length_) mapFrom(from, length);
    return bytes_ + (from - start_);
  }
  // Where the line that holds from ends, past its newline (the file's end without one).
  std::size_t lineEnd(std::size_t from) {
    while (from < size_) {
      // The rest of the window that holds from, or a new window from there.
      if (bytes_ == nullptr || from < start_ || from >= start_ + length_) mapFrom(from, 1);
      const std::size_t chunk = start_ + length_ - from;
      const char* bytes = bytes_ + (from - start_);
      if (const void* found = std::memchr(bytes, '\n', chunk))
        return from + std::size_t(static_cast<const char*>(found) - bytes) + 1;
      from += chunk;
    }
    return size_;
  }

 private:
  void mapFrom(std::size_t from, std::size_t length) {
    if (bytes_ != nullptr) ::munmap(const_cast<char*>(bytes_), length_);
    bytes_ = nullptr;
    start_ = from / pageBytes() * pageBytes();
    length_ = std::min(std::max(kReferenceWindow, from + length - start_), size_ - start_);
    if (length_ == 0) return;
    void* bytes = ::mmap(nullptr, length_, PROT_READ, MAP_PRIVATE, fd_, off_t(start_));
    if (bytes == MAP_FAILED) die("mmap reference");
    bytes_ = static_cast<const char*>(bytes);
  }

  int fd_ = -1;
  std::size_t size_ = 0, start_ = 0, length_ = 0;
  const char* bytes_ = nullptr;
};

void writeAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n <= 0) die("write");
    bytes += n;
    length -= std::size_t(n);
  }
}

int createAnew(const char* name) {
  const int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) die(name);
  return fd;
}

// A report or bulletin under its temporary name, written a block at a time with room set
// aside a step ahead as the run's text files do.
struct TextOutput {
  const char* temporary;
  const char* final;
  Reference bytes;
  int fd = -1;
  std::size_t written = 0;
  std::uint64_t reserved = 0, writebackStarted = 0;

  void writeUpTo(std::size_t end) {
    if (end <= written) return;
    const std::size_t length = end - written;
    if (written != 0 && written + length > reserved) {
      const std::uint64_t from = std::max<std::uint64_t>(reserved, written);
      const std::uint64_t to =
          written + length + std::clamp<std::uint64_t>(written, kLeastReserve, kMostReserve);
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(from), off_t(to - from));
      reserved = to;
    }
    writeAll(fd, bytes.at(written, length), length);
    written = end;
    if (reserved != 0) startWriteback(fd, writebackStarted, written);
  }
  // The full blocks of the first fraction of the file, as the sweep reaches it.
  void writeFullBlocks(std::size_t done, std::size_t of) {
    const std::size_t due = std::size_t(double(bytes.size()) * double(done) / double(of));
    while (written + kWriteBytes <= due) writeUpTo(written + kWriteBytes);
  }
  void finish() {
    writeUpTo(bytes.size());
    if (::fsync(fd) != 0) die("fsync");
    if (reserved > written) ::ftruncate(fd, off_t(written));
    ::close(fd);
  }
};

void syncDirectory() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) die("fsync .");
  ::close(fd);
}

void readBlock(int fd, std::vector<char>& block, std::size_t& got) {
  const ssize_t n = ::read(fd, block.data(), block.size());
  if (n < 0) die("read");
  got = std::size_t(n);
}

// USER.CTL mapped shared, for reading and writing, 4 MiB at a time from the page that holds
// the first byte asked for, as talvo maps it.
class UserWindow {
 public:
  explicit UserWindow(int fd, std::size_t size) : fd_(fd), size_(size) {}
  char* at(std::size_t from, std::size_t length) {
    if (bytes_ == nullptr || from < start_ || from + length > start_ + length_)
      mapFrom(from, length);
    return bytes_ + (from - start_);
  }

 private:
  void mapFrom(std::size_t from, std::size_t length) {
    if (bytes_ != nullptr) ::munmap(bytes_, length_);
    start_ = from / pageBytes() * pageBytes();
    length_ = std::min(std::max(kUserWindow, from + length - start_), size_ - start_);
    void* bytes = ::mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, off_t(start_));
    if (bytes == MAP_FAILED) die("mmap USER.CTL");
    bytes_ = static_cast<char*>(bytes);
  }

  int fd_;
  std::size_t size_, start_ = 0, length_ = 0;
  char* bytes_ = nullptr;
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: nightly_floor [--pwrite | --mapped] [--writeback | --no-writeback] "
               "REFERENCE_DIR\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  bool mappedStores = false, hintGiven = false;
  int arg = 1;
  for (; arg < argc - 1; ++arg) {
    const std::string_view word = argv[arg];
    if (word == "--pwrite" || word == "--mapped") {
      mappedStores = word == "--mapped";
    } else if (word == "--writeback" || word == "--no-writeback") {
      writeback = word == "--writeback";
      hintGiven = true;
    } else {
      usage();
    }
  }
  if (arg != argc - 1) usage();
  if (!hintGiven) writeback = mappedStores;
  const std::string ref = std::string(argv[arg]) + "/";
  Reference levels(ref + "LEVELS");
  Reference journal(ref + "JOURNAL.ADD");
  Reference console(ref + "OUTPUT");
  TextOutput texts[] = {{"$$TALVO!.BBS", "TALVO.BBS", Reference(ref + "TALVO.BBS")},
                        {"$$TALVO!.CBS", "TALVO.CBS", Reference(ref + "TALVO.CBS")},
                        {"$$TALVO!.RPT", "TALVO.RPT", Reference(ref + "TALVO.RPT")},
                        {"$$EXTALV.RPT", "EXTALVO.RPT", Reference(ref + "EXTALVO.RPT")}};

  const int user = ::open("USER.CTL", O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (user < 0) die("USER.CTL");
  struct stat st {};
  ::fstat(user, &st);
  const std::size_t records = std::size_t(st.st_size) / kRecordBytes;
  const int backup = createAnew("$$USER!.CTL");
  ::fallocate(backup, FALLOC_FL_KEEP_SIZE, 0, st.st_size);
  for (TextOutput& t : texts) t.fd = createAnew(t.temporary);

  // The sweep: each block read is copied to the backup a write block at a time.
  std::vector<char> block(kReadBytes), pending;
  pending.reserve(kWriteBytes + kReadBytes);
  std::size_t got = 0, done = 0;
  std::uint64_t backupWritten = 0, backupWriteback = 0;
  for (readBlock(user, block, got); got > 0; readBlock(user, block, got)) {
    pending.insert(pending.end(), block.begin(), block.begin() + long(got));
    if (pending.size() >= kWriteBytes) {
      writeAll(backup, pending.data(), kWriteBytes);
      pending.erase(pending.begin(), pending.begin() + long(kWriteBytes));
      backupWritten += kWriteBytes;
      startWriteback(backup, backupWriteback, backupWritten);
    }
    done += got / kRecordBytes;
    for (TextOutput& t : texts) t.writeFullBlocks(done, records);
  }
  writeAll(backup, pending.data(), pending.size());
  if (::fsync(backup) != 0) die("fsync backup");
  if (::renameat(AT_FDCWD, "$$USER!.CTL", AT_FDCWD, "USER.OLX") != 0) die("rename backup");
  syncDirectory();

  // The levels: the backup read again, the journal's lines on the disk before each batch of
  // level bytes.
  const int journalFd = ::open("TALVO.JNL", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (journalFd < 0) die("TALVO.JNL");
  ::lseek(journalFd, 0, SEEK_END);
  std::size_t journalDone = 0;
  auto flushJournalLines = [&](std::size_t changes) {
    std::size_t end = journalDone;
    for (std::size_t i = 0; i < changes + (journalDone == 0); ++i)  // the first: the run's line
      end = journal.lineEnd(end);
    writeAll(journalFd, journal.at(journalDone, end - journalDone), end - journalDone);
    if (::fsync(journalFd) != 0) die("fsync journal");
    journalDone = end;
  };
  // Each level of the batch, and (--mapped) the records as the backup holds them, which the
  // levels were decided on.
  struct Held {
    std::uint64_t index;
    char level;
  };
  std::vector<Held> batch;
  batch.reserve(kLevelsPerJournalFlush);
  std::vector<char> decidedOn;
  if (mappedStores) decidedOn.reserve(kLevelsPerJournalFlush * kRecordBytes);
  UserWindow window(user, std::size_t(st.st_size));
  auto writeBatch = [&] {
    if (batch.empty()) return;
    flushJournalLines(batch.size());
    if (!mappedStores) {
      for (const Held& h : batch)
        if (::pwrite(user, &h.level, 1, off_t(h.index * kRecordBytes + kLevelOffset)) != 1)
          die("pwrite");
      batch.clear();
      return;
    }
    // The look and the store one step; nothing changes the board under the benchmark, so a
    // record that does not hold what it was decided on is a fault of the floor.
    const char* decided = decidedOn.data();
    for (const Held& h : batch) {
      char* record = window.at(h.index * kRecordBytes, kRecordBytes);
      if (std::memcmp(record, decided, kRecordBytes) != 0) die("USER.CTL changed");
      record[kLevelOffset] = h.level;
      decided += kRecordBytes;
    }
    decided = decidedOn.data();
    for (const Held& h : batch) {
      const char* record = window.at(h.index * kRecordBytes, kRecordBytes);
      if (std::memcmp(record, decided, kLevelOffset) != 0 || record[kLevelOffset] != h.level)
        die("a level not made");
      decided += kRecordBytes;
    }
    batch.clear();
    decidedOn.clear();
  };
  std::vector<char> kept(kReadBytes);
  ::lseek(backup, 0, SEEK_SET);
  ::lseek(user, 0, SEEK_SET);
  std::size_t index = 0, keptGot = 0;
  for (readBlock(backup, kept, keptGot); keptGot > 0; readBlock(backup, kept, keptGot)) {
    if (!mappedStores) readBlock(user, block, got);
    const char* after = levels.at(index, keptGot / kRecordBytes);
    for (std::size_t at = 0; at + kRecordBytes <= keptGot; at += kRecordBytes, ++index, ++after) {
      if (*after == kept[at + kLevelOffset]) continue;
      batch.push_back({index, *after});
      if (mappedStores) decidedOn.insert(decidedOn.end(), &kept[at], &kept[at] + kRecordBytes);
      if (batch.size() == kLevelsPerJournalFlush) writeBatch();
    }
  }
  writeBatch();
  if (::fsync(user) != 0) die("fsync USER.CTL");
  writeAll(journalFd, journal.at(journalDone, journal.size() - journalDone),
           journal.size() - journalDone);
  if (::fsync(journalFd) != 0) die("fsync journal");
  ::close(journalFd);
  ::close(backup);
  ::close(user);

  for (TextOutput& t : texts) {
    t.finish();
    if (::renameat(AT_FDCWD, t.temporary, AT_FDCWD, t.final) != 0) die(t.final);
  }
  syncDirectory();
  writeAll(1, console.at(0, console.size()), console.size());
  return 0;
}
