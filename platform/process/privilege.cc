#include "platform/process/privilege.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/process/program_end.h"
#include "platform/write_all.h"

namespace talvo {

namespace {

constexpr std::uint32_t kRoot = 0;

// The owner's own groups (from the group database), or none when the owner has no account.
int takeGroupsOf(std::uint32_t owner, std::uint32_t directoryGroup, gid_t& primary) {
  errno = 0;
  const passwd* account = ::getpwuid(owner);
  if (account == nullptr) {
    primary = directoryGroup;
    return ::setgroups(0, nullptr) == 0 ? 0 : errno;
  }
  primary = account->pw_gid;
  return ::initgroups(account->pw_name, account->pw_gid) == 0 ? 0 : errno;
}

// setgid before setuid: once the user is given up, the group could no longer be changed.
int becomeUser(std::uint32_t owner, std::uint32_t directoryGroup) {
  gid_t primary = 0;
  if (int error = takeGroupsOf(owner, directoryGroup, primary); error != 0) return error;
  if (::setresgid(primary, primary, primary) != 0) return errno;
  if (::setresuid(owner, owner, owner) != 0) return errno;
  // Root must be gone for good: neither the user nor the group may be taken back.
  if (::setuid(kRoot) == 0 || (primary != kRoot && ::setgid(kRoot) == 0)) return EPERM;
  if (::geteuid() != owner || ::getuid() != owner || ::getegid() != primary) return EPERM;
  return 0;
}

// The account's name for the notices, or its number where it has no name.
std::string accountName(std::uint32_t user) {
  const passwd* account = ::getpwuid(user);
  return account != nullptr ? std::string(account->pw_name) : "user " + std::to_string(user);
}

}  // namespace

DirectoryOwnerDecision decideDirectoryOwner(std::uint32_t effectiveUser, std::uint32_t owner,
                                            std::uint32_t mode) {
  if (effectiveUser != kRoot) return DirectoryOwnerDecision::kStayAsIs;
  if (owner != kRoot) return DirectoryOwnerDecision::kBecomeOwner;
  // The sticky bit does not help: it keeps others from removing root's names, not from
  // planting names of their own (a journal or user file not there yet, a link) beforehand.
  const bool othersMayWrite = (mode & (S_IWGRP | S_IWOTH)) != 0;
  return othersMayWrite ? DirectoryOwnerDecision::kRefuseOpenToAll
                        : DirectoryOwnerDecision::kStayAsIs;
}

DirectoryOwnerResult actAsDirectoryOwner(const std::string& directory) {
  using Outcome = DirectoryOwnerResult::Outcome;
  DirectoryOwnerResult result;
  result.directory = directory;
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) {
    result.outcome = Outcome::kFailed;
    result.error = errno;
    return result;
  }
  switch (decideDirectoryOwner(::geteuid(), info.st_uid, info.st_mode)) {
    case DirectoryOwnerDecision::kStayAsIs:
      return result;
    case DirectoryOwnerDecision::kRefuseOpenToAll:
      result.outcome = Outcome::kOpenToAll;
      return result;
    case DirectoryOwnerDecision::kBecomeOwner:
      break;
  }
  if (int error = becomeUser(info.st_uid, info.st_gid); error != 0) {
    result.outcome = Outcome::kFailed;
    result.error = error;
    return result;
  }
  result.outcome = Outcome::kBecameOwner;
  result.user = info.st_uid;
  return result;
}

std::string directoryOwnerLine(const DirectoryOwnerResult& result) {
  using Outcome = DirectoryOwnerResult::Outcome;
  switch (result.outcome) {
    case Outcome::kOpenToAll:
      return "WILL NOT RUN AS ROOT IN " + result.directory +
             " - IT IS ROOT'S AND OTHERS MAY WRITE IN IT";
    case Outcome::kFailed:
      return "CANNOT RUN AS THE OWNER OF " + result.directory + " - " + std::strerror(result.error);
    case Outcome::kUnchanged:
    case Outcome::kBecameOwner:
      break;
  }
  return "";
}

std::string directoryOwnerRemedy(const DirectoryOwnerResult& result, const std::string& program) {
  if (result.outcome != DirectoryOwnerResult::Outcome::kOpenToAll) return "";
  const std::string& directory = result.directory;
  return program + ": give " + directory + " to the board's account (chown ACCOUNT " + directory +
         "), and the run acts as that account, or let only root write in it (chmod go-w " +
         directory + ")";
}

std::optional<int> actAsOwnerOfCurrentDirectory(const std::string& program) {
  // The directory itself, as the run opens it; its path only for the line.
  DirectoryOwnerResult result = actAsDirectoryOwner(".");
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) != nullptr) result.directory = here;
  using Outcome = DirectoryOwnerResult::Outcome;
  if (result.outcome == Outcome::kBecameOwner) setAccountActedAs(accountName(result.user));
  if (result.outcome == Outcome::kUnchanged || result.outcome == Outcome::kBecameOwner)
    return std::nullopt;
  std::string line = directoryOwnerLine(result) + "\n";
  if (std::string remedy = directoryOwnerRemedy(result, program); !remedy.empty())
    line += remedy + "\n";
  std::size_t written = 0;
  writeAll(STDERR_FILENO, line.data(), line.size(), written);
  return result.outcome == Outcome::kOpenToAll ? kDirectoryOpenToAllExitCode : 1;
}

}  // namespace talvo
