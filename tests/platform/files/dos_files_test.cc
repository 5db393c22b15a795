// The same contract for the real file layer and for the fault-injecting wrapper around it
// (with no faults chosen, the wrapper must be indistinguishable from the layer).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/posix_dos_files.h"
#include "tests/support/files/fault_injecting_files.h"
#include "tests/support/files/scratch_directory.h"

namespace talvo::testing {
namespace {

using Names = std::vector<std::string>;

// Members are built top to bottom and destroyed in reverse, so the scratch directory exists before
// disk takes its path and outlives the layer working in it. files() gives the fixture one spelling
// for both layers.
struct DiskLayer {
  ScratchDirectory directory;
  PosixDosFiles disk{directory.path()};
  DosFiles& files() { return disk; }
};

// The wrapper is built over disk and holds no files of its own here, so both must stay declared in
// this order: directory, disk, wrapper. No fault is chosen, so a result that differs from
// DiskLayer's comes from the forwarding.
struct WrappedLayer {
  ScratchDirectory directory;
  PosixDosFiles disk{directory.path()};
  FaultInjectingFiles wrapper{disk};
  DosFiles& files() { return wrapper; }
};

// GoogleTest builds a new fixture for each test and each layer, so every test starts with its own
// scratch directory. The base class depends on the type parameter, which is why the test bodies
// reach its members through this->.
template <class Layer>
class DosFilesContract : public ::testing::Test {
 protected:
  // Must stay above the two references below, which are bound to parts of it. Tests arrange and
  // inspect the disk through directory and act through files, so the layer's view is checked
  // against an independent one.
  Layer layer;
  ScratchDirectory& directory = layer.directory;
  DosFiles& files = layer.files();

  // The whole content of name as the layer reads it; "<errno N>" when it cannot be opened.
  std::string contentOf(const std::string& name) {
    // -1 marks "no handle"; several tests check that a refused open leaves it untouched.
    FileHandle handle = -1;
    if (int error = files.open(name, OpenMode::kReadExisting, handle); error != 0)
      return "<errno " + std::to_string(error) + ">";
    // One read into a fixed buffer: content beyond 4096 bytes would be cut off without an error,
    // so files compared through this helper have to stay within that size. The 3000 bytes of the
    // reserve test are the largest.
    std::string bytes(4096, '\0');
    std::size_t got = 0;
    EXPECT_EQ(
        files.read(handle, {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()}, got), 0);
    EXPECT_EQ(files.close(handle), 0);
    return bytes.substr(0, got);
  }

  // Returns the error of the open or else of the close, 0 when both succeed. A failed or short
  // write is reported as a test failure on the spot and does not show in the result.
  int createWith(const std::string& name, const std::string& bytes) {
    FileHandle handle = -1;
    if (int error = files.open(name, OpenMode::kCreateAnew, handle); error != 0) return error;
    std::size_t written = 0;
    EXPECT_EQ(
        files.write(handle, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                    written),
        0);
    EXPECT_EQ(written, bytes.size());
    return files.close(handle);
  }

