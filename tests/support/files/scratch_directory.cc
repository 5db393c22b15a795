/*
 * Creates a uniquely named directory under the system's temporary path and deletes the whole tree
 * on destruction. Problems in the constructor and file helpers are reported through ADD_FAILURE,
 * which marks the test as failed but lets it carry on.
 */
#include "tests/support/files/scratch_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace talvo::testing {

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "talvo-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, which is why it gets the string's own buffer and
  // path_ is set afterwards.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a scratch directory";
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // Passing an error code keeps remove_all from throwing file system errors out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::writeFile(const std::string& name, std::string_view bytes) const {
  std::ofstream out(pathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << name;
}

std::string ScratchDirectory::readFile(const std::string& name) const {
  std::ifstream in(pathOf(name), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "no file " << name;
    return {};
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool ScratchDirectory::exists(const std::string& name) const {
  return std::filesystem::exists(pathOf(name));
}

void ScratchDirectory::makeReadOnly(const std::string& name) const {
  struct stat info {};
  // The present mode is read first so that only the owner's write bit changes.
  if (stat(pathOf(name).c_str(), &info) != 0 ||
      chmod(pathOf(name).c_str(), info.st_mode & ~S_IWUSR) != 0)
    ADD_FAILURE() << "cannot make " << name << " read-only";
}

std::vector<std::string> ScratchDirectory::names() const {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    found.push_back(entry.path().filename().string());
  // Directory iteration has no defined order, so sorting makes the result comparable.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace talvo::testing
