// The stream's file, created with O_EXCL so that the run knows it made it, and removed on the way
// out of a run that fails.
#include "listing/stream_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/doserror.h"
#include "os/files.h"
#include "os/system.h"

namespace listing {
namespace {

// The file this run created, while a failure is to remove it: process-wide, as the cleanup hook
// that finds it is.
struct CreatedFile {
  std::string path;                // its name
  dev_t device = 0;                // with `inode`, the file itself: another that takes the name
  ino_t inode = 0;                 // since is not removed
  bool removable = false;          // made by this run and not yet kept
  os::CleanupHook next = nullptr;  // the hook registered before this one
};
CreatedFile created;

// Nothing more can be done about a removal that fails on the way out.
void removeCreatedFile() {
  struct stat st;
  if (created.removable && lstat(created.path.c_str(), &st) == 0 &&
      st.st_dev == created.device && st.st_ino == created.inode)
    (void)unlink(created.path.c_str());
  created.removable = false;
  if (created.next != nullptr) created.next();
}

}  // namespace

int createStreamFile(const std::string& path, os::CodeLocation where) {
  const int fd = os::openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) return os::createFile(path.c_str(), where);
  if (fd < 0) {
    const int err = errno;
    os::fatalIoError(os::dosErrorForPath(err, path.c_str()), "cannot create " + path, err, where);
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    (void)unlink(path.c_str());
    os::fatalIoError(os::dosError(err, os::IoKind::Write), "cannot create " + path, err, where);
  }
  if (os::cleanupHook() != removeCreatedFile) {
    created.next = os::cleanupHook();
    os::setCleanupHook(removeCreatedFile);
  }
  created.path = path;
  created.device = st.st_dev;
  created.inode = st.st_ino;
  created.removable = true;
  return fd;
}

void keepStreamFile(int fd, const std::string& path, os::CodeLocation where) {
  os::closeFile(fd, os::IoKind::Write, path, where);
  created.removable = false;
}

}  // namespace listing
