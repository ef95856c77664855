// The listing read where it is: a file through the descriptor opened once, other input kept in a
// temporary file without a name.
#include "listing-printer/listing_input.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "os/doserror.h"
#include "os/fatal.h"
#include "os/files.h"
#include "os/system.h"

namespace listing {

namespace {

constexpr size_t kReadSize = 64 * 1024;

[[noreturn]] void failOn(const std::string& name, int err, os::CodeLocation where) {
  os::fatalIoError(os::dosError(err, os::IoKind::Read), "cannot read " + name, err, where);
}

[[noreturn]] void refuse(const std::string& name, const std::string& why,
                         os::CodeLocation where) {
  os::fatalIoError(os::kInvalidData, "cannot read " + name + ": " + why, 0, where,
                   "a listing is a file of at most 256 MiB");
}

// The name by which a descriptor of this process opens the file it holds.
std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file in the temporary folder that never has a name. Where the file system cannot make one
// (O_TMPFILE), a named file is removed at once, with every signal held off until it is gone.
int unnamedFile() {
  const char* base = std::getenv("TMPDIR");
  const std::string folder = base && *base ? base : "/tmp";
  int fd = open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  if (errno != EOPNOTSUPP && errno != EISDIR) {
    const int err = errno;
    os::fatalIoError(os::dosErrorForPath(err, folder.c_str()),
                     "cannot make a temporary file in " + folder, err, os::codeLocation(),
                     "set TMPDIR to a folder you may write to");
  }
  std::string pattern = folder + "/hp48-XXXXXX";
  sigset_t all, before;
  sigfillset(&all);
  if (sigprocmask(SIG_BLOCK, &all, &before) != 0) {
    const int err = errno;
    os::fatalIoError(os::kGeneralFailure, "cannot hold off signals", err, os::codeLocation());
  }
  fd = mkostemp(pattern.data(), O_CLOEXEC);
  const int err = errno;
  const bool removed = fd >= 0 && unlink(pattern.c_str()) == 0;
  const int removeErr = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0)
    os::fatalIoError(os::dosErrorForPath(err, pattern.c_str()),
                     "cannot make a temporary file in " + folder, err, os::codeLocation(),
                     "set TMPDIR to a folder you may write to");
  if (!removed)
    os::fatalIoError(os::dosErrorForPath(removeErr, pattern.c_str()),
                     "cannot remove the temporary file " + pattern, removeErr, os::codeLocation());
  return fd;
}

// What can be read once only goes into a temporary file, up to the limit.
int keepInput(int in, const std::string& name) {
  const int kept = unnamedFile();
  std::string buffer(kReadSize, '\0');
  uint64_t total = 0;
  for (;;) {
    const size_t n = os::readSome(in, buffer.data(), buffer.size(), name);
    if (n == 0) break;
    total += n;
    if (total > kListingLimit) refuse(name, "it goes on past 256 MiB", os::codeLocation());
    os::writeAll(kept, buffer.data(), n, os::IoKind::Write, "a temporary file");
  }
  return kept;
}

}  // namespace

ListingInput openListingInput(const std::string& input) {
  const bool fromStdin = input.empty() || input == "-";
  ListingInput listing;
  listing.name = fromStdin ? "standard input" : input;
  // A FIFO without a writer does not hold the open; its reads wait as a pipe's do.
  int fd = STDIN_FILENO;
  if (!fromStdin) {
    fd = os::openRetrying(input.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      const int err = errno;
      os::fatalIoError(os::dosErrorForPath(err, input.c_str()), "cannot open " + input, err,
                       os::codeLocation());
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) failOn(listing.name, errno,
                                                                           os::codeLocation());
  }
  struct stat st;
  if (fstat(fd, &st) != 0) failOn(listing.name, errno, os::codeLocation());
  if (S_ISDIR(st.st_mode)) refuse(listing.name, "it is a folder", os::codeLocation());
  if ((S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) && !isatty(fd))
    refuse(listing.name, "it is a device, not a listing", os::codeLocation());
  const bool regular = S_ISREG(st.st_mode);
  if (regular) {
    if (static_cast<uint64_t>(st.st_size) > kListingLimit)
      refuse(listing.name, "it is larger than 256 MiB", os::codeLocation());
  } else {
    fd = keepInput(fd, listing.name);
  }
  if (fstat(fd, &st) != 0) failOn(listing.name, errno, os::codeLocation());
  listing.device = st.st_dev;
  listing.inode = st.st_ino;
  listing.path = descriptorPath(fd);
  // Without /proc no descriptor can be opened by name: a file is read by its own.
  if (access(listing.path.c_str(), R_OK) != 0) {
    if (fromStdin || !regular)
      os::fatalIoError(os::kGeneralFailure, "cannot read " + listing.name, errno,
                       os::codeLocation(), "/proc must be mounted");
    listing.path = input;
  }
  return listing;
}

void refuseListingAsOutput(const ListingInput& listing, const struct stat& file,
                           const std::string& outputName) {
  if (S_ISREG(file.st_mode) && file.st_dev == listing.device && file.st_ino == listing.inode)
    os::fatalIoError(os::kAccessDenied, "cannot write to " + outputName + ": it is the listing",
                     0, os::codeLocation());
}

}  // namespace listing
