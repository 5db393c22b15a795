// The floor of a nightly automatic run: the durable work a correct run does, in its order,
// and nothing else. No rules, no formatting: the bytes of the reports, bulletins, journal,
// new levels and console come ready from a reference run of talvo on the same directory.
//
//   nightly_floor [--writeback] REFERENCE_DIR      (run in the GT directory)
//
// --writeback also sends the backup and the large reports to the disk 8 MiB at a time as
// they are written (sync_file_range), as talvo does: a hint, not durable work, so the floor
// proper leaves it out.
//
// REFERENCE_DIR holds TALVO.RPT, EXTALVO.RPT, TALVO.BBS, TALVO.CBS as the run wrote them,
// JOURNAL.ADD (what the run appended to TALVO.JNL), LEVELS (one byte per record: its level
// after the run) and OUTPUT (the console bytes).
//
// What it does, as the run does: reads USER.CTL in blocks of 744 records, copies them to
// $$USER!.CTL (room set aside for the whole file) in blocks of 512 KiB, writes the reports
// and bulletins under their temporary names in blocks of 512 KiB as the sweep goes (room set
// aside a step ahead), flushes the backup and renames it over USER.OLX, flushes the
// directory, reads the backup and USER.CTL again, appends the journal's lines and flushes
// them before each batch of 8192 level bytes, writes each level byte in place (one pwrite),
// flushes USER.CTL, ends the journal, flushes, trims and renames each report and bulletin,
// flushes the directory, and writes the console bytes.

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

// A reference file mapped, not read: the floor should not pay for copying bytes the run
// makes itself.
std::string_view mapped(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) die(path.c_str());
  struct stat st {};
  ::fstat(fd, &st);
  if (st.st_size == 0) {
    ::close(fd);
    return {};
  }
  void* bytes = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (bytes == MAP_FAILED) die(path.c_str());
  ::close(fd);
  return {static_cast<const char*>(bytes), std::size_t(st.st_size)};
}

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
  std::string_view bytes;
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
    writeAll(fd, bytes.data() + written, length);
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

}  // namespace

int main(int argc, char** argv) {
  writeback = argc == 3 && std::string_view(argv[1]) == "--writeback";
  if (argc != 2 + writeback) {
    std::fprintf(stderr, "usage: nightly_floor [--writeback] REFERENCE_DIR\n");
    return 2;
  }
  const std::string ref = std::string(argv[argc - 1]) + "/";
  const std::string_view levels = mapped(ref + "LEVELS");
  const std::string_view journal = mapped(ref + "JOURNAL.ADD");
  const std::string_view console = mapped(ref + "OUTPUT");
  TextOutput texts[] = {{"$$TALVO!.BBS", "TALVO.BBS", mapped(ref + "TALVO.BBS")},
                        {"$$TALVO!.CBS", "TALVO.CBS", mapped(ref + "TALVO.CBS")},
                        {"$$TALVO!.RPT", "TALVO.RPT", mapped(ref + "TALVO.RPT")},
                        {"$$EXTALV.RPT", "EXTALVO.RPT", mapped(ref + "EXTALVO.RPT")}};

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

  // The levels: the backup and USER.CTL read again side by side, the journal's lines on
  // the disk before each batch of level bytes.
  const int journalFd = ::open("TALVO.JNL", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (journalFd < 0) die("TALVO.JNL");
  ::lseek(journalFd, 0, SEEK_END);
  std::size_t journalDone = 0;
  auto flushJournalLines = [&](std::size_t changes) {
    std::size_t end = journalDone;
    for (std::size_t i = 0; i < changes + (journalDone == 0); ++i)  // the first: the run's line
      end = journal.find('\n', end) + 1;
    writeAll(journalFd, journal.data() + journalDone, end - journalDone);
    if (::fsync(journalFd) != 0) die("fsync journal");
    journalDone = end;
  };
  std::vector<std::uint64_t> batch;
  auto writeBatch = [&] {
    if (batch.empty()) return;
    flushJournalLines(batch.size());
    for (std::uint64_t index : batch)
      if (::pwrite(user, &levels[index], 1, off_t(index * kRecordBytes + kLevelOffset)) != 1)
        die("pwrite");
    batch.clear();
  };
  std::vector<char> kept(kReadBytes);
  ::lseek(backup, 0, SEEK_SET);
  ::lseek(user, 0, SEEK_SET);
  std::size_t index = 0, keptGot = 0;
  for (readBlock(backup, kept, keptGot); keptGot > 0; readBlock(backup, kept, keptGot)) {
    readBlock(user, block, got);
    for (std::size_t at = 0; at + kRecordBytes <= keptGot; at += kRecordBytes, ++index) {
      if (levels[index] == kept[at + kLevelOffset]) continue;
      batch.push_back(index);
      if (batch.size() == kLevelsPerJournalFlush) writeBatch();
    }
  }
  writeBatch();
  if (::fsync(user) != 0) die("fsync USER.CTL");
  writeAll(journalFd, journal.data() + journalDone, journal.size() - journalDone);
  if (::fsync(journalFd) != 0) die("fsync journal");
  ::close(journalFd);
  ::close(backup);
  ::close(user);

  for (TextOutput& t : texts) {
    t.finish();
    if (::renameat(AT_FDCWD, t.temporary, AT_FDCWD, t.final) != 0) die(t.final);
  }
  syncDirectory();
  writeAll(1, console.data(), console.size());
  return 0;
}
