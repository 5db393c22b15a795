// The floor of quick mode at logon: the least a program must do to find the caller on line
// in USER.CTL, and nothing else. It reads USER.CTL from the start in quick mode's blocks of
// 744 records, compares each record's 31-byte name with the caller's where it lies in the
// block, stops at the first that matches, and writes the console bytes a reference run of
// talvo left. No drop file, no settings, no lock, no rules.
//
//   quick_mode_floor [--store] REFERENCE_DIR NAME      (run in the GT directory)
//
// REFERENCE_DIR holds OUTPUT, the console bytes of quick mode; NAME is the caller's name as
// GT stores it (the rest of the field NUL bytes). Exit code 0 when the caller was found.
//
// --store: the caller changes level, and the floor does the durable work of the change as
// quick mode does it: appends to TALVO.JNL the lines the run wrote before the level and
// flushes them, stores the level byte through a shared mapping of the caller's record in
// the same step as a look that it still holds what was found, flushes USER.CTL, appends the
// run's last line and flushes it. REFERENCE_DIR then also holds JOURNAL.ADD (what the run
// appended to the journal) and LEVEL (the caller's level after the run, one byte).

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRecordBytes = 176;
constexpr std::size_t kNameOffset = 1, kNameBytes = 31, kLevelOffset = 134;
constexpr std::size_t kReadBytes = 744 * kRecordBytes;  // 130,944: quick mode's read block

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(1);
}

std::string readWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) die(path.c_str());
  std::string bytes;
  char block[4096];
  for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) bytes.append(block, size_t(got));
  ::close(fd);
  return bytes;
}

std::uint64_t firstWord(const void* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The record of the block that holds the name, its first eight bytes compared as one word
// and the rest only where they agree; null when none does.
const unsigned char* recordNamed(const unsigned char* block, std::size_t bytes, const char* name) {
  const std::uint64_t first = firstWord(name);
  for (std::size_t at = 0; at + kRecordBytes <= bytes; at += kRecordBytes) {
    const unsigned char* field = block + at + kNameOffset;
    if (firstWord(field) == first && std::memcmp(field, name, kNameBytes) == 0) return block + at;
  }
  return nullptr;
}

struct Found {
  bool found = false;
  std::uint64_t position = 0;  // of the record in USER.CTL
  unsigned char record[kRecordBytes] = {};
};

Found findCaller(int fd, const char* name) {
  // Page-aligned, as quick mode's read buffer is: the kernel copies into it faster.
  void* room = nullptr;
  if (::posix_memalign(&room, 4096, kReadBytes) != 0) die("posix_memalign");
  auto* block = static_cast<unsigned char*>(room);
  Found caller;
  std::uint64_t blockStart = 0;
  for (ssize_t got; (got = ::read(fd, block, kReadBytes)) > 0; blockStart += std::uint64_t(got)) {
    const unsigned char* record = recordNamed(block, std::size_t(got), name);
    if (record == nullptr) continue;
    caller.found = true;
    caller.position = blockStart + std::uint64_t(record - block);
    std::memcpy(caller.record, record, kRecordBytes);
    break;
  }
  std::free(room);
  return caller;
}

void writeAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n <= 0) die("write");
    bytes += n;
    length -= std::size_t(n);
  }
}

// The journal's lines before the level, the level stored where the record still holds what
// was found, USER.CTL flushed, the journal's last line.
void storeLevel(int user, const Found& caller, const std::string& reference) {
  const std::string journal = readWhole(reference + "/JOURNAL.ADD");
  const std::string level = readWhole(reference + "/LEVEL");
  if (journal.empty() || level.size() != 1) die("JOURNAL.ADD or LEVEL");
  const std::size_t lastLine = journal.rfind('\n', journal.size() - 2) + 1;
  const int journalFd = ::open("TALVO.JNL", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (journalFd < 0) die("TALVO.JNL");
  ::lseek(journalFd, 0, SEEK_END);
  writeAll(journalFd, journal.data(), lastLine);
  if (::fsync(journalFd) != 0) die("fsync journal");
  const std::uint64_t page = std::uint64_t(::sysconf(_SC_PAGESIZE));
  const std::uint64_t start = caller.position / page * page;
  const std::size_t length = std::size_t(caller.position + kRecordBytes - start);
  void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, user, off_t(start));
  if (mapped == MAP_FAILED) die("mmap USER.CTL");
  auto* record = static_cast<unsigned char*>(mapped) + (caller.position - start);
  if (std::memcmp(record, caller.record, kRecordBytes) != 0) die("USER.CTL changed");
  record[kLevelOffset] = static_cast<unsigned char>(level[0]);
  if (record[kLevelOffset] != static_cast<unsigned char>(level[0])) die("the level not made");
  ::munmap(mapped, length);
  if (::fsync(user) != 0) die("fsync USER.CTL");
  writeAll(journalFd, journal.data() + lastLine, journal.size() - lastLine);
  if (::fsync(journalFd) != 0) die("fsync journal");
  ::close(journalFd);
}

}  // namespace

int main(int argc, char** argv) {
  const bool store = argc == 4 && std::strcmp(argv[1], "--store") == 0;
  if (argc != 3 + store || std::strlen(argv[argc - 1]) > kNameBytes) {
    std::fprintf(stderr, "usage: quick_mode_floor [--store] REFERENCE_DIR NAME\n");
    return 2;
  }
  const std::string reference = argv[argc - 2];
  char name[kNameBytes] = {};
  std::memcpy(name, argv[argc - 1], std::strlen(argv[argc - 1]));
  const int fd = ::open("USER.CTL", store ? O_RDWR | O_CLOEXEC : O_RDONLY | O_CLOEXEC);
  if (fd < 0) die("USER.CTL");
  const Found caller = findCaller(fd, name);
  if (store && caller.found) storeLevel(fd, caller, reference);
  ::close(fd);
  const std::string console = readWhole(reference + "/OUTPUT");
  writeAll(1, console.data(), console.size());
  return caller.found ? 0 : 1;
}
