// The listing opened once: a file through its descriptor, other input kept in a temporary file
// without a name; and the examination of its form.
#include "listing/listing_input.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "listing/listing_file.h"
#include "os/doserror.h"
#include "os/fatal.h"
#include "os/files.h"
#include "os/system.h"

namespace listing {

namespace {

constexpr size_t kReadSize = 64 * 1024;
// The first line of a listing is looked at for the "%%HP:" header; longer ones are not headers.
constexpr size_t kHeadLength = 256;

[[noreturn]] void failOn(const std::string& name, int err, os::CodeLocation where) {
  os::fatalIoError(os::dosError(err, os::IoKind::Read), "cannot read " + name, err, where);
}

[[noreturn]] void refuse(const std::string& name, const std::string& why,
                         os::CodeLocation where) {
  os::fatalIoError(os::kInvalidData, "cannot read " + name + ": " + why, 0, where,
                   "a listing is a file of at most 256 MiB");
}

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

// A FIFO that no program has opened for writing yet reads as empty at once: the listing is what a
// writer puts into it once one comes. Until a writer has come, poll reports nothing on it (Linux
// reports a FIFO's end only once a writer has come and gone since it was opened).
void waitForWriter(int fd, const std::string& path, const std::function<void()>& waiting) {
  pollfd fifo{fd, POLLIN, 0};
  for (int timeout = 0;;) {
    const int ready = poll(&fifo, 1, timeout);
    if (ready > 0) return;
    if (ready < 0 && errno != EINTR) failOn(path, errno, os::codeLocation());
    if (ready == 0) {
      if (waiting) waiting();
      timeout = -1;
    }
  }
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

// What the examination learns, byte by byte, of what a printout from the listing's start shows
// and of its head marker.
struct PrintedStart {
  bool blank = true;        // no byte but blanks, line ends and form feeds before the first Ctrl-Z
  bool ended = false;       // a Ctrl-Z has come: a printout from the start stops there
  bool afterSlash = false;  // the byte before is a "/" that the head scan pairs with this one
  bool headMarker = false;  // the head scan has found "/V"

  void see(uint8_t byte) {
    // The head scan takes the byte after a "/" as its candidate "V", never as a new "/".
    headMarker = headMarker || (afterSlash && byte == 'V');
    afterSlash = !afterSlash && byte == '/';
    ended = ended || byte == 0x1A;
    blank = blank && (ended || byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' ||
                      byte == '\f');
  }
};

}  // namespace

bool openRegularListing(const std::string& path, Listing& listing) {
  const int fd = os::openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  const bool examined = fstat(fd, &st) == 0;
  if (!examined || !S_ISREG(st.st_mode)) {
    const int err = examined ? 0 : errno;
    close(fd);
    errno = err;
    return false;
  }
  listing = {{fd, path, st.st_size}, st, path, {}};
  return true;
}

Listing openListingFile(const std::string& path) {
  Listing listing;
  if (openRegularListing(path, listing)) return listing;
  const int err = errno;
  if (err == 0)
    os::fatalIoError(os::dosError(EACCES, os::IoKind::Read),
                     "cannot read " + path + ": it is not a regular file", 0, os::codeLocation());
  os::fatalIoError(os::dosErrorForPath(err, path.c_str()), "cannot open " + path, err,
                   os::codeLocation());
}

int openListingPath(const std::string& path, const std::function<void()>& waiting) {
  // The open waits for nothing, neither a FIFO's writer nor a device (refused below): a FIFO waits
  // for its writer once it is known to be one.
  const int fd = os::openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    os::fatalIoError(os::dosErrorForPath(err, path.c_str()), "cannot open " + path, err,
                     os::codeLocation());
  }
  struct stat st;
  if (fstat(fd, &st) != 0) failOn(path, errno, os::codeLocation());
  if (S_ISFIFO(st.st_mode)) waitForWriter(fd, path, waiting);
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) failOn(path, errno,
                                                                         os::codeLocation());
  return fd;
}

bool namesStandardInput(const std::string& input) { return input.empty() || input == "-"; }

Listing openListingInput(const std::string& input, const std::function<void()>& waiting) {
  if (namesStandardInput(input)) return takeListing(STDIN_FILENO, "standard input");
  return takeListing(openListingPath(input, waiting), input);
}

Listing takeListing(int fd, const std::string& name) {
  Listing listing;
  listing.name = name;
  struct stat st;
  if (fstat(fd, &st) != 0) failOn(listing.name, errno, os::codeLocation());
  if (S_ISDIR(st.st_mode)) refuse(listing.name, "it is a folder", os::codeLocation());
  if ((S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) && !isatty(fd))
    refuse(listing.name, "it is a device, not a listing", os::codeLocation());
  if (S_ISREG(st.st_mode)) {
    if (static_cast<uint64_t>(st.st_size) > kListingLimit)
      refuse(listing.name, "it is larger than 256 MiB", os::codeLocation());
  } else {
    fd = keepInput(fd, listing.name);
  }
  if (fstat(fd, &listing.status) != 0) failOn(listing.name, errno, os::codeLocation());
  listing.file = {fd, listing.name, listing.status.st_size};
  return listing;
}

ListingForm examineListing(ByteSource& source) {
  std::string head;
  Utf8Count utf8;
  bool returns = false;
  bool lineFeeds = false;
  PrintedStart start;
  ListingReader reader(source);
  // A byte order mark is no character of the listing: the translation skips it.
  const bool byteOrderMark =
      reader.peekChar(0) == 0xEF && reader.peekChar(1) == 0xBB && reader.peekChar(2) == 0xBF;
  size_t unseen = byteOrderMark ? 3 : 0;
  while (!reader.atFileEnd()) {
    const Utf8Sequence sequence = utf8SequenceAhead(reader);
    const int length = sequence.length > 0 ? sequence.length : 1;
    for (int i = 0; i < length; ++i) {
      const uint8_t byte = reader.readChar();
      if (head.size() < kHeadLength) head += static_cast<char>(byte);
      returns = returns || byte == '\r';
      lineFeeds = lineFeeds || byte == '\n';
      if (unseen > 0) --unseen; else start.see(byte);
      if (sequence.length == 0 && byte > 127) ++utf8.strays;
    }
    if (sequence.length > 0) ++utf8.characters;
  }
  ListingForm form = formOfListing(head, utf8, returns && !lineFeeds);
  form.blank = start.blank;
  form.headMarker = start.headMarker;
  return form;
}

void closeListing(Listing& listing) {
  os::closeFile(listing.file.fd(), os::IoKind::Read, listing.file.name());
  listing.file = {};
}

void checkListingUnchanged(const Listing& listing) {
  struct stat now;
  if (fstat(listing.file.fd(), &now) != 0) failOn(listing.name, errno, os::codeLocation());
  const struct stat& then = listing.status;
  if (now.st_size != then.st_size || now.st_mtim.tv_sec != then.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != then.st_mtim.tv_nsec)
    failOnChangedListing(listing.name);
}

void refuseListingAsOutput(const Listing& listing, const struct stat& file,
                           const std::string& outputName) {
  if (S_ISREG(file.st_mode) && file.st_dev == listing.status.st_dev &&
      file.st_ino == listing.status.st_ino)
    os::fatalIoError(os::kAccessDenied, "cannot write to " + outputName + ": it is the listing",
                     0, os::codeLocation());
}

}  // namespace listing
