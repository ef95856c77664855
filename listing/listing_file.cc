// The application file found by its DOS name in any letter case, and read through a buffer.
#include "listing/listing_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "listing/app_name.h"
#include "os/text.h"

namespace listing {

namespace {

constexpr size_t bufferSize = 64 * 1024;
constexpr uint8_t endOfFile = 26;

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
  const std::string exact = appFileName(listingName);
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

ListingReader::ListingReader(ByteSource& source) : source_(source), buffer_(bufferSize) {
  rewind();
}

bool ListingReader::fill() {
  if (next_ < filled_) return true;
  if (exhausted_) return false;
  next_ = 0;
  filled_ = source_.read(buffer_);
  if (filled_ == 0) exhausted_ = true;
  return filled_ > 0;
}

bool ListingReader::fillAhead(size_t count) {
  if (!fill()) return false;
  if (filled_ - next_ >= count) return true;
  std::memmove(buffer_.data(), buffer_.data() + next_, filled_ - next_);
  filled_ -= next_;
  next_ = 0;
  while (filled_ < count && !exhausted_) {
    const size_t got = source_.read(std::span(buffer_).subspan(filled_));
    if (got == 0) exhausted_ = true;
    filled_ += got;
  }
  return filled_ >= count;
}

uint8_t ListingReader::readChar() {
  if (!fill()) return endOfFile;
  return buffer_[next_++];
}

bool ListingReader::atEnd() { return !fill() || buffer_[next_] == endOfFile; }

bool ListingReader::atFileEnd() { return !fill(); }

int ListingReader::peekChar(size_t ahead) {
  if (!fillAhead(ahead + 1)) return -1;
  return buffer_[next_ + ahead];
}

void ListingReader::rewind() {
  source_.rewind();
  next_ = 0;
  filled_ = 0;
  exhausted_ = false;
}

}  // namespace listing
