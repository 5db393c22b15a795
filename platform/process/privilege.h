#pragma once
// A run started as root (from root's crontab, say) acts as the owner of GT's directory: the
// files it makes are the board's, and a name the board's account has planted can lead it
// nowhere that account could not go itself. A root-owned directory that its group or others
// may write is refused, sticky bit or not: there is no owner to become, and root would open
// names that someone else may have put there.

#include <cstdint>
#include <optional>
#include <string>

namespace talvo {

enum class DirectoryOwnerDecision {
  kStayAsIs,         // not root, or a root-owned directory only root can change
  kBecomeOwner,      // root, in a directory another user owns
  kRefuseOpenToAll,  // root, in a root-owned directory its group or others may write
};

// The decision alone, from the effective user ID, the directory's owner and its mode.
DirectoryOwnerDecision decideDirectoryOwner(std::uint32_t effectiveUser, std::uint32_t owner,
                                            std::uint32_t mode);

struct DirectoryOwnerResult {
  enum class Outcome {
    kUnchanged,    // nothing to do
    kBecameOwner,  // now running as the directory's owner (user, groups, group)
    kOpenToAll,    // refused: see kRefuseOpenToAll
    kFailed,       // the directory could not be examined or the switch failed (perhaps
                   // halfway): see error; the program must end
  };
  Outcome outcome = Outcome::kUnchanged;
  int error = 0;           // kFailed: the errno
  std::uint32_t user = 0;  // kBecameOwner: the user now run as
  std::string directory;   // as given, for the line
};

// Examines directory and, as decided above, switches the whole process to its owner: the
// owner's supplementary groups, primary group (the directory's group when the owner has no
// account) and user, for real, effective and saved IDs, checked to be impossible to regain.
DirectoryOwnerResult actAsDirectoryOwner(const std::string& directory);

// The console line for a refusal or a failure; empty for the other outcomes.
std::string directoryOwnerLine(const DirectoryOwnerResult& result);
// For a refusal, what the sysop can do about it, in a line starting with program's name;
// empty for the other outcomes.
std::string directoryOwnerRemedy(const DirectoryOwnerResult& result, const std::string& program);

// A root run in a root-owned directory that others may write ends with this exit code.
inline constexpr int kDirectoryOpenToAllExitCode = 78;

// For main(), before any file is opened: acts as the owner of the current directory (GT's
// main directory). A refusal or a failure is written to standard error, naming the
// directory (a refusal also with its remedy), and gives the exit code to end with
// (kDirectoryOpenToAllExitCode, or 1).
std::optional<int> actAsOwnerOfCurrentDirectory(const std::string& program);

}  // namespace talvo
