/*
 * Passes each file operation, with its arguments and result code unchanged, to the layer given at
 * construction, which is held by reference and so must outlive this object.
 */
#include "tests/support/fault_injecting_files.h"

namespace talvo::testing {

// Placeholder until the file layer's double lands: forwards and injects nothing.
FaultInjectingFiles::FaultInjectingFiles(DosFiles& inner) : inner_(inner) {}
void FaultInjectingFiles::failOn(FileOperation, const std::string&, int, int) {}
// The handle is the inner layer's own, untranslated, so later calls can pass it straight back.
int FaultInjectingFiles::open(const std::string& name, OpenMode mode, FileHandle& handle) {
  return inner_.open(name, mode, handle);
}
// Only the inner layer sets got; after an error it holds whatever that layer left.
int FaultInjectingFiles::read(FileHandle h, std::span<std::uint8_t> into, std::size_t& got) {
  return inner_.read(h, into, got);
}
int FaultInjectingFiles::write(FileHandle h, std::span<const std::uint8_t> b, std::size_t& w) {
  return inner_.write(h, b, w);
}
int FaultInjectingFiles::seek(FileHandle h, std::uint64_t p) { return inner_.seek(h, p); }
int FaultInjectingFiles::size(FileHandle h, std::uint64_t& b) { return inner_.size(h, b); }
int FaultInjectingFiles::sync(FileHandle h) { return inner_.sync(h); }
// No open handles are tracked here, so destroying this object closes none.
int FaultInjectingFiles::close(FileHandle h) { return inner_.close(h); }
int FaultInjectingFiles::rename(const std::string& f, const std::string& t) { return inner_.rename(f, t); }
int FaultInjectingFiles::erase(const std::string& n) { return inner_.erase(n); }
int FaultInjectingFiles::syncDirectory() { return inner_.syncDirectory(); }

}  // namespace talvo::testing
