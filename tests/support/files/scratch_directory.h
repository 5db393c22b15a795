#pragma once
// A temporary directory for one test, removed with everything in it afterwards, and small
// helpers to put and get whole files as bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::testing {

class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string pathOf(const std::string& name) const { return path_ + "/" + name; }

  void writeFile(const std::string& name, std::string_view bytes) const;
  std::string readFile(const std::string& name) const;  // fails the test when missing
  bool exists(const std::string& name) const;
  void makeReadOnly(const std::string& name) const;  // clears the owner-write bit
  // The names in the directory, sorted.
  std::vector<std::string> names() const;

 private:
  std::string path_;
};

}  // namespace talvo::testing
