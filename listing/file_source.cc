// The listing's file as a byte source: every read checked against the file's size, and a rewind to
// its first byte.
#include "listing/file_source.h"

#include <unistd.h>

#include <cerrno>

#include "os/doserror.h"
#include "os/fatal.h"
#include "os/files.h"

namespace listing {

size_t FileSource::read(std::span<uint8_t> buffer) {
  const size_t n = os::readSome(fd_, buffer.data(), buffer.size(), name_);
  passed_ += n;
  // Cut short or grown since it was opened: what comes is not the listing that was examined.
  if (passed_ > size_ || (n == 0 && passed_ != size_)) failOnChangedListing(name_);
  return n;
}

void FileSource::rewind() {
  if (lseek(fd_, 0, SEEK_SET) != 0) {
    int err = errno;
    os::fatalIoError(os::dosError(err, os::IoKind::Read), "cannot read " + name_, err,
                     os::codeLocation());
  }
  passed_ = 0;
}

void failOnChangedListing(const std::string& name, os::CodeLocation where) {
  os::fatalIoError(os::kReadFault, "cannot read " + name + ": it changed while it was read", 0,
                   where, "run the job again once the file is written whole");
}

}  // namespace listing
