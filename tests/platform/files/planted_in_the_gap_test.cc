// The board's account may put something at a name in the moment between the file layer's
// look at it and its open: a symbolic link or a hard link to a file elsewhere, or a file of
// its own. The open itself must refuse what was planted (a create makes a new file, or finds
// the name taken and tries again; an open of the file itself never follows a link), so that
// the file elsewhere is never opened and a created file holds only what the program wrote.
//
// The moment is made exact by this test program's own openat(), which every open of the
// file layer here goes through: armed for a name, it plants there just before the open.
#undef _FORTIFY_SOURCE  // openat() is defined here, not wrapped
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/files/posix_dos_files.h"
#include "tests/support/files/scratch_directory.h"

namespace talvo::testing {
namespace {

// What the next open of a name meets, and whether any open reached the file elsewhere.
struct Gap {
  std::string name;  // the entry whose next open is preceded by the plant
  std::function<void()> plant;
  bool planted = false;
  dev_t decoyDevice = 0;
  ino_t decoyInode = 0;
  bool decoyOpened = false;
};
Gap* gap = nullptr;

bool isDecoy(int descriptor) {
  struct stat info {};
  return gap != nullptr && ::fstat(descriptor, &info) == 0 && info.st_dev == gap->decoyDevice &&
         info.st_ino == gap->decoyInode;
}

}  // namespace
}  // namespace talvo::testing

// Every openat() of this program: the system's, preceded by the plant when armed for the name
// (only an open of a file, not of a directory or a path descriptor).
extern "C" int openat(int directory, const char* path, int flags, ...) {
  using talvo::testing::gap;
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = mode_t(va_arg(arguments, int));
    va_end(arguments);
  }
  const bool ofAFile = (flags & (O_PATH | O_DIRECTORY)) == 0;
  if (gap != nullptr && !gap->planted && ofAFile && gap->name == path) {
    gap->planted = true;
    gap->plant();
  }
  const int descriptor = int(::syscall(SYS_openat, directory, path, flags, mode));
  if (descriptor >= 0 && talvo::testing::isDecoy(descriptor)) gap->decoyOpened = true;
  return descriptor;
}

namespace talvo::testing {
namespace {

enum class Plant { kSymbolicLink, kHardLink, kBoardsOwnFile };

const char* nameOf(Plant how) {
  switch (how) {
    case Plant::kSymbolicLink:
      return "a symbolic link";
    case Plant::kHardLink:
      return "a hard link";
    case Plant::kBoardsOwnFile:
      return "a file of the board's";
  }
  return "?";
}

constexpr const char* kDecoyBytes = "a file outside GT's directory";
constexpr const char* kBoardsBytes = "a longer file the board put at the name";

class PlantedInTheGap : public ::testing::Test {
 protected:
  void SetUp() override {
    elsewhere.writeFile("decoy", kDecoyBytes);
    struct stat info {};
    ASSERT_EQ(::stat(decoy.c_str(), &info), 0);
    armed.decoyDevice = info.st_dev;
    armed.decoyInode = info.st_ino;
  }
  void TearDown() override { gap = nullptr; }

  // The next open of name finds how planted there.
  void arm(const std::string& name, Plant how) {
    armed.name = name;
    armed.planted = false;
    armed.decoyOpened = false;
    armed.plant = [this, name, how] {
      const std::string planting = gt.pathOf("planted.tmp");
      if (how == Plant::kSymbolicLink)
        ASSERT_EQ(::symlink(decoy.c_str(), planting.c_str()), 0);
      else if (how == Plant::kHardLink)
        ASSERT_EQ(::link(decoy.c_str(), planting.c_str()), 0);
      else
        gt.writeFile("planted.tmp", kBoardsBytes);
      ASSERT_EQ(::rename(planting.c_str(), gt.pathOf(name).c_str()), 0);
    };
    gap = &armed;
  }

  int openAndWrite(const std::string& name, OpenMode mode, const std::string& bytes) {
    FileHandle handle = -1;
    if (int error = files.open(name, mode, handle); error != 0) return error;
    std::size_t written = 0;
    int error = files.write(
        handle, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, written);
    int closed = files.close(handle);
    return error != 0 ? error : closed;
  }

  bool aFileOfItsOwn(const std::string& name) const {
    struct stat info {};
    return ::lstat(gt.pathOf(name).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_nlink == 1;
  }

  ScratchDirectory gt;
  ScratchDirectory elsewhere;
  std::string decoy = elsewhere.pathOf("decoy");
  PosixDosFiles files{gt.path()};
  Gap armed;
};

// A report made anew, where an old one stood or none did: whatever took the name after it was
// removed, the report is a new file holding only the new lines.
TEST_F(PlantedInTheGap, ACreateMakesANewFileWhateverTookTheName) {
  for (bool oldReport : {true, false}) {
    for (Plant how : {Plant::kSymbolicLink, Plant::kHardLink, Plant::kBoardsOwnFile}) {
      SCOPED_TRACE(std::string(nameOf(how)) + (oldReport ? ", over an old report" : ""));
      std::remove(gt.pathOf("TALVO.RPT").c_str());
      if (oldReport) gt.writeFile("TALVO.RPT", "last night's report");
      arm("TALVO.RPT", how);
      EXPECT_EQ(openAndWrite("TALVO.RPT", OpenMode::kCreateAnew, "new"), 0);
      EXPECT_TRUE(armed.planted) << "the open never came";
      EXPECT_FALSE(armed.decoyOpened);
      EXPECT_EQ(elsewhere.readFile("decoy"), kDecoyBytes);
      EXPECT_TRUE(aFileOfItsOwn("TALVO.RPT"));
      EXPECT_EQ(gt.readFile("TALVO.RPT"), "new");
    }
  }
}

// USER.CTL opened as itself, a symbolic link put in its place after the look: refused, and
// the file elsewhere never opened.
TEST_F(PlantedInTheGap, AnOpenOfTheFileItselfNeverFollowsALinkPutInItsPlace) {
  gt.writeFile("USER.CTL", "users");
  arm("USER.CTL", Plant::kSymbolicLink);
  const int error = openAndWrite("USER.CTL", OpenMode::kReadWriteFileItself, "XXXX");
  EXPECT_TRUE(armed.planted) << "the open never came";
  EXPECT_TRUE(isNotFoundOrNotOpenable(error)) << error;
  EXPECT_FALSE(armed.decoyOpened);
  EXPECT_EQ(elsewhere.readFile("decoy"), kDecoyBytes);
}

}  // namespace
}  // namespace talvo::testing
