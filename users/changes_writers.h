#pragma once
// The changes between two user files in the three formats.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "users/list_writers.h"
#include "users/output.h"
#include "users/record_changes.h"

namespace talvo {

struct ChangesSummary {
  std::string oldName, newName;
  std::uint64_t oldRecords = 0, newRecords = 0;
  std::uint64_t differing = 0;  // records changed or only in one file
};

class ChangesWriter {
 public:
  virtual ~ChangesWriter() = default;
  virtual void begin() {}
  // A record both files hold, with the fields whose bytes differ; name as the new file has it.
  virtual void changed(std::uint64_t number, const std::string& name,
                       const std::vector<FieldChange>& changes) = 0;
  // A record that only file holds.
  virtual void onlyIn(std::uint64_t number, const std::string& name, const std::string& file) = 0;
  virtual void end(const ChangesSummary& summary) { (void)summary; }
};

std::unique_ptr<ChangesWriter> makeChangesWriter(ListFormat format, Output& out);

}  // namespace talvo
