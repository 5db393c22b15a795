#include "platform/files/mapped_stores.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <limits>

namespace talvo {

namespace {

// Mapped at a time: a few megabytes, so that the pages of a big user file the run touches
// are given back as it moves on, not held to the end.
constexpr std::uint64_t kWindowBytes = 4 * 1024 * 1024;

std::uint64_t pageBytes() {
  static const std::uint64_t bytes = std::uint64_t(::sysconf(_SC_PAGESIZE));
  return bytes;
}

// Where a bus error inside a guarded look or store returns to; null outside one. Volatile,
// and fenced where it is set, so that the compiler neither drops the setting (nothing but
// the handler reads it) nor moves the access out from between.
thread_local sigjmp_buf* volatile guardedAccess = nullptr;
struct sigaction earlierBusHandler {};

// A bus error outside a guarded access is not the mapping's: it goes where it went before
// (the default ends the program as the system would).
void onBusError(int signal, siginfo_t* info, void* context) {
  if (guardedAccess != nullptr) siglongjmp(*guardedAccess, 1);
  if (earlierBusHandler.sa_flags & SA_SIGINFO) {
    earlierBusHandler.sa_sigaction(signal, info, context);
    return;
  }
  if (earlierBusHandler.sa_handler != SIG_DFL && earlierBusHandler.sa_handler != SIG_IGN) {
    earlierBusHandler.sa_handler(signal);
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(SIGBUS, &fallback, nullptr);  // the access is made again and ends the program
}

void catchBusErrors() {
  static const bool caught = [] {
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    // Not blocked while handled: the jump out of the handler does not restore the mask.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    ::sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &earlierBusHandler) == 0;
  }();
  (void)caught;
}

// Runs access; false when the file was cut under the mapping while it ran.
template <typename Access>
bool guarded(Access&& access) {
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) {
    guardedAccess = nullptr;
    return false;
  }
  guardedAccess = &jump;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  access();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  guardedAccess = nullptr;
  return true;
}

}  // namespace

MappedStores::~MappedStores() {
  for (auto& [descriptor, window] : windows_) unmap(window);
}

void MappedStores::unmap(Window& window) {
  if (window.at != nullptr) ::munmap(window.at, window.length);
  window = Window{};
}

void MappedStores::forget(int descriptor) {
  auto found = windows_.find(descriptor);
  if (found == windows_.end()) return;
  unmap(found->second);
  windows_.erase(found);
}

int MappedStores::fileSizeOf(int descriptor, std::uint64_t& size) {
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return errno;
  size = std::uint64_t(info.st_size);
  return 0;
}

int MappedStores::windowFor(int descriptor, std::uint64_t from, std::uint64_t bytes,
                            Window*& window, bool& beyondEnd) {
  window = &windows_[descriptor];
  beyondEnd = false;
  if (window->covers(from, bytes)) return 0;
  unmap(*window);
  std::uint64_t size = 0;
  if (int error = fileSizeOf(descriptor, size); error != 0) return error;
  if (from > size || bytes > size - from) {
    beyondEnd = true;
    return 0;
  }
  const int access = ::fcntl(descriptor, F_GETFL);
  if (access < 0) return errno;
  const bool writable = (access & O_ACCMODE) == O_RDWR;
  const std::uint64_t start = from / pageBytes() * pageBytes();
  const std::uint64_t length = std::min(std::max(kWindowBytes, from + bytes - start), size - start);
  if (start > std::uint64_t(std::numeric_limits<off_t>::max())) return EINVAL;
  void* at = ::mmap(nullptr, length, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                    descriptor, off_t(start));
  if (at == MAP_FAILED) return errno == ENOMEM || errno == EAGAIN ? errno : kNotMappable;
  catchBusErrors();
  *window = Window{static_cast<std::uint8_t*>(at), start, length, size, writable};
  return 0;
}

int MappedStores::readAt(int descriptor, std::uint64_t bytePosition, std::span<std::uint8_t> into,
                         std::size_t& got) {
  got = 0;
  Window* window = nullptr;
  bool beyondEnd = false;
  if (int error = windowFor(descriptor, bytePosition, into.size(), window, beyondEnd); error != 0)
    return error;
  if (beyondEnd) return kNotMappable;  // a part of it at most: read as the system reads it
  const std::uint8_t* at = window->at + (bytePosition - window->start);
  if (guarded([&] { std::memcpy(into.data(), at, into.size()); })) {
    got = into.size();
  } else {
    unmap(*window);
  }
  return 0;
}

int MappedStores::storeIfUnchanged(int descriptor, std::uint64_t checkedPosition,
                                   std::span<const std::uint8_t> expected,
                                   std::uint64_t bytePosition, std::uint8_t byte,
                                   std::span<std::uint8_t> found, StoreOutcome& outcome) {
  outcome = StoreOutcome::kBeyondEnd;
  const std::uint64_t from = std::min(checkedPosition, bytePosition);
  const std::uint64_t to = std::max(checkedPosition + expected.size(), bytePosition + 1);
  Window* window = nullptr;
  bool beyondEnd = false;
  if (int error = windowFor(descriptor, from, to - from, window, beyondEnd); error != 0)
    return error;
  if (beyondEnd) return 0;
  if (!window->writable) return EBADF;
  const std::uint8_t* looked = window->at + (checkedPosition - window->start);
  std::uint8_t* stored = window->at + (bytePosition - window->start);
  StoreOutcome result = StoreOutcome::kBeyondEnd;
  const bool whole = guarded([&] {
    if (std::memcmp(looked, expected.data(), expected.size()) == 0) {
      *stored = byte;
      result = StoreOutcome::kStored;
    } else {
      std::memcpy(found.data(), looked, expected.size());
      result = StoreOutcome::kChanged;
    }
  });
  if (!whole) {
    unmap(*window);
    return 0;
  }
  outcome = result;
  if (outcome != StoreOutcome::kChanged) return 0;
  // Other bytes may be the zeros of a page the board has just cut off the file.
  std::uint64_t size = 0;
  if (int error = fileSizeOf(descriptor, size); error != 0) return error;
  if (checkedPosition + expected.size() > size) {
    outcome = StoreOutcome::kBeyondEnd;
    unmap(*window);
  }
  return 0;
}

}  // namespace talvo
