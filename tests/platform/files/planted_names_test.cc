// GT's directory belongs to the board's account, which may put anything at the names the
// programs write, and a run may be root's. Whatever is planted at a name (a symbolic link or
// a hard link to a file elsewhere, put there once or again and again during the run), the
// file elsewhere keeps its bytes, its owner and its mode.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/posix_dos_files.h"
#include "tests/support/files/scratch_directory.h"

// The worst moment a planter racing the program could hit, made certain: fstatat stands in
// for the system's, and once armed, right after the layer has looked at the name and seen a
// regular file for the given time, a symbolic link to the decoy takes the name's place,
// between that look and the open that follows it.
namespace {
struct LinkAfterLook {
  std::atomic<bool> armed = false;
  std::string name, target;
  int looksLeft = 0;
} linkAfterLook;
}  // namespace

extern "C" int fstatat(int directory, const char* path, struct stat* info, int flags) {
  using SystemFstatat = int (*)(int, const char*, struct stat*, int);
  static const auto system = reinterpret_cast<SystemFstatat>(::dlsym(RTLD_NEXT, "fstatat"));
  const int result = system(directory, path, info, flags);
  LinkAfterLook& plant = linkAfterLook;
  if (result == 0 && plant.armed && plant.name == path && S_ISREG(info->st_mode) &&
      --plant.looksLeft == 0) {
    plant.armed = false;
    ::unlinkat(directory, path, 0);
    ::symlinkat(plant.target.c_str(), directory, path);
  }
  return result;
}

namespace talvo::testing {
namespace {

using Names = std::vector<std::string>;

constexpr const char* kDecoyBytes = "a file outside GT's directory";

struct Snapshot {
  std::string bytes;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  bool operator==(const Snapshot&) const = default;
};

void PrintTo(const Snapshot& s, std::ostream* out) {
  *out << "\"" << s.bytes << "\" owner " << s.owner << ":" << s.group << " mode " << std::oct
       << s.mode;
}

enum class Plant { kSymbolicLink, kHardLink };

class PlantedNames : public ::testing::Test {
 protected:
  ScratchDirectory gt;
  ScratchDirectory elsewhere;
  PosixDosFiles files{gt.path()};
  std::string decoy = elsewhere.pathOf("decoy");
  Snapshot decoyBefore;

  void SetUp() override {
    elsewhere.writeFile("decoy", kDecoyBytes);
    ASSERT_EQ(::chmod(decoy.c_str(), 0604), 0);
    decoyBefore = snapshotOfDecoy();
  }

  Snapshot snapshotOfDecoy() const {
    struct stat info {};
    EXPECT_EQ(::stat(decoy.c_str(), &info), 0);
    return {elsewhere.readFile("decoy"), info.st_uid, info.st_gid, info.st_mode};
  }

  void plant(Plant how, const std::string& name) const {
    const std::string at = gt.pathOf(name);
    if (how == Plant::kSymbolicLink)
      ASSERT_EQ(::symlink(decoy.c_str(), at.c_str()), 0);
    else
      ASSERT_EQ(::link(decoy.c_str(), at.c_str()), 0);
  }

  int createWith(const std::string& name, const std::string& bytes) {
    FileHandle handle = -1;
    if (int error = files.open(name, OpenMode::kCreateAnew, handle); error != 0) return error;
    return writeAndClose(handle, bytes);
  }

  int openAndWrite(const std::string& name, OpenMode mode, const std::string& bytes) {
    FileHandle handle = -1;
    if (int error = files.open(name, mode, handle); error != 0) return error;
    return writeAndClose(handle, bytes);
  }

  int writeAndClose(FileHandle handle, const std::string& bytes) {
    std::size_t written = 0;
    int error = files.write(
        handle, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, written);
    int closed = files.close(handle);
    return error != 0 ? error : closed;
  }

