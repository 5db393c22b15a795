/*
 * Gathers journal lines in one string and puts them on the disk in a single write per flush. The
 * file is opened only by the first flush that has lines, so a run that appends nothing neither
 * opens nor creates it. close() flushes first; the destructor only closes the handle, and lines
 * still pending then are dropped.
 */
#include "enforcer/journal_writer.h"

#include <cerrno>
#include <cstdint>
#include <span>

#include "common/journal.h"
#include "enforcer/journal_link.h"
#include "platform/files/write_error.h"
#include "platform/process/program_end.h"
#include "rules/user_record.h"

namespace talvo {

JournalWriter::JournalWriter(DosFiles& files) : files_(files) {}

JournalWriter::~JournalWriter() {
  if (open_) files_.close(handle_);
}

void JournalWriter::append(const std::string& line) { pending_ += line; }

void JournalWriter::appendChange(const JournalChangeFields& change) {
  appendJournalLine(pending_, change);
}

void JournalWriter::open() {
  int error = files_.open(kJournalName, OpenMode::kReadWriteFileItself, handle_);
  if (error == kSymbolicLinkRefused) refuseLinkedJournal();
  if (error == ENOENT) {
    error = files_.open(kJournalName, OpenMode::kCreateAnew, handle_);
    created_ = error == 0;
  }
  if (error != 0) refuseUnwritableJournal(files_, error);
  // Set before the steps below, which can fail, so that the destructor closes the handle.
  open_ = true;
  std::uint64_t size = 0;
  if (int failed = files_.size(handle_, size); failed != 0) fail(failed, "measuring");
  if (size > 0) {
    std::uint8_t last = 0;
    std::size_t got = 0;
    if (int failed = files_.seek(handle_, size - 1); failed != 0) fail(failed, "moving in");
    if (int failed = files_.read(handle_, std::span(&last, 1), got); failed != 0)
      fail(failed, "reading");
    // With 120 bytes in the file, byte 119 is looked at; if it is no newline, the line end goes in
    // front of the lines already waiting.
    if (got == 1 && last != '\n') pending_ = kCutOffLineEnd + pending_;
  }
  if (int failed = files_.seek(handle_, size); failed != 0) fail(failed, "moving in");
}

void JournalWriter::flushToDisk() {
  if (pending_.empty()) return;
  if (!open_) open();
  std::size_t written = 0;
  // Taken only after open(), which may put a line end in front of pending_.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(pending_.data()),
                                            pending_.size());
  if (int error = files_.write(handle_, bytes, written); error != 0)
    fail(writeErrorNumber(error), "writing");
  if (written < bytes.size()) fail(kShortWriteError, "writing");
  // Cleared once written, before the sync, so no later flush writes these lines twice.
  pending_.clear();
  if (int error = files_.sync(handle_); error != 0)
    failWithIoError(error, std::string("flushing ") + kJournalName + " to disk");
  // A journal just made is a name of the directory: on the disk before any level is.
  if (created_) {
    if (int error = files_.syncDirectory(); error != 0)
      failWithIoError(error, "flushing the directory to disk");
    created_ = false;
  }
}

void JournalWriter::close() {
  flushToDisk();
  if (!open_) return;
  // Cleared first, so the destructor does not close the handle again when this close fails.
  open_ = false;
  if (int error = files_.close(handle_); error != 0) fail(error, "closing");
}

void JournalWriter::fail(int error, const char* what) const {
  failWithIoError(error, std::string(what) + " " + kJournalName);
}

}  // namespace talvo
