// The floor of quick mode at logon: the least a program must do to find the caller on line
// in USER.CTL, and nothing else. It reads USER.CTL from the start in quick mode's blocks of
// 744 records, compares each record's 31-byte name with the caller's where it lies in the
// block, stops at the first that matches, and writes the console bytes a reference run of
// talvo left. No drop file, no settings, no lock, no rules.
//
//   quick_mode_floor REFERENCE_DIR NAME      (run in the GT directory)
//
// REFERENCE_DIR holds OUTPUT, the console bytes of quick mode; NAME is the caller's name as
// GT stores it (the rest of the field NUL bytes). Exit code 0 when the caller was found.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRecordBytes = 176;
constexpr std::size_t kNameOffset = 1, kNameBytes = 31;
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

// True once a record of the block holds the name: its first eight bytes as one word, the
// rest compared only where they agree.
bool blockHolds(const unsigned char* block, std::size_t bytes, const char* name) {
  const std::uint64_t first = firstWord(name);
  for (std::size_t at = 0; at + kRecordBytes <= bytes; at += kRecordBytes) {
    const unsigned char* field = block + at + kNameOffset;
    if (firstWord(field) == first && std::memcmp(field, name, kNameBytes) == 0) return true;
  }
  return false;
}

bool findCaller(const char* name) {
  const int fd = ::open("USER.CTL", O_RDONLY | O_CLOEXEC);
  if (fd < 0) die("USER.CTL");
  // Page-aligned, as quick mode's read buffer is: the kernel copies into it faster.
  void* room = nullptr;
  if (::posix_memalign(&room, 4096, kReadBytes) != 0) die("posix_memalign");
  auto* block = static_cast<unsigned char*>(room);
  bool found = false;
  for (ssize_t got; !found && (got = ::read(fd, block, kReadBytes)) > 0;)
    found = blockHolds(block, std::size_t(got), name);
  ::close(fd);
  std::free(room);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strlen(argv[2]) > kNameBytes) {
    std::fprintf(stderr, "usage: quick_mode_floor REFERENCE_DIR NAME\n");
    return 2;
  }
  char name[kNameBytes] = {};
  std::memcpy(name, argv[2], std::strlen(argv[2]));
  const bool found = findCaller(name);
  const std::string console = readWhole(std::string(argv[1]) + "/OUTPUT");
  if (::write(1, console.data(), console.size()) != ssize_t(console.size())) die("write");
  return found ? 0 : 1;
}