  // Each file holds its own name, so a read shows which entry a name found.
  void putFilesNamedAfterThemselves(const Names& names) {
    for (const std::string& name : names) directory.writeFile(name, name);
  }
};

using Layers = ::testing::Types<DiskLayer, WrappedLayer>;
// Each TYPED_TEST below is compiled and run twice, once for DiskLayer and once for WrappedLayer. A
// further layer joins the contract by being added to Layers, given a directory member and a
// files() method.
TYPED_TEST_SUITE(DosFilesContract, Layers);

// An exact match wins; failing that, the first match in byte order. Asked for TALVO.CFG with
// talvo.CFG, Talvo.cfg and tALVO.cfg on disk, none is exact; 'T' (0x54) sorts before 't' (0x74),
// so Talvo.cfg is found.
TYPED_TEST(DosFilesContract, NamesFindEntriesInAnyCaseExactSpellingFirstElseByteOrder) {
  struct Case {
    Names onDisk;
    std::string asked;
    std::string found;
  };
  const std::vector<Case> cases = {
      {{"talvo.cfg"}, "TALVO.CFG", "talvo.cfg"},
      {{"TALVO.cfg"}, "TALVO.CFG", "TALVO.cfg"},
      {{"User.Ctl"}, "user.ctl", "User.Ctl"},
      {{"TALVO.CFG", "talvo.cfg"}, "talvo.cfg", "talvo.cfg"},
      {{"TALVO.CFG", "talvo.cfg"}, "TALVO.CFG", "TALVO.CFG"},
      {{"talvo.CFG", "Talvo.cfg", "tALVO.cfg"}, "TALVO.CFG", "Talvo.cfg"},
  };
  // Each case gets its own directory, since entries left by an earlier case would match the same
  // names. The table therefore runs on a plain PosixDosFiles for both type parameters; the check
  // after the loop is the one that goes through the layer under test.
  for (const Case& c : cases) {
    ScratchDirectory caseDirectory;
    PosixDosFiles disk(caseDirectory.path());
    for (const std::string& name : c.onDisk) caseDirectory.writeFile(name, name);
    FileHandle handle = -1;
    ASSERT_EQ(disk.open(c.asked, OpenMode::kReadWriteExisting, handle), 0) << c.asked;
    std::string bytes(64, '\0');
    std::size_t got = 0;
    ASSERT_EQ(disk.read(handle, {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()}, got),
              0);
    EXPECT_EQ(bytes.substr(0, got), c.found) << "asked " << c.asked;
    EXPECT_EQ(disk.close(handle), 0);
  }
  // The same through the layer under test, for its case-insensitive forwarding.
  this->putFilesNamedAfterThemselves({"talvo.cfg"});
  EXPECT_EQ(this->contentOf("TALVO.CFG"), "talvo.cfg");
}

// In Latin-1 0xC9 and 0xE9 are the two cases of one letter, 0x20 apart just like 'A' and 'a'. The
// ASCII letters of the two names do match without case, so ENOENT can come only from those high
// bytes being compared as they are.
TYPED_TEST(DosFilesContract, NonAsciiLettersAreNotFolded) {
  this->directory.writeFile("\xe9t\xe9.txt", "x");
  EXPECT_EQ(this->contentOf("\xc9T\xc9.TXT"), "<errno " + std::to_string(ENOENT) + ">");
}

// A failed open must leave no trace: the handle keeps its -1 and no empty file appears in the
// directory.
TYPED_TEST(DosFilesContract, MissingFilesCannotBeOpenedExisting) {
  FileHandle handle = -1;
  EXPECT_EQ(this->files.open("USER.CTL", OpenMode::kReadWriteExisting, handle), ENOENT);
  EXPECT_EQ(this->files.open("USER.CTL", OpenMode::kReadExisting, handle), ENOENT);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(this->directory.names(), Names{});
}

// The old content is 30 bytes and the new one 3, so an entry reused without being truncated would
// still show the old tail. The spelling on disk wins over the capitals asked for.
TYPED_TEST(DosFilesContract, CreatingAnewReplacesTheMatchingEntryKeepingItsSpelling) {
  this->directory.writeFile("talvo.rpt", "an older report that is longer");
  ASSERT_EQ(this->createWith("TALVO.RPT", "new"), 0);
  EXPECT_EQ(this->directory.names(), Names{"talvo.rpt"});
  EXPECT_EQ(this->directory.readFile("talvo.rpt"), "new");
}

// DOS stores every name in capitals, and DOSBox, caching a listing, opens a new name only
// when it is spelled so.
TYPED_TEST(DosFilesContract, CreatingANewFileMakesItsNameInCapitals) {
  ASSERT_EQ(this->createWith("$$USER!.CTL", "x"), 0);
  ASSERT_EQ(this->createWith("TALVO.bbs", ""), 0);
  ASSERT_EQ(this->createWith("talvo.cbs", "c"), 0);
  EXPECT_EQ(this->directory.names(), (Names{"$$USER!.CTL", "TALVO.BBS", "TALVO.CBS"}));
  EXPECT_EQ(this->directory.readFile("TALVO.BBS"), "");
  EXPECT_EQ(this->contentOf("TALVO.cbs"), "c");
}

// Root passes ordinary permission checks, and unlink looks at the directory's permissions, not the
// file's. Expecting EACCES here for any user, and for erase too, therefore asks the layer for a
// rule of its own. The refused kCreateAnew must also not have truncated the file, which the
// content check shows.
TYPED_TEST(DosFilesContract, ReadOnlyFilesCanOnlyBeReadWhoeverRuns) {
  this->directory.writeFile("user.ctl", "records");
  this->directory.makeReadOnly("user.ctl");
  FileHandle handle = -1;
  EXPECT_EQ(this->files.open("USER.CTL", OpenMode::kReadWriteExisting, handle), EACCES);
  EXPECT_EQ(this->files.open("USER.CTL", OpenMode::kCreateAnew, handle), EACCES);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(this->files.erase("USER.CTL"), EACCES);
  EXPECT_EQ(this->directory.readFile("user.ctl"), "records");
  EXPECT_EQ(this->contentOf("USER.CTL"), "records");
}

// A handle from kCreateAnew can be read as well as written. After the seek to 2, four of the six
// bytes remain, so a read asking for ten gets 4, and the next one gets 0: the end of a file is
// told by the count, not by an error.
TYPED_TEST(DosFilesContract, ReadWriteSeekAndSizeWorkOnOneHandle) {
  FileHandle handle = -1;
  ASSERT_EQ(this->files.open("DATA.BIN", OpenMode::kCreateAnew, handle), 0);
  const std::vector<std::uint8_t> bytes = {0, 1, 2, 0xFF, 4, 5};
  std::size_t written = 0;
  ASSERT_EQ(this->files.write(handle, bytes, written), 0);
  EXPECT_EQ(written, bytes.size());
  std::uint64_t size = 0;
  ASSERT_EQ(this->files.size(handle, size), 0);
  EXPECT_EQ(size, 6u);
  ASSERT_EQ(this->files.seek(handle, 2), 0);
  std::vector<std::uint8_t> into(10);
  std::size_t got = 0;
  ASSERT_EQ(this->files.read(handle, into, got), 0);
  EXPECT_EQ(got, 4u);  // fewer than asked at the end, and no error
  EXPECT_EQ(std::vector<std::uint8_t>(into.begin(), into.begin() + 4),
            (std::vector<std::uint8_t>{2, 0xFF, 4, 5}));
  ASSERT_EQ(this->files.read(handle, into, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(this->files.sync(handle), 0);
  EXPECT_EQ(this->files.close(handle), 0);
  EXPECT_EQ(this->files.syncDirectory(), 0);
}

// Room set aside changes neither the size nor what is read; given back, it is gone.
TYPED_TEST(DosFilesContract, RoomSetAsideKeepsTheSizeAndIsGivenBack) {
  FileHandle handle = -1;
  ASSERT_EQ(this->files.open("TALVO.RPT", OpenMode::kCreateAnew, handle), 0);
  // Asks for 1 MiB (1 << 20) before anything is written; the size check further down would see
  // 1048576 instead of 3000 if the reservation lengthened the file.
  EXPECT_EQ(this->files.reserve(handle, 0, 1 << 20), 0);
  const std::vector<std::uint8_t> bytes(3000, 'r');
  std::size_t written = 0;
  ASSERT_EQ(this->files.write(handle, bytes, written), 0);
  EXPECT_EQ(this->files.reserve(handle, 3000, 1 << 20), 0);
  std::uint64_t size = 0;
  ASSERT_EQ(this->files.size(handle, size), 0);
  EXPECT_EQ(size, 3000u);
  // Has to come before the close, as it needs the open handle; the block count is then taken from
  // the closed file.
  EXPECT_EQ(this->files.releaseReserved(handle), 0);
  ASSERT_EQ(this->files.close(handle), 0);
  struct stat info {};
  ASSERT_EQ(::stat((this->directory.path() + "/TALVO.RPT").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 3000);
  // st_blocks counts units of 512 bytes here. 3000 bytes fit into one 4096-byte block, which is 8
  // units, while a leftover reservation of 1 MiB would show about 2048.
  EXPECT_LE(info.st_blocks * 512, 4096);
  EXPECT_TRUE(this->contentOf("TALVO.RPT") == std::string(3000, 'r'));
}

// The source is looked up in any case, and the target name is free, so the new entry takes the
// spelling passed in.
TYPED_TEST(DosFilesContract, RenameMovesToANewNameInTheSpellingGiven) {
  this->directory.writeFile("$$user!.ctl", "new users");
  ASSERT_EQ(this->files.rename("$$USER!.CTL", "USER.CTL"), 0);
  EXPECT_EQ(this->directory.names(), Names{"USER.CTL"});
  EXPECT_EQ(this->directory.readFile("USER.CTL"), "new users");
}

// The system's own rename would silently replace an existing target, and on a case-sensitive disk
// USER.OLX would not even collide with user.olx. The layer has to find the match itself and answer
// EEXIST, leaving both files whole.
TYPED_TEST(DosFilesContract, RenameNeverReplacesATargetInAnyCase) {
  this->directory.writeFile("USER.CTL", "users");
  this->directory.writeFile("user.olx", "backup");
  EXPECT_EQ(this->files.rename("USER.CTL", "USER.OLX"), EEXIST);
  EXPECT_EQ(this->files.rename("user.ctl", "user.olx"), EEXIST);
  EXPECT_EQ(this->directory.names(), (Names{"USER.CTL", "user.olx"}));
  EXPECT_EQ(this->directory.readFile("USER.CTL"), "users");
  EXPECT_EQ(this->directory.readFile("user.olx"), "backup");
}

TYPED_TEST(DosFilesContract, RenameOfAMissingFileFails) {
  EXPECT_EQ(this->files.rename("USER.CTL", "USER.OLX"), ENOENT);
  EXPECT_EQ(this->directory.names(), Names{});
}

// The target name matches an entry here too, but that entry is the source itself, so it must not
// count as a collision. Repeating the call, when the spelling is already right, succeeds and
// changes nothing.
TYPED_TEST(DosFilesContract, RenameToTheSameNameInOtherCaseOnlyRespells) {
  this->directory.writeFile("user.ctl", "users");
  ASSERT_EQ(this->files.rename("USER.CTL", "User.Ctl"), 0);
  EXPECT_EQ(this->directory.names(), Names{"User.Ctl"});
  ASSERT_EQ(this->files.rename("USER.CTL", "User.Ctl"), 0);  // already so spelled
  EXPECT_EQ(this->directory.names(), Names{"User.Ctl"});
  EXPECT_EQ(this->directory.readFile("User.Ctl"), "users");
}

// The counterpart of the respelling above: both names have an exact match, so source and target
// are two different files and the rename must be refused, or one of them would be lost.
TYPED_TEST(DosFilesContract, RenameBetweenTwoEntriesDifferingOnlyInCaseKeepsBoth) {
  this->directory.writeFile("USER.CTL", "upper");
  this->directory.writeFile("user.ctl", "lower");
  EXPECT_EQ(this->files.rename("USER.CTL", "user.ctl"), EEXIST);
  EXPECT_EQ(this->directory.readFile("USER.CTL"), "upper");
  EXPECT_EQ(this->directory.readFile("user.ctl"), "lower");
}

// The second erase finds no match and must say ENOENT rather than succeed or take another entry.
TYPED_TEST(DosFilesContract, EraseRemovesTheMatchingEntry) {
  this->directory.writeFile("user.olx", "backup");
  this->directory.writeFile("USER.CTL", "users");
  EXPECT_EQ(this->files.erase("USER.OLX"), 0);
  EXPECT_EQ(this->directory.names(), Names{"USER.CTL"});
  EXPECT_EQ(this->files.erase("USER.OLX"), ENOENT);
}

// Each component is matched on its own, a doubled slash counts as one, and an absolute path works
// like a relative one. A new file goes into the existing Gt/Data instead of creating a second
// GT/DATA beside it.
TYPED_TEST(DosFilesContract, DirectoryComponentsResolveInAnyCaseToo) {
  std::filesystem::create_directories(this->directory.pathOf("Gt/Data"));
  this->directory.writeFile("Gt/Data/gtuser.bbs", "B John Smith");
  EXPECT_EQ(this->contentOf("GT/DATA/GTUSER.BBS"), "B John Smith");
  EXPECT_EQ(this->contentOf("gt//data/GtUser.Bbs"), "B John Smith");
  EXPECT_EQ(this->contentOf(this->directory.path() + "/gT/dAtA/GTUSER.BBS"), "B John Smith");

  ASSERT_EQ(this->createWith("GT/DATA/NEW.TXT", "n"), 0);
  EXPECT_EQ(this->directory.readFile("Gt/Data/NEW.TXT"), "n");
  ASSERT_EQ(this->files.rename("gt/data/new.txt", "GT/DATA/OLD.TXT"), 0);
  EXPECT_EQ(this->directory.readFile("Gt/Data/OLD.TXT"), "n");
  EXPECT_EQ(this->files.erase("GT/DATA/OLD.TXT"), 0);
  EXPECT_FALSE(this->directory.exists("Gt/Data/OLD.TXT"));
}

// POSIX lets a directory be opened for reading, so EISDIR on the first open takes a check by the
// layer. For writing and erasing the test asks just for some error, and that the directory
// survives.
TYPED_TEST(DosFilesContract, DirectoriesAreNotFiles) {
  std::filesystem::create_directories(this->directory.pathOf("USER.CTL"));
  FileHandle handle = -1;
  EXPECT_EQ(this->files.open("user.ctl", OpenMode::kReadExisting, handle), EISDIR);
  EXPECT_NE(this->files.open("user.ctl", OpenMode::kReadWriteExisting, handle), 0);
  EXPECT_NE(this->files.erase("user.ctl"), 0);
  EXPECT_TRUE(this->directory.exists("USER.CTL"));
}

// Opening a FIFO for reading normally blocks until a writer appears, so a layer without this
// refusal would hang the test rather than fail it. ENXIO must also count as "not openable" for
// callers that use isNotFoundOrNotOpenable.
TYPED_TEST(DosFilesContract, SpecialFilesAreRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(this->directory.pathOf("USER.CTL").c_str(), 0644), 0);
  FileHandle handle = -1;
  EXPECT_EQ(this->files.open("user.ctl", OpenMode::kReadExisting, handle), ENXIO);
  EXPECT_EQ(this->files.open("user.ctl", OpenMode::kReadWriteExisting, handle), ENXIO);
  EXPECT_EQ(this->files.open("user.ctl", OpenMode::kCreateAnew, handle), ENXIO);
  EXPECT_TRUE(isNotFoundOrNotOpenable(ENXIO));
}

TYPED_TEST(DosFilesContract, ReplaceTakesTheExistingEntryInOneStepKeepingItsSpelling) {
  this->directory.writeFile("$$TALVO!.CFG", "new");
  this->directory.writeFile("TALVO.CFG", "old");
  ASSERT_EQ(this->files.replace("$$TALVO!.CFG", "TALVO.cfg"), 0);
  EXPECT_EQ(this->directory.names(), Names{"TALVO.CFG"});
  EXPECT_EQ(this->directory.readFile("TALVO.CFG"), "new");
  this->directory.writeFile("$$TALVO!.CFG", "newer");
  ASSERT_EQ(::unlink(this->directory.pathOf("TALVO.CFG").c_str()), 0);
  ASSERT_EQ(this->files.replace("$$TALVO!.CFG", "TALVO.cfg"), 0);  // none: in capitals
  EXPECT_EQ(this->directory.names(), Names{"TALVO.CFG"});
  ASSERT_EQ(::mkfifo(this->directory.pathOf("USER.CTL").c_str(), 0644), 0);
  this->directory.writeFile("$$USER!.CTL", "users");
  EXPECT_EQ(this->files.replace("$$USER!.CTL", "USER.CTL"), ENXIO);
}

TYPED_TEST(DosFilesContract, StatusTellsAChangeAndALinkAndOwnershipIsSet) {
  this->directory.writeFile("USER.CTL", "users");
  FileStatus before, after;
  ASSERT_EQ(this->files.status("USER.CTL", before), 0);
  EXPECT_FALSE(before.symbolicLink);
  // Both contents are 5 bytes long, so an identity built on the size alone would miss this change.
  this->directory.writeFile("USER.CTL", "USERS");  // the same size, written anew
  ASSERT_EQ(this->files.status("USER.CTL", after), 0);
  EXPECT_FALSE(after.identity == before.identity);
  ASSERT_EQ(::symlink("USER.CTL", this->directory.pathOf("LINKED.CTL").c_str()), 0);
  FileStatus linked;
  // Status looks through the link: the identity is that of USER.CTL, and the flag alone tells that
  // the name was a link.
  ASSERT_EQ(this->files.status("linked.ctl", linked), 0);
  EXPECT_TRUE(linked.symbolicLink);
  EXPECT_EQ(linked.identity, after.identity);

  FileHandle handle = -1;
  ASSERT_EQ(this->files.open("USER.CTL", OpenMode::kReadWriteExisting, handle), 0);
  // Starts from the file's present ownership and changes the permissions alone, so the call does
  // not ask for a different owner. The result is read back through the handle, not the name.
  FileOwnership wanted = after.ownership;
  wanted.permissions = 0640;
  EXPECT_EQ(this->files.setOwnership(handle, wanted), 0);
  FileStatus opened;
  ASSERT_EQ(this->files.status(handle, opened), 0);
  EXPECT_EQ(opened.ownership.permissions, 0640u);
  EXPECT_EQ(this->files.close(handle), 0);
}

TYPED_TEST(DosFilesContract, TheDirectoryLockIsHeldByOneAtATimeUntilClosed) {
  // A second layer on the same directory stands in for another program. Both live in one process,
  // so the lock has to conflict between handles; a lock owned by the process, as fcntl record
  // locks are, would let both in.
  PosixDosFiles other(this->directory.path());
  FileHandle mine = -1, theirs = -1;
  ASSERT_EQ(this->files.lockDirectory(0, mine), 0);
  EXPECT_EQ(other.lockDirectory(0, theirs), EWOULDBLOCK);
  EXPECT_EQ(other.lockDirectory(120, theirs), EWOULDBLOCK);  // waits, then gives up
  EXPECT_EQ(this->files.close(mine), 0);
  ASSERT_EQ(other.lockDirectory(0, theirs), 0);
  EXPECT_EQ(other.close(theirs), 0);
  EXPECT_EQ(this->directory.names(), Names{}) << "the lock needs no file";
}

// Reading only regular files is for programs that only look: a FIFO without a writer must
// not hang them, a device must not be read from.
TYPED_TEST(DosFilesContract, ReadingRegularFilesOnlyRefusesFifosDevicesAndDirectories) {
  this->directory.writeFile("user.ctl", "records");
  this->directory.makeReadOnly("user.ctl");
  ASSERT_EQ(::mkfifo(this->directory.pathOf("USER.OLX").c_str(), 0600), 0);
  std::filesystem::create_directories(this->directory.pathOf("GT"));
  FileHandle handle = -1;
  EXPECT_EQ(this->files.open("USER.OLX", OpenMode::kReadRegularFile, handle), kNotRegularFile);
  EXPECT_EQ(this->files.open("/dev/null", OpenMode::kReadRegularFile, handle), kNotRegularFile);
  EXPECT_EQ(this->files.open("gt", OpenMode::kReadRegularFile, handle), EISDIR);
  EXPECT_EQ(this->files.open("MISSING", OpenMode::kReadRegularFile, handle), ENOENT);
  EXPECT_EQ(handle, -1);
  // A read-only file is fine for this mode, since it asks for reading alone; the write attempted
  // below must fail and leave the content as it was.
  ASSERT_EQ(this->files.open("USER.CTL", OpenMode::kReadRegularFile, handle), 0);
  std::string bytes(16, '\0');
  std::size_t got = 0;
  EXPECT_EQ(
      this->files.read(handle, {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()}, got),
      0);
  EXPECT_EQ(bytes.substr(0, got), "records");
  std::size_t written = 0;
  const std::uint8_t byte = 'x';
  EXPECT_NE(this->files.write(handle, {&byte, 1}, written), 0);
  EXPECT_EQ(this->files.close(handle), 0);
  EXPECT_EQ(this->directory.readFile("user.ctl"), "records");
}

}  // namespace
}  // namespace talvo::testing
