// The device and plain-file destinations: raw mode, the job's lock, and the hints for their opens.
#include "destinations/device_destination.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/lp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "destinations/descriptor_destination.h"
#include "os/doserror.h"
#include "os/system.h"

namespace destinations {
namespace {

// The character-device majors of the Linux printer drivers: the parallel port (lp) and USB
// printer class (usblp). Only they get the lp ioctls.
constexpr unsigned kParallelPrinterMajor = 6;
constexpr unsigned kUsbMajor = 180;
// The kernel's memory devices (/dev/null, /dev/full): nothing they take can be garbled by a
// second job, so they are not locked.
constexpr unsigned kMemoryDeviceMajor = 1;

ssize_t writeCall(int fd, const char* bytes, size_t length) { return ::write(fd, bytes, length); }

// Raw mode: a terminal passes every byte as it is (8 bits, no output processing), keeping the
// serial printer's XON/XOFF handshake; the lp drivers report printer errors instead of retrying
// forever.
int setRaw(int fd) {
  if (isatty(fd)) {
    struct termios tio;
    if (tcgetattr(fd, &tio) < 0) return errno;
    tcflag_t flowControl = tio.c_iflag & (IXON | IXOFF);
    cfmakeraw(&tio);
    tio.c_iflag |= flowControl;
    if (tcsetattr(fd, TCSANOW, &tio) < 0) return errno;
    return 0;
  }
  struct stat st;
  if (fstat(fd, &st) < 0) return errno;
  unsigned major = S_ISCHR(st.st_mode) ? ::major(st.st_rdev) : 0;
  if (major == kParallelPrinterMajor || major == kUsbMajor) {
    if (ioctl(fd, LPABORT, 1) < 0 && errno != ENOTTY && errno != EINVAL) return errno;
  }
  return 0;
}

class PathDestination : public DescriptorDestination {
 public:
  PathDestination(std::string_view path, bool plainFile, const Settings& settings)
      : DescriptorDestination(std::string(path), settings, writeCall),
        path_(path),
        plainFile_(plainFile) {
    openAtStart();
  }

  bool isOwnFile(const struct stat& file) const override {
    struct stat st;
    bool known = fd_ >= 0 ? fstat(fd_, &st) == 0 : stat(path_.c_str(), &st) == 0;
    return known && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
  }

 private:
  int open(bool atStart) override {
    int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (plainFile_) flags |= O_CREAT;
    int fd = os::openRetrying(path_.c_str(), flags, 0666);
    if (fd < 0) {
      int err = errno;
      return failOpen(err, atStart, os::dosErrorForPath(err, path_.c_str()));
    }
    if (int err = setRaw(fd); err != 0) {
      close(fd);
      return failOpen(err, atStart, os::dosError(err, os::IoKind::Open));
    }
    return fd;
  }

  // One printer, one job: the destination is locked from the probe to the end of the job, so that
  // two runs on one printer come out one after the other instead of mixed byte by byte. False when
  // another job holds it: a busy printer.
  bool lockForTheJob() override {
    struct stat st;
    if (fstat(fd_, &st) < 0) {
      setNotConnected(errno);
      return false;
    }
    if (S_ISCHR(st.st_mode) && ::major(st.st_rdev) == kMemoryDeviceMajor) return true;
    int rc;
    do rc = flock(fd_, LOCK_EX | LOCK_NB);
    while (rc < 0 && errno == EINTR);
    if (rc == 0) return true;
    if (errno == EWOULDBLOCK) {
      notConnected_ = "busy: another job is printing";
      return false;
    }
    // A file system without locks (some network ones): the job is printed unlocked, not never.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return true;
    setNotConnected(errno);
    return false;
  }

  // A device that is missing is one not plugged in yet; a file's missing directory is LPT1's.
  bool meansNotConnected(int err) const override {
    if (err == ENOENT) return !plainFile_;
    return DescriptorDestination::meansNotConnected(err);
  }

  std::string openHint(int err) const override {
    if (plainFile_) {
      if (err == ENOENT || err == ENOTDIR) return "check that the directory of LPT1's file exists";
      if (err == EISDIR) return "LPT1 names a directory: name a file in it";
      return "check that you may write to LPT1's file and its directory";
    }
    if (err == EACCES || err == EPERM) {
      struct stat st;
      const struct group* owner = nullptr;
      if (stat(path_.c_str(), &st) == 0) owner = getgrgid(st.st_gid);
      std::string group = owner && owner->gr_gid != 0 ? owner->gr_name : "lp";
      return "add yourself to the " + group + " group, then log in again";
    }
    return "check the device named by LPT1";
  }

  // A FIFO without its reader says ENXIO.
  void setNotConnected(int err) override {
    struct stat st;
    bool fifo = !plainFile_ && stat(path_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    if (fifo && err == ENXIO) {
      notConnected_ = "nothing reads from it";
      return;
    }
    DescriptorDestination::setNotConnected(err);
  }

  const std::string path_;  // the device or file path
  const bool plainFile_;    // a plain file standing in for the printer, not a device
};

}  // namespace

std::unique_ptr<Destination> openPathDestination(std::string_view path, const Settings& settings) {
  struct stat st;
  std::string p(path);
  bool special = stat(p.c_str(), &st) == 0 &&
                 (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode));
  bool device = special || path.starts_with("/dev/");
  return std::make_unique<PathDestination>(path, !device, settings);
}

}  // namespace destinations
