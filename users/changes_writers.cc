/*
 * Writes the differences between two user files as a table, CSV or JSON Lines. The factory at the
 * end picks a writer, which sends each call straight to the Output and keeps no state between
 * calls. So the order of the calls is the order of the text, with begin first and end last. The
 * three differ in how they show a value: the table marks its kind for a reader, CSV writes the
 * bare text, and JSON quotes all but numbers.
 */
#include "users/changes_writers.h"

#include <array>
#include <string_view>
#include <utility>

#include "users/formats.h"

namespace talvo {

namespace {

// One line per field, so that each line says all about itself: grep finds a caller's changes.
class ChangesTable : public ChangesWriter {
 public:
  // The writer keeps a reference, so the Output must outlive it.
  explicit ChangesTable(Output& out) : out_(out) {}

  void changed(std::uint64_t number, const std::string& name,
               const std::vector<FieldChange>& changes) override {
    for (const FieldChange& change : changes) {
      out_ << "record " << number << ", " << name << ": " << change.field << ' ';
      putValue(change.before);
      out_ << " -> ";
      putValue(change.after);
      out_ << '\n';
    }
  }

  void onlyIn(std::uint64_t number, const std::string& name, const std::string& file) override {
    out_ << "record " << number << ", " << name << ": only in " << file << '\n';
  }

  void end(const ChangesSummary& s) override {
    // With no differences one count serves for both files, so the new file's is printed.
    if (s.differing == 0) {
      out_ << s.oldName << " and " << s.newName << " hold the same " << s.newRecords
           << (s.newRecords == 1 ? " record.\n" : " records.\n");
      return;
    }
    out_ << '\n'
         << s.differing << (s.differing == 1 ? " record differs" : " records differ") << "; "
         << s.oldName << " holds " << s.oldRecords << ", " << s.newName << " holds " << s.newRecords
         << ".\n";
  }

 private:
  // Quotes make an empty text or blanks at its ends visible. An empty level prints as "none", so
  // that the arrow never has a bare side.
  void putValue(const ShownValue& value) {
    if (value.kind == ValueKind::kText)
      out_ << '"' << value.text << '"';
    else if (value.kind == ValueKind::kLevel && value.text.empty())
      out_ << "none";
    else
      out_ << value.text;
  }

  Output& out_;
};

// One row per field: record,name,field,old,new; a record only one file holds has the field
// "only in" and that file's name as its new value.
class ChangesCsv : public ChangesWriter {
 public:
  explicit ChangesCsv(Output& out) : out_(out) {}

  // The header is written before any record is known, so a comparison without differences still
  // gives a CSV with its column names.
  void begin() override { out_ << "record,name,field,old,new" << kCsvLineEnd; }

  void changed(std::uint64_t number, const std::string& name,
               const std::vector<FieldChange>& changes) override {
    for (const FieldChange& change : changes) {
      out_ << number << ',';
      putCsvField(out_, name);
      out_ << ',';
      putCsvField(out_, change.field);
      out_ << ',';
      // The kind is not looked at: an empty level is an empty field here, not "none".
      putCsvField(out_, change.before.text);
      out_ << ',';
      putCsvField(out_, change.after.text);
      out_ << kCsvLineEnd;
    }
  }

  void onlyIn(std::uint64_t number, const std::string& name, const std::string& file) override {
    out_ << number << ',';
    putCsvField(out_, name);
    // The doubled comma is the empty old value, which keeps this row at five columns.
    out_ << ",only in,,";
    putCsvField(out_, file);
    out_ << kCsvLineEnd;
  }

 private:
  Output& out_;
};

// JSON Lines, one object per record:
//   {"record":2,"name":"JOHN SMITH","changes":[{"field":"access level","old":"M","new":"X"}]}
//   {"record":13,"name":"NEW CALLER","only_in":"USER.CTL"}
class ChangesJson : public ChangesWriter {
 public:
  explicit ChangesJson(Output& out) : out_(out) {}

  void changed(std::uint64_t number, const std::string& name,
               const std::vector<FieldChange>& changes) override {
    out_ << "{\"record\":" << number << ",\"name\":";
    putJsonString(out_, name);
    out_ << ",\"changes\":[";
    // Empty before the first change and "," from then on, because exchange hands out the old value
    // while storing the new one. Two changes thus get one comma between them, and none gives "[]".
    std::string_view comma;
    for (const FieldChange& change : changes) {
      out_ << std::exchange(comma, ",") << "{\"field\":";
      putJsonString(out_, change.field);
      out_ << ",\"old\":";
      putValue(change.before);
      out_ << ",\"new\":";
      putValue(change.after);
      out_ << '}';
    }
    out_ << "]}\n";
  }

  void onlyIn(std::uint64_t number, const std::string& name, const std::string& file) override {
    out_ << "{\"record\":" << number << ",\"name\":";
    putJsonString(out_, name);
    out_ << ",\"only_in\":";
    putJsonString(out_, file);
    out_ << "}\n";
  }

 private:
  // A number's text goes out unquoted and so must already be valid JSON. A missing level becomes
  // an empty string.
  void putValue(const ShownValue& value) {
    if (value.kind == ValueKind::kNumber)
      out_ << value.text;
    else
      putJsonString(out_, value.text);
  }

  Output& out_;
};

}  // namespace

// The table case leaves the switch for the final return, so a value outside the enumeration also
// gets a table and never a null pointer.
std::unique_ptr<ChangesWriter> makeChangesWriter(ListFormat format, Output& out) {
  switch (format) {
    case ListFormat::kCsv:
      return std::make_unique<ChangesCsv>(out);
    case ListFormat::kJson:
      return std::make_unique<ChangesJson>(out);
    case ListFormat::kTable:
      break;
  }
  return std::make_unique<ChangesTable>(out);
}

}  // namespace talvo
