// A root run acts as the owner of GT's directory, and refuses a root-owned directory that
// its group or others may write, sticky or not; any other run is left as it is.

#include "platform/process/privilege.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/files/posix_dos_files.h"
#include "tests/support/files/scratch_directory.h"
#include "tests/support/skip.h"

namespace talvo {
namespace {

constexpr std::uint32_t kRoot = 0;
constexpr std::uint32_t kBoard = 1000;
constexpr std::uint32_t kNobody = 65534;

TEST(DirectoryOwnerDecision, FollowsTheRunnerTheOwnerAndTheMode) {
  using D = DirectoryOwnerDecision;
  struct Case {
    std::uint32_t runner, owner, mode;
    D decision;
  };
  const std::vector<Case> cases = {
      {kBoard, kBoard, 0755, D::kStayAsIs},  // the board's own run
      {kBoard, kRoot, 0777, D::kStayAsIs},   // not root: nothing to give up
      {kBoard, kNobody, 0700, D::kStayAsIs},
      {kRoot, kBoard, 0755, D::kBecomeOwner},  // root in the board's directory
      {kRoot, kBoard, 0777, D::kBecomeOwner},
      {kRoot, kBoard, 01777, D::kBecomeOwner},
      {kRoot, kRoot, 0755, D::kStayAsIs},  // root's own, only root can change it
      {kRoot, kRoot, 0700, D::kStayAsIs},
      {kRoot, kRoot, 0775, D::kRefuseOpenToAll},  // its group may plant names
      {kRoot, kRoot, 0757, D::kRefuseOpenToAll},  // anyone may
      {kRoot, kRoot, 0777, D::kRefuseOpenToAll},
      {kRoot, kRoot, 0722, D::kRefuseOpenToAll},  // write without search is still write
      // Sticky, as the system's temporary directory: others may still plant names that
      // root has not made yet (a journal, a link).
      {kRoot, kRoot, 01777, D::kRefuseOpenToAll},
      {kRoot, kRoot, 01775, D::kRefuseOpenToAll},
      {kRoot, kRoot, 01770, D::kRefuseOpenToAll},
      {kRoot, kRoot, 01755, D::kStayAsIs},  // sticky, but only root writes
      {kRoot, kRoot, 02755, D::kStayAsIs},  // set-group-ID alone gives nobody write
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decideDirectoryOwner(c.runner, c.owner, S_IFDIR | c.mode), c.decision)
        << "runner " << c.runner << " owner " << c.owner << " mode " << std::oct << c.mode;
  }
}

class AsRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != kRoot) TALVO_SKIP() << "needs a root run";
  }
  testing::ScratchDirectory directory;
};

// Refused as root, the line naming the directory and the remedy saying what to do.
TEST_F(AsRoot, ARootOwnedDirectoryOthersMayWriteIsRefusedNamingItAndTheRemedy) {
  for (mode_t mode : {mode_t(0777), mode_t(01777), mode_t(0775), mode_t(01770)}) {
    ASSERT_EQ(::chmod(directory.path().c_str(), mode), 0);
    const DirectoryOwnerResult result = actAsDirectoryOwner(directory.path());
    EXPECT_EQ(result.outcome, DirectoryOwnerResult::Outcome::kOpenToAll) << std::oct << mode;
    EXPECT_EQ(directoryOwnerLine(result), "WILL NOT RUN AS ROOT IN " + directory.path() +
                                              " - IT IS ROOT'S AND OTHERS MAY WRITE IN IT");
    const std::string remedy = directoryOwnerRemedy(result, "talvo");
    EXPECT_EQ(remedy.rfind("talvo: ", 0), 0u) << remedy;
    EXPECT_NE(remedy.find("chown ACCOUNT " + directory.path()), std::string::npos) << remedy;
    EXPECT_NE(remedy.find("chmod go-w " + directory.path()), std::string::npos) << remedy;
    EXPECT_EQ(::geteuid(), kRoot);
  }
}

TEST_F(AsRoot, ARootOwnedDirectoryOnlyRootMayWriteChangesNothing) {
  ASSERT_EQ(::chmod(directory.path().c_str(), 0755), 0);
  const DirectoryOwnerResult result = actAsDirectoryOwner(directory.path());
  EXPECT_EQ(result.outcome, DirectoryOwnerResult::Outcome::kUnchanged);
  EXPECT_EQ(directoryOwnerLine(result), "");
  EXPECT_EQ(directoryOwnerRemedy(result, "talvo"), "");
  EXPECT_EQ(::geteuid(), kRoot);
}

TEST_F(AsRoot, AMissingDirectoryIsAFailureWithItsError) {
  const DirectoryOwnerResult result = actAsDirectoryOwner(directory.pathOf("missing"));
  EXPECT_EQ(result.outcome, DirectoryOwnerResult::Outcome::kFailed);
  EXPECT_EQ(result.error, ENOENT);
  EXPECT_NE(directoryOwnerLine(result), "");
}

// Supplementary groups the test process holds as it switches, none of them the owner's: root's
// own and one that no account has.
constexpr gid_t kHeldGroups[] = {kRoot, 4242};
constexpr std::uint32_t kWithoutAccount = 54321;  // an owner the user database does not know

// In a child, which gives up root for good: 0 when it became the owner, cannot become root
// again, holds none of the groups it held as root, and made a file that is the owner's.
int switchAndCreate(const std::string& path, std::uint32_t owner) {
  if (::setgroups(std::size(kHeldGroups), kHeldGroups) != 0) return 9;
  const DirectoryOwnerResult result = actAsDirectoryOwner(path);
  if (result.outcome != DirectoryOwnerResult::Outcome::kBecameOwner) return 10;
  if (result.user != owner || ::geteuid() != owner || ::getuid() != owner) return 11;
  if (::setuid(kRoot) == 0 || ::seteuid(kRoot) == 0) return 12;
  gid_t groups[64];
  const int count = ::getgroups(64, groups);
  if (count < 0) return 13;
  for (int i = 0; i < count; ++i)
    for (gid_t held : kHeldGroups)
      if (groups[i] == held) return 14;
  if (::getgid() == kRoot || ::getegid() == kRoot) return 16;
  PosixDosFiles files(path);
  FileHandle handle = -1;
  if (files.open("TALVO.RPT", OpenMode::kCreateAnew, handle) != 0) return 15;
  files.close(handle);
  return 0;
}

// The owner's groups come from the user database (initgroups), or are none for an owner
// without an account: never the ones root held.
TEST_F(AsRoot, ARunInAnotherUsersDirectoryBecomesThatUserAndMakesItsFiles) {
  for (std::uint32_t owner : {kNobody, kWithoutAccount}) {
    SCOPED_TRACE(owner);
    testing::ScratchDirectory owned;
    ASSERT_EQ(::chown(owned.path().c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(owned.path().c_str(), 0755), 0);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(switchAndCreate(owned.path(), owner));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat info {};
    ASSERT_EQ(::stat(owned.pathOf("TALVO.RPT").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(::geteuid(), kRoot) << "only the child gave root up";
  }
}

}  // namespace
}  // namespace talvo