  // The entry itself: a regular file with one name.
  bool aFileOfItsOwn(const std::string& name) const {
    struct stat info {};
    return ::lstat(gt.pathOf(name).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_nlink == 1;
  }
};

struct CreateCase {
  Plant how;
  const char* planted;  // as the board spelled it
  const char* created;  // as a program asks for it
};

class PlantedAtACreatedName : public PlantedNames,
                              public ::testing::WithParamInterface<CreateCase> {};

// The permission bits a file made anew gets of itself.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The new file takes nothing from the file elsewhere: a file the name shares with another
// directory is not the board's to copy owner and bits from.
TEST_P(PlantedAtACreatedName, IsRemovedAndANewFileMadeInItsPlace) {
  const CreateCase& c = GetParam();
  ASSERT_NE(decoyBefore.mode & 07777, newFileMode());
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(decoy.c_str(), 12345, 12346), 0);
    decoyBefore = snapshotOfDecoy();
  }
  plant(c.how, c.planted);
  ASSERT_EQ(createWith(c.created, "new"), 0);
  EXPECT_EQ(snapshotOfDecoy(), decoyBefore);
  EXPECT_EQ(gt.names(), Names{c.planted}) << "the planted entry's spelling is kept";
  EXPECT_TRUE(aFileOfItsOwn(c.planted));
  EXPECT_EQ(gt.readFile(c.planted), "new");
  struct stat made {};
  ASSERT_EQ(::lstat(gt.pathOf(c.planted).c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, newFileMode());
  EXPECT_EQ(made.st_uid, ::geteuid());
  EXPECT_EQ(made.st_gid, ::getegid());
}

INSTANTIATE_TEST_SUITE_P(
    EveryNameAProgramCreates, PlantedAtACreatedName,
    ::testing::Values(CreateCase{Plant::kSymbolicLink, "$$USER!.CTL", "$$USER!.CTL"},
                      CreateCase{Plant::kHardLink, "$$USER!.CTL", "$$USER!.CTL"},
                      CreateCase{Plant::kSymbolicLink, "$$TALVO!.CFG", "$$TALVO!.CFG"},
                      CreateCase{Plant::kHardLink, "$$TALVO!.CFG", "$$TALVO!.CFG"},
                      CreateCase{Plant::kSymbolicLink, "TALVO.RPT", "TALVO.RPT"},
                      CreateCase{Plant::kHardLink, "extalvo.rpt", "EXTALVO.RPT"},
                      CreateCase{Plant::kSymbolicLink, "talvo.bbs", "TALVO.bbs"},
                      CreateCase{Plant::kHardLink, "TALVO.CBS", "TALVO.cbs"}));

TEST_F(PlantedNames, ALinkToAReadOnlyFileIsReplacedAndTheFileKept) {
  ASSERT_EQ(::chmod(decoy.c_str(), 0444), 0);
  decoyBefore = snapshotOfDecoy();
  plant(Plant::kSymbolicLink, "TALVO.RPT");
  ASSERT_EQ(createWith("TALVO.RPT", "report"), 0);
  EXPECT_EQ(snapshotOfDecoy(), decoyBefore);
  EXPECT_TRUE(aFileOfItsOwn("TALVO.RPT"));
}

// DOS keeps a read-only file: the create fails and the file stays as it was.
TEST_F(PlantedNames, AReadOnlyFileAtACreatedNameIsKeptAndRefused) {
  gt.writeFile("talvo.rpt", "an old report");
  ASSERT_EQ(::chmod(gt.pathOf("talvo.rpt").c_str(), 0444), 0);
  FileHandle handle = -1;
  EXPECT_EQ(files.open("TALVO.RPT", OpenMode::kCreateAnew, handle), EACCES);
  EXPECT_EQ(gt.readFile("talvo.rpt"), "an old report");
  EXPECT_EQ(gt.names(), Names{"talvo.rpt"});
}

TEST_F(PlantedNames, AFileMadeAnewKeepsTheReplacedFilesPermissionsButNoSetIdBit) {
  gt.writeFile("talvo.rpt", "an old report");
  ASSERT_EQ(::chmod(gt.pathOf("talvo.rpt").c_str(), 06640), 0);
  ASSERT_EQ(createWith("TALVO.RPT", "new"), 0);
  struct stat info {};
  ASSERT_EQ(::stat(gt.pathOf("talvo.rpt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

struct OpenCase {
  Plant how;
  OpenMode mode;
  int error;
};

class PlantedAtAnOpenedName : public PlantedNames,
                              public ::testing::WithParamInterface<OpenCase> {};

TEST_P(PlantedAtAnOpenedName, IsRefusedAndTheFileElsewhereUnchanged) {
  const OpenCase& c = GetParam();
  plant(c.how, "USER.CTL");
  EXPECT_EQ(openAndWrite("user.ctl", c.mode, "XXXX"), c.error);
  EXPECT_TRUE(isNotFoundOrNotOpenable(c.error)) << "a caller's \"cannot open\"";
  EXPECT_EQ(snapshotOfDecoy(), decoyBefore);
}

INSTANTIATE_TEST_SUITE_P(
    ForWriting, PlantedAtAnOpenedName,
    ::testing::Values(OpenCase{Plant::kHardLink, OpenMode::kReadWriteExisting, kLinkedElsewhere},
                      OpenCase{Plant::kHardLink, OpenMode::kReadWriteFileItself, kLinkedElsewhere},
                      OpenCase{Plant::kSymbolicLink, OpenMode::kReadWriteFileItself,
                               kSymbolicLinkRefused}));

// A second name in the same directory is the board's own: a swap cut short between giving
// USER.CTL its second name USER.OLX and putting the new file in its place leaves one.
TEST_F(PlantedNames, ASecondNameInTheSameDirectoryIsNoObstacle) {
  gt.writeFile("USER.CTL", "users");
  ASSERT_EQ(::link(gt.pathOf("USER.CTL").c_str(), gt.pathOf("USER.OLX").c_str()), 0);
  EXPECT_EQ(openAndWrite("USER.CTL", OpenMode::kReadWriteFileItself, "USERS"), 0);
  EXPECT_EQ(gt.readFile("USER.OLX"), "USERS");
}

// Reading through a symbolic link stays as it was: USER.CTL kept in another directory.
TEST_F(PlantedNames, ASymbolicLinkIsStillFollowedForReadingAndByReadWriteExisting) {
  ASSERT_EQ(::symlink(decoy.c_str(), gt.pathOf("USER.CTL").c_str()), 0);
  FileHandle handle = -1;
  ASSERT_EQ(files.open("USER.CTL", OpenMode::kReadExisting, handle), 0);
  EXPECT_EQ(files.close(handle), 0);
  ASSERT_EQ(files.open("USER.CTL", OpenMode::kReadWriteExisting, handle), 0);
  EXPECT_EQ(files.close(handle), 0);
}

// The layer holds the directory it was given, not its path: moved meanwhile, the files are
// still made in it, and nothing appears at the old path.
TEST_F(PlantedNames, NamesAreResolvedInTheDirectoryTheLayerOpened) {
  const std::string moved = gt.path() + ".moved";
  ASSERT_EQ(::rename(gt.path().c_str(), moved.c_str()), 0);
  ASSERT_EQ(::mkdir(gt.path().c_str(), 0700), 0);  // someone else's directory at the old path
  const int created = createWith("TALVO.RPT", "report");
  EXPECT_TRUE(std::filesystem::exists(moved + "/TALVO.RPT"));
  EXPECT_EQ(gt.names(), Names{});
  ASSERT_EQ(::rmdir(gt.path().c_str()), 0);
  ASSERT_EQ(::rename(moved.c_str(), gt.path().c_str()), 0);
  EXPECT_EQ(created, 0);
}

// Someone puts a link to the decoy at the name again and again, in turns with a plain file,
// while the program creates or opens it: never once may the decoy be written.
class FlippingName : public PlantedNames {
 protected:
  void startFlipping(const std::string& name, Plant how) {
    flipper_ = std::thread([this, name, how] {
      const std::string at = gt.pathOf(name);
      const std::string link = gt.pathOf("planted.tmp");
      const std::string file = gt.pathOf("file.tmp");
      while (!stop_) {
        ::unlink(link.c_str());
        if (how == Plant::kSymbolicLink)
          ::symlink(decoy.c_str(), link.c_str());
        else
          ::link(decoy.c_str(), link.c_str());
        ::rename(link.c_str(), at.c_str());
        if (FILE* plain = std::fopen(file.c_str(), "w")) std::fclose(plain);
        ::rename(file.c_str(), at.c_str());
      }
    });
  }
  void stopFlipping() {
    stop_ = true;
    flipper_.join();
  }
  void TearDown() override {
    if (flipper_.joinable()) stopFlipping();
  }

 private:
  std::atomic<bool> stop_ = false;
  std::thread flipper_;
};

constexpr int kIterations = 200;

TEST_F(FlippingName, CreatesNeverWriteTheDecoy) {
  for (Plant how : {Plant::kSymbolicLink, Plant::kHardLink}) {
    startFlipping("TALVO.RPT", how);
    for (int i = 0; i < kIterations; ++i) {
      int error = createWith("TALVO.RPT", "a report line\r\n");
      EXPECT_TRUE(error == 0 || isNotCreatable(error)) << error;
    }
    stopFlipping();
    EXPECT_EQ(snapshotOfDecoy(), decoyBefore);
  }
}

// A hard link planted and removed again around the open cannot be told apart from the file
// itself after the open; the run acting as the directory's owner keeps such a file safe.
TEST_F(FlippingName, OpensOfTheFileItselfNeverWriteTheDecoy) {
  startFlipping("USER.CTL", Plant::kSymbolicLink);
  for (int i = 0; i < kIterations; ++i) {
    int error = openAndWrite("USER.CTL", OpenMode::kReadWriteFileItself, "XXXX");
    EXPECT_TRUE(error == 0 || isNotFoundOrNotOpenable(error)) << error;
  }
  stopFlipping();
  EXPECT_EQ(snapshotOfDecoy(), decoyBefore);
}

// The open itself refuses the link (it does not follow one), not only the look before it:
// a link put in the file's place between the two is refused, the decoy never even opened.
// Each look of the open in turn is followed by the swap.
TEST_F(PlantedNames, ALinkPutInPlaceBetweenTheLookAndTheOpenIsNeverOpened) {
  for (int look = 1; look <= 2; ++look) {
    SCOPED_TRACE("after look " + std::to_string(look));
    ::unlink(gt.pathOf("USER.CTL").c_str());
    gt.writeFile("USER.CTL", "users");
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(opens, 0);
    ASSERT_GE(::inotify_add_watch(opens, decoy.c_str(), IN_OPEN), 0);
    linkAfterLook.name = "USER.CTL";
    linkAfterLook.target = decoy;
    linkAfterLook.looksLeft = look;
    linkAfterLook.armed = true;
    EXPECT_EQ(openAndWrite("USER.CTL", OpenMode::kReadWriteFileItself, "XXXX"),
              kSymbolicLinkRefused);
    EXPECT_FALSE(linkAfterLook.armed) << "the name was looked at fewer times";
    linkAfterLook.armed = false;
    char events[4096];
    const ssize_t got = ::read(opens, events, sizeof events);
    EXPECT_TRUE(got < 0 && errno == EAGAIN) << "the decoy was opened through the link";
    ::close(opens);
    EXPECT_EQ(snapshotOfDecoy(), decoyBefore);
  }
}

TEST_F(PlantedNames, OwnershipAndPermissionsNeverSetASetIdBit) {
  FileHandle handle = -1;
  ASSERT_EQ(files.open("$$USER!.CTL", OpenMode::kCreateAnew, handle), 0);
  FileStatus made;
  ASSERT_EQ(files.status(handle, made), 0);
  FileOwnership wanted = made.ownership;
  wanted.permissions = 06755;
  EXPECT_EQ(files.setOwnership(handle, wanted), 0);
  FileStatus after;
  ASSERT_EQ(files.status(handle, after), 0);
  EXPECT_EQ(after.ownership.permissions, 0755u);
  EXPECT_EQ(files.setPermissions(handle, 04660), 0);
  ASSERT_EQ(files.status(handle, after), 0);
  EXPECT_EQ(after.ownership.permissions, 0660u);
  EXPECT_EQ(after.ownership.owner, made.ownership.owner);
  EXPECT_EQ(files.close(handle), 0);
}

}  // namespace
}  // namespace talvo::testing
