#pragma once
// The list of callers in the three formats: a table for people, CSV and JSON Lines for
// programs. One record at a time, in file order, so that any number of records streams.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "rules/ratio_config.h"
#include "rules/user_record.h"
#include "users/output.h"
#include "users/preview.h"

namespace talvo {

enum class ListFormat { kTable, kCsv, kJson };

struct ListedRecord {
  std::uint64_t number;  // from 1, in file order
  const UserRecord& record;
  const Preview* preview;  // nullptr when there is no configuration to judge by
};

struct ListLayout {
  const RatioConfig* config = nullptr;  // nullptr: no ratio and no verdict columns
  bool colour = false;                  // the table's offenders and reinstated in colour
  std::uint64_t records = 0;            // how many records the file holds, for the table
  std::size_t nameColumns = 0;          // the table's name column: the longest name shown
};

struct ListSummary {
  std::uint64_t records = 0;                  // records read
  std::uint64_t shown = 0;                    // records listed (all, or those --only chose)
  std::array<std::uint64_t, 6> perVerdict{};  // every record read, by Verdict
};

class ListWriter {
 public:
  virtual ~ListWriter() = default;
  virtual void begin() {}
  virtual void record(const ListedRecord& listed) = 0;
  virtual void end(const ListSummary& summary) { (void)summary; }
};

// Characters, not bytes: every glyph of a shown text is one column wide.
std::size_t columnsOf(std::string_view utf8);

std::unique_ptr<ListWriter> makeListWriter(ListFormat format, Output& out,
                                           const ListLayout& layout);

}  // namespace talvo
