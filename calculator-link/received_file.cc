// Fetched files made with O_TMPFILE and linked into place, or made exclusively under a random
// name and renamed.
#include "calculator-link/received_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace calculator_link {
namespace {

// A temporary name: the program's pid, so that a later run can tell whether its owner still
// runs, and 64 random bits, so that no one can know it before it is made.
constexpr std::string_view kPrefix = ".hp48link-";
constexpr std::string_view kSuffix = ".part";

std::string temporaryName() {
  uint64_t random = 0;
  if (getrandom(&random, sizeof random, 0) != ssize_t(sizeof random))
    random ^= uint64_t(getpid()) << 32 ^ uint64_t(time(nullptr));
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random));
  return std::string(kPrefix) + std::to_string(getpid()) + "-" + hex + std::string(kSuffix);
}

// The permissions of a new file: 0666 less the umask, which is read by setting it.
mode_t newFileMode() {
  const mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

// A new temporary name in the folder for the open file `fd`, made exclusively.
int linkUnderNewName(int dirFd, int fd, std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int tries = 0; tries < 16; ++tries) {
    name = temporaryName();
    if (linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// The named file under its final name, without replacing one unless `replace`.
int renameInto(int dirFd, const std::string& from, const std::string& to, bool replace) {
  if (replace) return renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0 ? 0 : errno;
  if (renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  // A file system without the no-replace rename: the name is looked at first.
  struct stat st;
  if (fstatat(dirFd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0 ? 0 : errno;
}

// The pid in a temporary name, or -1 when the name is none of ours.
long pidOfTemporary(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return -1;
  name.remove_prefix(kPrefix.size());
  long pid = 0;
  size_t digits = 0;
  for (; digits < name.size() && name[digits] >= '0' && name[digits] <= '9'; ++digits)
    pid = pid * 10 + (name[digits] - '0');
  return digits > 0 && digits < 10 && digits < name.size() && name[digits] == '-' ? pid : -1;
}

}  // namespace

bool openReceived(int dirFd, ReceivedFile& file, Naming naming) {
  file = {};
  if (naming == Naming::UnnamedIfPossible) {
    file.fd = openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (file.fd >= 0) return true;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != ENOENT) return false;
  }
  for (int tries = 0; tries < 16; ++tries) {
    file.tempName = temporaryName();
    file.fd = openat(dirFd, file.tempName.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file.fd >= 0) return true;
    if (errno != EEXIST) break;
  }
  file.tempName.clear();
  return false;
}

int keepReceived(int dirFd, const ReceivedFile& file, const std::string& name, bool replace) {
  if (fchmod(file.fd, newFileMode()) != 0) return errno;
  if (!file.tempName.empty()) return renameInto(dirFd, file.tempName, name, replace);
  const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
  if (!replace)
    return linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                        : errno;
  // A name of its own first, then over the final one in one step.
  std::string temp;
  if (const int err = linkUnderNewName(dirFd, file.fd, temp); err != 0) return err;
  if (renameat(dirFd, temp.c_str(), dirFd, name.c_str()) == 0) return 0;
  const int err = errno;
  unlinkat(dirFd, temp.c_str(), 0);
  return err;
}

void discardReceived(int dirFd, ReceivedFile& file) {
  if (!file.tempName.empty()) unlinkat(dirFd, file.tempName.c_str(), 0);
  file.tempName.clear();
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
}

void removeLeftovers(int dirFd) {
  const int listing = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  if (listing < 0) return;
  DIR* dir = fdopendir(listing);
  if (!dir) {
    close(listing);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const long pid = pidOfTemporary(entry->d_name);
    struct stat st;
    if (pid <= 0 || fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
    if (kill(pid_t(pid), 0) != 0 && errno == ESRCH) unlinkat(dirFd, entry->d_name, 0);
  }
  closedir(dir);
}

}  // namespace calculator_link
