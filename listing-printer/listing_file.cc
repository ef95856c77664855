// The application file found by its DOS name in any letter case, and read through a buffer.
#include "listing-printer/listing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "os/doserror.h"
#include "os/fatal.h"
#include "os/files.h"
#include "os/system.h"
#include "os/text.h"

namespace listing {

namespace {

constexpr size_t bufferSize = 64 * 1024;
constexpr uint8_t endOfFile = 26;

struct ReaderState {
  int fd = -1;                              // the open application file, -1 when closed
  std::string path;                         // its name, for error reports
  std::array<uint8_t, bufferSize> buffer;   // bytes read ahead of the decoding
  size_t next = 0;                          // index of the next byte in buffer
  size_t filled = 0;                        // bytes valid in buffer
  bool exhausted = false;                   // a read gave 0: no byte is left in the file
  listingReader::OpenCheck check = nullptr;  // run on every file opened; none when null
};
ReaderState reader;

// Makes sure a byte is waiting in the buffer unless the file has ended; false at the end.
bool fill() {
  if (reader.next < reader.filled) return true;
  if (reader.exhausted) return false;
  reader.next = 0;
  reader.filled = os::readSome(reader.fd, reader.buffer.data(), reader.buffer.size(), reader.path);
  if (reader.filled == 0) reader.exhausted = true;
  return reader.filled > 0;
}

// Makes sure `count` bytes wait in the buffer unless the file ends first; false when it does.
bool fillAhead(size_t count) {
  if (!fill()) return false;
  if (reader.filled - reader.next >= count) return true;
  std::memmove(reader.buffer.data(), reader.buffer.data() + reader.next,
               reader.filled - reader.next);
  reader.filled -= reader.next;
  reader.next = 0;
  while (reader.filled < count && !reader.exhausted) {
    const size_t got = os::readSome(reader.fd, reader.buffer.data() + reader.filled,
                                    reader.buffer.size() - reader.filled, reader.path);
    if (got == 0) reader.exhausted = true;
    reader.filled += got;
  }
  return reader.filled >= count;
}

bool entryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The entry of the directory `prefix` (empty for the current one, else ending in "/") that is
// named `wanted`: the exact name when it exists, else one that differs from it only in letter
// case, the first in byte order when several do. Empty when there is none.
std::string matchEntry(const std::string& prefix, const std::string& wanted) {
  if (entryExists(prefix + wanted)) return wanted;
  DIR* dir = opendir(prefix.empty() ? "." : prefix.c_str());
  if (dir == nullptr) return {};
  std::string best;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (!os::equalsIgnoringCase(name, wanted)) continue;
    if (best.empty() || name < best) best = name;
  }
  // A directory that cannot be read to its end has no sure match: the exact name is opened, and
  // its open reports what is wrong.
  const bool complete = errno == 0;
  closedir(dir);
  return complete ? best : std::string();
}

}  // namespace

std::string resolveListingPath(std::string_view listingName) {
  const std::string exact = std::string(listingName) + ".APP";
  if (entryExists(exact)) return exact;
  // Component by component: each is found in the directory the ones before it have found.
  std::string resolved = exact.starts_with('/') ? "/" : "";
  for (size_t at = resolved.size();;) {
    const size_t slash = exact.find('/', at);
    const std::string component = exact.substr(at, slash - at);
    if (component.empty() || component == "." || component == "..") {
      resolved += component;
    } else {
      const std::string found = matchEntry(resolved, component);
      if (found.empty()) return exact;
      resolved += found;
    }
    if (slash == std::string::npos) return resolved;
    resolved += '/';
    at = slash + 1;
  }
}

namespace listingReader {

void setOpenCheck(OpenCheck check) { reader.check = check; }

void open(const std::string& path) {
  reader.path = path;
  // Something else put under the name since the existence test must neither block the open (a
  // FIFO without a writer) nor feed the printer forever (/dev/zero): only a regular file is read.
  int fd = os::openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    int err = errno;
    os::fatalIoError(os::dosErrorForPath(err, path.c_str()), "cannot open " + path, err,
                     os::codeLocation());
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    os::fatalIoError(os::dosError(err, os::IoKind::Read), "cannot read " + path, err,
                     os::codeLocation());
  }
  if (!S_ISREG(st.st_mode))
    os::fatalIoError(os::dosError(EACCES, os::IoKind::Read),
                     "cannot read " + path + ": it is not a regular file", 0, os::codeLocation());
  if (reader.check) reader.check(path, st);
  reader.fd = fd;
  reader.next = 0;
  reader.filled = 0;
  reader.exhausted = false;
}

uint8_t readChar() {
  if (!fill()) return endOfFile;
  return reader.buffer[reader.next++];
}

bool atEnd() { return !fill() || reader.buffer[reader.next] == endOfFile; }

bool atFileEnd() { return !fill(); }

int peekChar(size_t ahead) {
  if (!fillAhead(ahead + 1)) return -1;
  return reader.buffer[reader.next + ahead];
}

void rewind() {
  if (lseek(reader.fd, 0, SEEK_SET) != 0) {
    int err = errno;
    os::fatalIoError(os::dosError(err, os::IoKind::Read), "cannot read " + reader.path, err,
                     os::codeLocation());
  }
  reader.next = 0;
  reader.filled = 0;
  reader.exhausted = false;
}

void close() {
  os::closeFile(reader.fd, os::IoKind::Read, reader.path);
  reader.fd = -1;
}

}  // namespace listingReader

}  // namespace listing
